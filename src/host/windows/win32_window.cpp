/*
 * Creates a native window, ties it to its C++ object and handles the messages common to host
 * windows. OpenWindow passes the object to CreateWindowExW, WindowProcedure stores it in the
 * window's user data on WM_NCCREATE, and later messages go to the virtual HandleWindowMessage.
 * Derived classes add their content through CreateHostContent and ReleaseHostContent. Closing may
 * start from CloseWindow or from Windows destroying the window, and both ways meet in CloseWindow.
 */
#include "host/windows/win32_window.h"

#include <dwmapi.h>

namespace korvane {

namespace {

constexpr wchar_t windowClassName[] = L"KorvaneViewerHostWindow";
constexpr int programIcon = 101;
// DWMWA_USE_IMMERSIVE_DARK_MODE, which older SDK headers do not name.
constexpr DWORD darkModeAttribute = 20;

// The DPI of the monitor nearest a point; 96 where the system cannot tell.
UINT dpiNear(POINT point)
{
    using GetDpiForMonitorFunction = HRESULT(WINAPI *)(HMONITOR, int, UINT *, UINT *);
    HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    // Looked up at run time because older Windows versions lack this function; the program would
    // not start there if it were linked directly.
    HMODULE shcore = LoadLibraryW(L"Shcore.dll");
    UINT dpiX = 96;
    UINT dpiY = 96;
    if (shcore) {
        auto getDpi = reinterpret_cast<GetDpiForMonitorFunction>(
            reinterpret_cast<void *>(GetProcAddress(shcore, "GetDpiForMonitor")));
        if (!getDpi || FAILED(getDpi(monitor, 0, &dpiX, &dpiY))) {
            dpiX = 96;
        }
        FreeLibrary(shcore);
    }
    return dpiX;
}

// Makes the title bar and frame follow DPI changes where the system offers that. It has to be
// called while WM_NCCREATE is handled, which is why WindowProcedure does it. User32 is loaded
// already, so its handle is only borrowed and not freed.
void enableNonClientDpiScaling(HWND window)
{
    using EnableFunction = BOOL(WINAPI *)(HWND);
    HMODULE user32 = GetModuleHandleW(L"User32.dll");
    auto enable = user32 ? reinterpret_cast<EnableFunction>(
                      reinterpret_cast<void *>(GetProcAddress(user32, "EnableNonClientDpiScaling")))
                         : nullptr;
    if (enable) {
        enable(window);
    }
}

} // namespace

// Counts constructed objects, not open windows, so the class stays registered while a closed
// window's object still lives.
int Win32Window::s_liveWindows = 0;
bool Win32Window::s_classRegistered = false;

Win32Window::Win32Window()
{
    ++s_liveWindows;
}

Win32Window::~Win32Window()
{
    // Lowered before CloseWindow, whose test for zero decides whether the window class is
    // unregistered.
    --s_liveWindows;
    CloseWindow();
}

bool Win32Window::OpenWindow(const std::wstring &title, Point origin, Size size)
{
    // Lets an object be opened again: an earlier window and its content are released first.
    CloseWindow();
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!s_classRegistered) {
        WNDCLASSW windowClass = {};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = WindowProcedure;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(programIcon));
        windowClass.lpszClassName = windowClassName;
        RegisterClassW(&windowClass);
        s_classRegistered = true;
    }
    // At 144 DPI the scale is 1.5, so a logical size of 1280 by 720 becomes 1920 by 1080 pixels
    // and an origin of 10 becomes 15.
    const double scale = dpiNear({ origin.x, origin.y }) / 96.0;
    // The handle is not stored here: WindowProcedure has already set m_window during this call, so
    // handlers can use it while the window is being created.
    HWND window = CreateWindowExW(0, windowClassName, title.c_str(), WS_OVERLAPPEDWINDOW,
        int(origin.x * scale), int(origin.y * scale), int(size.width * scale),
        int(size.height * scale), nullptr, nullptr, instance, this);
    if (!window) {
        return false;
    }
    ApplySystemTheme(window);
    // When the content fails, the window itself still exists until CloseWindow or the destructor
    // removes it.
    return CreateHostContent();
}

void Win32Window::CloseWindow()
{
    // Content is released first, while the native window still exists when closing starts here.
    ReleaseHostContent();
    if (m_window) {
        DestroyWindow(m_window);
        m_window = nullptr;
    }
    if (s_liveWindows == 0 && s_classRegistered) {
        UnregisterClassW(windowClassName, GetModuleHandleW(nullptr));
        s_classRegistered = false;
    }
}

void Win32Window::AttachContent(HWND content)
{
    m_content = content;
    // The content is made a child of this window and then fitted to the client area at once,
    // because the next WM_SIZE may be long in coming.
    SetParent(content, m_window);
    const RECT bounds = ClientBounds();
    MoveWindow(content, bounds.left, bounds.top, bounds.right - bounds.left,
        bounds.bottom - bounds.top, TRUE);
    SetFocus(content);
}

void Win32Window::ShowNormal()
{
    ShowWindow(m_window, SW_SHOWNORMAL);
}

RECT Win32Window::ClientBounds() const
{
    RECT bounds = {};
    GetClientRect(m_window, &bounds);
    return bounds;
}

void Win32Window::ApplySystemTheme(HWND window)
{
    DWORD light = 1;
    DWORD size = sizeof light;
    if (RegGetValueW(HKEY_CURRENT_USER,
            L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
            L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size)
        != ERROR_SUCCESS) {
        // Without a readable setting the title bar keeps its present look.
        return;
    }
    // A setting of 0 gives TRUE and 1 gives FALSE. The attribute is written in both cases, so a
    // switch back to the light theme also takes effect.
    const BOOL dark = light == 0;
    DwmSetWindowAttribute(window, darkModeAttribute, &dark, sizeof dark);
}

LRESULT CALLBACK Win32Window::WindowProcedure(
    HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        auto *create = reinterpret_cast<CREATESTRUCTW *>(lparam);
        auto *self = static_cast<Win32Window *>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        enableNonClientDpiScaling(window);
        self->m_window = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    // Messages that arrive before WM_NCCREATE find no object stored and get the default handling
    // below.
    if (auto *self = reinterpret_cast<Win32Window *>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
        return self->HandleWindowMessage(window, message, wparam, lparam);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_DESTROY:
        // Cleared first so that CloseWindow releases the content without destroying this window a
        // second time.
        m_window = nullptr;
        CloseWindow();
        if (m_quitWhenClosed) {
            PostQuitMessage(0);
        }
        return 0;
    case WM_DPICHANGED: {
        // Windows suggests a rectangle already scaled for the new DPI. Taking it resizes the
        // window, and the WM_SIZE that follows refits the content.
        const auto *suggested = reinterpret_cast<const RECT *>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top,
            suggested->right - suggested->left, suggested->bottom - suggested->top,
            SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SIZE:
        // Null until AttachContent has run, while size messages can arrive earlier.
        if (m_content) {
            const RECT bounds = ClientBounds();
            MoveWindow(m_content, bounds.left, bounds.top, bounds.right - bounds.left,
                bounds.bottom - bounds.top, TRUE);
        }
        return 0;
    case WM_ACTIVATE:
        if (m_content) {
            SetFocus(m_content);
        }
        return 0;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        ApplySystemTheme(window);
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

} // namespace korvane
