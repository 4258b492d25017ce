#pragma once

#include "host/core/host_channels.h"
#include "host/windows/win32_window.h"

#include <shellapi.h>

#include <deque>
#include <functional>
#include <memory>

namespace korvane {

// The Windows form of the host window: the app's view as its content, the instance property
// of the primary window, the four channels and the native events turned into channel calls
// (hand-off messages, F11 and Escape, dropped files), presentation over the whole monitor and
// printing with GDI. The view comes from `ContentFactory`, the toolkit engine's place; calls
// between host and app are posted to this window and run by its message loop, in order.
class HostWindow : public Win32Window, private HostWindowActions
{
public:
    // The app's view as a child of `parent`, sized to the client area; null when none.
    using ContentFactory = std::function<HWND(HWND parent, int width, int height)>;

    HostWindow(ContentFactory content, std::wstring instanceName, bool startHidden);
    ~HostWindow() override;

    ChannelMessenger &messenger() { return m_messenger; }
    bool isPresenting() const { return m_presenting; }
    bool isStartHidden() const { return m_startHidden; }
    // Shows the window after the app's first frame, unless it waits hidden.
    void ShowAfterFirstFrame();

protected:
    LRESULT HandleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    bool CreateHostContent() override;
    void ReleaseHostContent() override;

private:
    bool setTitle(const std::u16string &title) override;
    void applyPresentationMode(bool enabled) override;
    void showWindow() override;
    bool printViewport(const std::vector<std::uint8_t> &pixels, std::int32_t width,
        std::int32_t height, const std::u16string &title) override;
    void post(ChannelMessenger::Task task);
    void runPostedTasks();
    LRESULT receiveCopyData(LPARAM lparam);
    void dropFiles(HDROP drop);

    ContentFactory m_contentFactory;
    std::wstring m_instanceName;
    bool m_startHidden = false;
    bool m_presenting = false;
    LONG m_savedStyle = 0;
    WINDOWPLACEMENT m_savedPlacement = {};
    std::deque<ChannelMessenger::Task> m_tasks;
    ChannelMessenger m_messenger;
    std::unique_ptr<HostChannels> m_channels;
};

} // namespace korvane
