#pragma once

#include "host/core/sibling_hand_off.h"
#include "platform/channel_messenger.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvane {

// What the host window does for the app's calls. Plain C++, so that both forms of the window
// (Qt here, Win32 under Windows) answer the channels through the same checks.
class HostWindowActions
{
public:
    virtual ~HostWindowActions() = default;
    // False when the system refuses the title.
    virtual bool setTitle(const std::u16string &title) = 0;
    virtual void applyPresentationMode(bool enabled) = 0;
    // Shows the window, restored and in front (the app asks for it after a hidden start).
    virtual void showWindow() = 0;
    // The print dialog over the window, then one page: true when printed, false when the user
    // left the dialog. Throws PrintFailure (print_viewport.h).
    virtual bool printViewport(const std::vector<std::uint8_t> &pixels, std::int32_t width,
        std::int32_t height, const std::u16string &title) = 0;
};

// What a call's argument gives when its checks pass, or the refusal it gets.
struct ChannelRefusal
{
    std::string code;
    std::string message;

    bool operator==(const ChannelRefusal &) const = default;
};
template <typename T>
using Checked = std::variant<T, ChannelRefusal>;

struct PrintViewportRequest
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels; // blue, green, red, alpha; rows top to bottom
    std::u16string title;
};

Checked<std::u16string> checkWindowTitle(const ChannelValue &argument);
Checked<bool> checkPresentationMode(const ChannelValue &argument);
Checked<PrintViewportRequest> checkPrintViewport(const ChannelValue &argument);

// The host side of the four channels, installed for as long as the window's content lives:
// the sibling link (with its queue of hand-offs), the drop channel (sent on only), the window
// channel and the print channel. Every call from the app is answered exactly once.
class HostChannels
{
public:
    HostChannels(ChannelMessenger &messenger, HostWindowActions &actions);
    ~HostChannels();
    HostChannels(const HostChannels &) = delete;
    HostChannels &operator=(const HostChannels &) = delete;

    // F11 ("toggle") or Escape in presentation ("exit").
    void sendPresentationShortcut(const std::string &action);
    // Sends nothing for an empty list; the point, in physical pixels of the client area, only
    // when it lies there.
    void sendFilesDropped(
        const std::vector<std::string> &paths, std::optional<std::pair<double, double>> point);
    // A hand-off message from a later launch: true when taken.
    bool receiveHandOff(std::uint32_t tag, const std::uint8_t *data, std::size_t size);
    const SiblingRequestQueue &siblingRequests() const { return m_requests; }

private:
    void handleBridge(const MethodCall &call, const ChannelResponder &respond);
    void handleWindow(const MethodCall &call, const ChannelResponder &respond);
    void handlePrint(const MethodCall &call, const ChannelResponder &respond);

    HostWindowActions &m_actions;
    MethodChannel m_bridge;
    MethodChannel m_drop;
    MethodChannel m_window;
    MethodChannel m_print;
    SiblingRequestQueue m_requests;
};

} // namespace korvane
