/*
 * Turns native window events into channel calls for the app, and carries out the app's requests on
 * the window. The base class's OpenWindow calls CreateHostContent, which makes the view first and
 * the channels last; before that, and after ReleaseHostContent, m_channels is null, so the event
 * handlers test it. Messenger tasks wait in m_tasks and run on the window's thread when a posted
 * message arrives. Presentation mode keeps the earlier style and placement so that leaving it can
 * put both back.
 */
#include "host/windows/host_window_win.h"

#include "host/core/host_text.h"
#include "host/windows/gdi_print_sink.h"

#include <shellapi.h>

namespace korvane {

namespace {

// Runs the tasks the messenger posted.
constexpr UINT runTasksMessage = WM_APP + 1;
// The placement record's length (44), set before each use.
constexpr UINT placementLength = sizeof(WINDOWPLACEMENT);

} // namespace

HostWindow::HostWindow(ContentFactory content, std::wstring instanceName, bool startHidden)
    : m_contentFactory(std::move(content))
    , m_instanceName(std::move(instanceName))
    , m_startHidden(startHidden)
    , m_messenger([this](ChannelMessenger::Task task) { post(std::move(task)); })
{
    m_savedPlacement.length = placementLength;
}

HostWindow::~HostWindow()
{
    // Called here because the base destructor also closes the window, but by then the virtual call
    // no longer reaches this class's version.
    ReleaseHostContent();
}

void HostWindow::post(ChannelMessenger::Task task)
{
    // The task is queued before the message is posted, so the handler finds it. Without a window
    // it just waits in the queue until a later post wakes the loop.
    m_tasks.push_back(std::move(task));
    if (NativeHandle()) {
        PostMessageW(NativeHandle(), runTasksMessage, 0, 0);
    }
}

void HostWindow::runPostedTasks()
{
    // The first message drains the whole queue: after three posts it runs three tasks, and the
    // other two messages find nothing. A task posted by a running task is also run in this same
    // loop.
    while (!m_tasks.empty()) {
        // The task leaves the queue before it runs, so it may itself post more tasks or cause the
        // queue to be cleared.
        ChannelMessenger::Task task = std::move(m_tasks.front());
        m_tasks.pop_front();
        task();
    }
}

bool HostWindow::CreateHostContent()
{
    const RECT bounds = ClientBounds();
    HWND view = m_contentFactory
        ? m_contentFactory(NativeHandle(), bounds.right - bounds.left, bounds.bottom - bounds.top)
        : nullptr;
    if (!view) {
        return false;
    }
    AttachContent(view);
    if (!m_instanceName.empty()) {
        // The value only has to be non-null, since FindPrimaryWindow tests just whether the
        // property is there. Windows that are not primary have an empty name and set none, so
        // siblings pass them over.
        SetPropW(NativeHandle(), m_instanceName.c_str(), reinterpret_cast<HANDLE>(1));
    }
    m_channels =
        std::make_unique<HostChannels>(m_messenger, static_cast<HostWindowActions &>(*this));
    DragAcceptFiles(NativeHandle(), TRUE);
    return true;
}

void HostWindow::ReleaseHostContent()
{
    // CloseWindow calls this on every pass, so it can run more than once for one window; a repeat
    // finds nothing to release. Tasks still waiting are dropped without being run.
    m_channels.reset();
    m_tasks.clear();
}

void HostWindow::ShowAfterFirstFrame()
{
    if (!m_startHidden) {
        ShowNormal();
    }
}

LRESULT HostWindow::HandleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == runTasksMessage) {
        runPostedTasks();
        return 0;
    }
    if (message == WM_COPYDATA && m_channels) {
        return receiveCopyData(lparam);
    }
    // Bit 30 of lParam: the key was down already (an auto-repeat).
    if (message == WM_KEYDOWN && m_channels && (lparam & (1 << 30)) == 0) {
        if (wparam == VK_F11) {
            m_channels->sendPresentationShortcut("toggle");
            return 0;
        }
        // Escape is taken only while presenting; otherwise it falls through to the base class like
        // other keys. The shortcut is just reported to the app, and the mode itself changes in
        // applyPresentationMode.
        if (wparam == VK_ESCAPE && m_presenting) {
            m_channels->sendPresentationShortcut("exit");
            return 0;
        }
    }
    if (message == WM_DROPFILES) {
        dropFiles(reinterpret_cast<HDROP>(wparam));
        return 0;
    }
    return Win32Window::HandleWindowMessage(window, message, wparam, lparam);
}

// Only a window whose process runs this same program file sends here (see the sender); the
// text itself is checked like any outside input.
LRESULT HostWindow::receiveCopyData(LPARAM lparam)
{
    const auto *copy = reinterpret_cast<const COPYDATASTRUCT *>(lparam);
    if (!copy) {
        return 0;
    }
    // The 1 or 0 returned here reaches the sending process as the message result, which
    // HandOffToPrimary turns into its exit code.
    return m_channels->receiveHandOff(std::uint32_t(copy->dwData),
               static_cast<const std::uint8_t *>(copy->lpData), copy->cbData)
        ? 1
        : 0;
}

void HostWindow::dropFiles(HDROP drop)
{
    POINT point = {};
    // False when the drop landed outside the client area, such as on the title bar; the files are
    // then sent without a position.
    const bool inClientArea = DragQueryPoint(drop, &point) != FALSE;
    std::vector<std::string> paths;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        // The queried length leaves out the terminating null, so a 20-unit path needs a buffer of
        // 21. A name whose copied length differs, or that converts to an empty string, is skipped
        // and the rest are still sent.
        std::u16string name(length + 1, u'\0');
        if (DragQueryFileW(drop, i, reinterpret_cast<LPWSTR>(name.data()), length + 1) == length) {
            std::string path = utf8FromWide(name.c_str());
            if (!path.empty()) {
                paths.push_back(std::move(path));
            }
        }
    }
    // Frees the drop's memory, so the names and the point must have been read by now.
    DragFinish(drop);
    if (m_channels) {
        std::optional<std::pair<double, double>> at;
        if (inClientArea) {
            at = std::make_pair(double(point.x), double(point.y));
        }
        m_channels->sendFilesDropped(paths, at);
    }
}

bool HostWindow::setTitle(const std::u16string &title)
{
    return SetWindowTextW(NativeHandle(), reinterpret_cast<LPCWSTR>(title.c_str())) != FALSE;
}

void HostWindow::applyPresentationMode(bool enabled)
{
    HWND window = NativeHandle();
    // A repeated request must stop here: entering twice would save the borderless style over the
    // real one, and leaving would then have nothing to go back to.
    if (!window || enabled == m_presenting) {
        return;
    }
    if (enabled) {
        m_savedStyle = GetWindowLongW(window, GWL_STYLE);
        m_savedPlacement.length = placementLength;
        GetWindowPlacement(window, &m_savedPlacement);
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof monitor;
        // Nothing on the window has changed yet, so a failure here leaves it as it was and
        // m_presenting false.
        if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
            return;
        }
        SetWindowLongW(window, GWL_STYLE, m_savedStyle & ~LONG(WS_OVERLAPPEDWINDOW));
        const RECT &screen = monitor.rcMonitor;
        // Uses the whole monitor rectangle, not the work area, so the taskbar is covered too. A
        // monitor from 1920 to 4480 gives a width of 2560. SWP_FRAMECHANGED makes the new style
        // take effect on the frame.
        SetWindowPos(window, HWND_TOP, screen.left, screen.top, screen.right - screen.left,
            screen.bottom - screen.top, SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
        m_presenting = true;
    } else {
        SetWindowLongW(window, GWL_STYLE, m_savedStyle);
        m_savedPlacement.length = placementLength;
        SetWindowPlacement(window, &m_savedPlacement);
        // Moves, sizes and reorders nothing; it only makes Windows recalculate the frame after the
        // style was put back.
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
            SWP_NOOWNERZORDER | SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
        m_presenting = false;
    }
}

void HostWindow::showWindow()
{
    // From here on the window no longer counts as waiting hidden, so a later ShowAfterFirstFrame
    // shows it as usual.
    m_startHidden = false;
    ShowWindow(NativeHandle(), SW_RESTORE);
    SetForegroundWindow(NativeHandle());
}

bool HostWindow::printViewport(const std::vector<std::uint8_t> &pixels, std::int32_t width,
    std::int32_t height, const std::u16string &title)
{
    return PrintViewportImage(NativeHandle(), pixels, width, height, title);
}

} // namespace korvane
