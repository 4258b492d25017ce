#pragma once

#include <windows.h>

#include <string>

namespace korvane {

// A per-monitor DPI-aware top-level window that owns one child window as its content. The
// window class is registered with the first window and unregistered with the last.
class Win32Window
{
public:
    struct Point
    {
        int x = 0;
        int y = 0;
    };
    struct Size
    {
        int width = 0;
        int height = 0;
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window &) = delete;
    Win32Window &operator=(const Win32Window &) = delete;

    // Creates the window, invisible, at `origin` and `size` in logical pixels scaled to the DPI
    // of the monitor there; false when it or its content cannot be made.
    bool OpenWindow(const std::wstring &title, Point origin, Size size);
    void CloseWindow();
    void AttachContent(HWND content);
    void ShowNormal();
    HWND NativeHandle() const { return m_window; }
    RECT ClientBounds() const;
    void SetQuitWhenClosed(bool quit) { m_quitWhenClosed = quit; }
    // The dark title bar when the user's apps use the dark theme.
    static void ApplySystemTheme(HWND window);

protected:
    virtual LRESULT HandleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool CreateHostContent() { return true; }
    virtual void ReleaseHostContent() { }

    HWND content() const { return m_content; }

private:
    static LRESULT CALLBACK WindowProcedure(
        HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    bool m_quitWhenClosed = false;
    HWND m_window = nullptr;
    HWND m_content = nullptr;
    static int s_liveWindows;
    static bool s_classRegistered;
};

} // namespace korvane
