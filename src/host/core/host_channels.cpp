/*
 * Answers the app's method calls on the host side and sends the host's own events back. A call's
 * argument first passes through a check function that gives either a usable value or a refusal;
 * only a usable value reaches the window actions, and a refusal becomes an error reply. Hand-offs
 * from later launches go through the request queue, which forwards them over the bridge channel
 * once the app has called "ready".
 */
#include "host/core/host_channels.h"

#include "host/core/host_channel_names.h"
#include "host/core/host_text.h"

namespace korvane {

namespace {

// The window title's and the print job title's limits in UTF-8 bytes.
constexpr std::size_t maxTitleBytes = 256;
constexpr std::size_t maxPrintTitleBytes = 1024;

ChannelRefusal invalidArgument(std::string message)
{
    return { "invalid_argument", std::move(message) };
}

// `std::get` throws when the variant holds a value, so callers test for a refusal first.
template <typename T>
ChannelReply refusalReply(const Checked<T> &checked)
{
    const auto &refusal = std::get<ChannelRefusal>(checked);
    return ChannelReply::error(refusal.code, refusal.message);
}

} // namespace

Checked<std::u16string> checkWindowTitle(const ChannelValue &argument)
{
    // The limit counts UTF-8 bytes, not characters: 256 bytes pass and 257 are refused, and an "é"
    // uses two of them.
    if (!argument.isString() || argument.toString().empty()
        || argument.toString().size() > maxTitleBytes) {
        return invalidArgument("setWindowTitle expects a short non-empty string.");
    }
    std::u16string title = wideFromUtf8(argument.toString());
    // An empty text was refused above, so an empty result here means that the bytes were not valid
    // UTF-8. That gets a different code from a wrong argument.
    if (title.empty()) {
        return ChannelRefusal{ "window_error", "Unable to update the window title." };
    }
    return title;
}

Checked<bool> checkPresentationMode(const ChannelValue &argument)
{
    if (!argument.isBool()) {
        return invalidArgument("setPresentationMode expects a boolean.");
    }
    return argument.toBool();
}

// Integers must arrive as 32 bits; a 64-bit or floating-point width does not pass.
Checked<PrintViewportRequest> checkPrintViewport(const ChannelValue &argument)
{
    if (!argument.isMap()) {
        return invalidArgument("Viewport is missing.");
    }
    const ChannelValue *width = argument.find("width");
    const ChannelValue *height = argument.find("height");
    const ChannelValue *pixels = argument.find("pixels");
    const ChannelValue *title = argument.find("title");
    // The null tests come first, since a missing key gives no value to ask for its type. An empty
    // title passes. The sides' range and the number of pixel bytes are not compared here;
    // `printViewportImage` has that check.
    if (!width || !width->isInt32() || !height || !height->isInt32() || !pixels
        || !pixels->isBytes() || !title || !title->isString()
        || title->toString().size() > maxPrintTitleBytes) {
        return invalidArgument("Viewport data is invalid.");
    }
    return PrintViewportRequest{ width->toInt32(), height->toInt32(), pixels->toBytes(),
        wideFromUtf8(title->toString()) };
}

// The queue's callback uses `m_bridge`, so `m_requests` is declared after the channels: it is made
// last and destroyed first.
HostChannels::HostChannels(ChannelMessenger &messenger, HostWindowActions &actions)
    : m_actions(actions)
    , m_bridge(messenger, hostChannels::tarnelBridge, ChannelSide::host)
    , m_drop(messenger, hostChannels::drop, ChannelSide::host)
    , m_window(messenger, hostChannels::window, ChannelSide::host)
    , m_print(messenger, hostChannels::print, ChannelSide::host)
    , m_requests([this](const SiblingRequest &request) {
        m_bridge.invokeMethod("request",
            ChannelValue::Map{ { "path", ChannelValue(request.path) },
                { "background", ChannelValue(request.background) } });
    })
{
    // The order of the window's content: sibling link, drop (no handler: the host only sends
    // on it), window, print.
    m_bridge.setMethodCallHandler([this](const MethodCall &call, const ChannelResponder &respond) {
        handleBridge(call, respond);
    });
    m_window.setMethodCallHandler([this](const MethodCall &call, const ChannelResponder &respond) {
        handleWindow(call, respond);
    });
    m_print.setMethodCallHandler([this](const MethodCall &call, const ChannelResponder &respond) {
        handlePrint(call, respond);
    });
}

HostChannels::~HostChannels()
{
    // The handlers capture `this`, so they are taken off before the members they use are
    // destroyed.
    m_bridge.setMethodCallHandler({});
    m_window.setMethodCallHandler({});
    m_print.setMethodCallHandler({});
}

void HostChannels::sendPresentationShortcut(const std::string &action)
{
    m_window.invokeMethod("presentationShortcut", ChannelValue(action));
}

void HostChannels::sendFilesDropped(
    const std::vector<std::string> &paths, std::optional<std::pair<double, double>> point)
{
    if (paths.empty()) {
        return;
    }
    ChannelValue::List list(paths.begin(), paths.end());
    ChannelValue::Map argument{ { "paths", ChannelValue(std::move(list)) } };
    // Without a point the "x" and "y" keys are left out altogether, not sent as zero.
    if (point) {
        argument.emplace("x", ChannelValue(point->first));
        argument.emplace("y", ChannelValue(point->second));
    }
    m_drop.invokeMethod("filesDropped", ChannelValue(std::move(argument)));
}

bool HostChannels::receiveHandOff(std::uint32_t tag, const std::uint8_t *data, std::size_t size)
{
    // The qualified name picks the free function; a plain `receiveHandOff` would find this method
    // instead.
    return korvane::receiveHandOff(m_requests, tag, data, size);
}

void HostChannels::handleBridge(const MethodCall &call, const ChannelResponder &respond)
{
    if (call.method == "ready") {
        // Marking the queue ready delivers the waiting requests at once, so their "request" calls
        // are sent before this call gets its reply.
        m_requests.markReady();
        respond(ChannelReply::success());
    } else if (call.method == "show") {
        m_actions.showWindow();
        respond(ChannelReply::success());
    } else {
        respond(ChannelReply::notImplemented());
    }
}

void HostChannels::handleWindow(const MethodCall &call, const ChannelResponder &respond)
{
    if (call.method == "setWindowTitle") {
        const Checked<std::u16string> title = checkWindowTitle(call.argument);
        if (std::holds_alternative<ChannelRefusal>(title)) {
            // Three outcomes: a refused argument keeps the code its check gave, a title the system
            // rejects gives "window_error", and the rest succeed.
            respond(refusalReply(title));
        } else if (!m_actions.setTitle(std::get<std::u16string>(title))) {
            respond(ChannelReply::error("window_error", "Unable to update the window title."));
        } else {
            respond(ChannelReply::success());
        }
    } else if (call.method == "setPresentationMode") {
        const Checked<bool> enabled = checkPresentationMode(call.argument);
        if (std::holds_alternative<ChannelRefusal>(enabled)) {
            respond(refusalReply(enabled));
            return;
        }
        m_actions.applyPresentationMode(std::get<bool>(enabled));
        respond(ChannelReply::success());
    } else {
        respond(ChannelReply::notImplemented());
    }
}

void HostChannels::handlePrint(const MethodCall &call, const ChannelResponder &respond)
{
    if (call.method != "printViewport") {
        respond(ChannelReply::notImplemented());
        return;
    }
    const Checked<PrintViewportRequest> checked = checkPrintViewport(call.argument);
    if (std::holds_alternative<ChannelRefusal>(checked)) {
        respond(refusalReply(checked));
        return;
    }
    const auto &request = std::get<PrintViewportRequest>(checked);
    try {
        // A user who leaves the dialog is no error: the reply is a success carrying false. A
        // printing step that throws ends in the handler below, which passes its message on as
        // "print_error".
        respond(ChannelReply::success(ChannelValue(m_actions.printViewport(
            request.pixels, request.width, request.height, request.title))));
    } catch (const std::exception &failure) {
        respond(ChannelReply::error("print_error", failure.what()));
    }
}

} // namespace korvane
