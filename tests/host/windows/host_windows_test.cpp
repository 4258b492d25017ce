// Checks the host program's Windows form under wine:
//   host_windows_test.exe
// The window is made but never shown; the app's end of the channels is played here. Prints one
// line per check and "N passed, N failed" at the end; exits non-zero on a failure.
#include "host/core/host_channel_names.h"
#include "host/windows/host_window_win.h"
#include "host/windows/sibling_launch_win.h"

#include <cstdio>
#include <optional>

using namespace korvane;

namespace {

int s_passed = 0;
int s_failed = 0;

// A failed check does not stop the run; it is only counted, and the count decides the exit code in
// wmain.
void check(bool ok, const char *what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    ++(ok ? s_passed : s_failed);
}

// Handles the messages that are waiting and returns as soon as none is left, where a GetMessage
// loop would block.
void pump()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// The host window gets this function in wmain. A plain STATIC control is enough for a view, as the
// tests answer for the app through the channels.
HWND createView(HWND parent, int width, int height)
{
    return CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height, parent,
        nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Sends as the app and gives the host up to 100 rounds of messages to answer. A missing answer
// becomes an error with the code "none", which matches no reply the checks expect, so it appears
// as a failed check and not as a hang.
ChannelReply call(HostWindow &window, const char *channel, const std::string &method,
    const ChannelValue &argument)
{
    std::optional<ChannelReply> reply;
    window.messenger().send(ChannelSide::app, channel, { method, argument },
        [&](const ChannelReply &answer) { reply = answer; });
    for (int i = 0; i < 100 && !reply; ++i) {
        pump();
    }
    return reply.value_or(ChannelReply::error("none", "no reply"));
}

// Sends what a sibling process would, but with any tag and bytes, so malformed messages can be
// tried. SendMessageW returns only when the window has handled the message, so the local structure
// lives long enough. The result 0 means refused.
LRESULT sendCopyData(HWND window, std::uint32_t tag, const std::vector<std::uint8_t> &bytes)
{
    COPYDATASTRUCT copy = {};
    copy.dwData = tag;
    copy.cbData = DWORD(bytes.size());
    copy.lpData = const_cast<std::uint8_t *>(bytes.data());
    return SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
}

// The order matters: requests pile up first and "ready" comes after them. The counts work out only
// if refused messages take no place in the queue.
void checkHandOff(HostWindow &window, const std::wstring &name)
{
    std::vector<std::string> requests;
    window.messenger().setHandler(ChannelSide::app, hostChannels::tarnelBridge,
        [&](const MethodCall &call, const ChannelResponder &) {
            requests.push_back(std::string(call.argument.find("background")->toBool() ? "1 " : "0 ")
                + call.argument.find("path")->toString());
        });
    // The window was made with this same name in wmain, so it is there to be found within the 3
    // searches allowed.
    check(HandOffToPrimary(name, { "C:\\Zahteve\\ž.json", true }, 3, 1) == 0,
        "a sibling launch finds the primary window by its property and hands over (0)");
    check(HandOffToPrimary(L"Ostrel.KorvaneViewer.TarnelBridge.0", { "C:\\r.json", false }, 60, 1)
            == 1,
        "without a primary window the hand-off ends with 1 after 60 searches");
    check(sendCopyData(window.NativeHandle(), 0x4e524154, encodeHandOff({ "C:\\r", false })) == 0,
        "a message with another tag is refused");
    // The prefix takes bytes 0 to 3, "C" bytes 4 and 5, and the colon bytes 6 and 7. Clearing the
    // last two puts a NUL inside the text, while its length and final NUL stay right.
    std::vector<std::uint8_t> innerNul = encodeHandOff({ "C:\\ab", false });
    innerNul[6] = 0;
    innerNul[7] = 0;
    check(sendCopyData(window.NativeHandle(), handOffTag, innerNul) == 0,
        "a text with a NUL inside is refused");
    check(sendCopyData(window.NativeHandle(), handOffTag, encodeHandOff({ "", false })) == 0,
        "the prefix alone is refused");
    // One request already waits from the hand-off above, so the count starts at 1 and these 99
    // fill the queue to 100.
    for (int i = 1; i < 100; ++i) {
        sendCopyData(window.NativeHandle(), handOffTag, encodeHandOff({ "C:\\q", false }));
    }
    check(
        sendCopyData(window.NativeHandle(), handOffTag, encodeHandOff({ "C:\\late", false })) == 0,
        "the 101st waiting request is refused");
    pump();
    // Messages have just been handled, so what holds the requests back is the missing "ready" and
    // not a message still waiting.
    check(requests.empty(), "nothing reaches the app before it is ready");
    check(call(window, hostChannels::tarnelBridge, "ready", {}) == ChannelReply::success(),
        "\"ready\" is answered");
    // The first entry is the hand-off's request, with 1 for background. Had a refused message been
    // queued, the list would not come out like this.
    check(requests.size() == 100 && requests.front() == "1 C:\\Zahteve\\ž.json",
        "\"ready\" delivers the 100 waiting requests in arrival order");
    // The count stays at 100, so requests once delivered are not sent again.
    check(call(window, hostChannels::tarnelBridge, "ready", {}) == ChannelReply::success()
            && requests.size() == 100,
        "a second \"ready\" only replies");
}

void checkChannels(HostWindow &window)
{
    // With the check for 257 further down, this fixes the limit exactly: 256 bytes are the longest
    // title accepted.
    check(call(window, hostChannels::window, "setWindowTitle", ChannelValue(std::string(256, 'a')))
            == ChannelReply::success(),
        "a title of 256 ASCII bytes is set");
    // Room for 300 units is more than 256 and the NUL, so a title that comes out short was not cut
    // by this buffer.
    wchar_t title[300] = {};
    GetWindowTextW(window.NativeHandle(), title, 300);
    check(std::wstring(title) == std::wstring(256, L'a'), "the window shows the title");
    check(call(window, hostChannels::window, "setWindowTitle", ChannelValue(std::string(257, 'a')))
                .code
            == "invalid_argument",
        "a title of 257 bytes is refused");
    // A number is refused and not converted to a boolean.
    check(call(window, hostChannels::window, "setPresentationMode", ChannelValue(1))
            == ChannelReply::error("invalid_argument", "setPresentationMode expects a boolean."),
        "1 is no presentation flag");
    // The byte count is right for 8,193 by 1, so only the limit of 8,192 per side can refuse it.
    const ChannelValue tooWide(ChannelValue::Map{ { "width", ChannelValue(8193) },
        { "height", ChannelValue(1) }, { "pixels", ChannelValue(ChannelValue::Bytes(8193 * 4)) },
        { "title", ChannelValue("") } });
    check(call(window, hostChannels::print, "printViewport", tooWide)
            == ChannelReply::error("print_error", "Invalid viewport pixels."),
        "a view of 8,193 columns is refused before the print dialog");
    // 2 by 2 pixels need 16 bytes.
    const ChannelValue shortBuffer(
        ChannelValue::Map{ { "width", ChannelValue(2) }, { "height", ChannelValue(2) },
            { "pixels", ChannelValue(ChannelValue::Bytes(15)) }, { "title", ChannelValue("") } });
    check(call(window, hostChannels::print, "printViewport", shortBuffer)
            == ChannelReply::error("print_error", "Invalid viewport pixels."),
        "a buffer one byte short is refused");
    // "print" is the beginning of a known method name; a name has to match as a whole.
    check(call(window, hostChannels::print, "print", {}).kind == ChannelReply::Kind::notImplemented,
        "an unknown method is not implemented");
}

void checkPresentation(HostWindow &window)
{
    // The window is still hidden at this point, so the checks rely on its state and its rectangle,
    // not on what the screen shows.
    RECT before = {};
    GetWindowRect(window.NativeHandle(), &before);
    call(window, hostChannels::window, "setPresentationMode", ChannelValue(true));
    check(window.isPresenting(), "presentation on");
    call(window, hostChannels::window, "setPresentationMode", ChannelValue(false));
    RECT after = {};
    GetWindowRect(window.NativeHandle(), &after);
    check(!window.isPresenting() && EqualRect(&before, &after),
        "presentation off gives the window its place and size back");
}

} // namespace

int wmain()
{
    const std::wstring name = BridgeInstanceName();
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    // The number after it depends on where the program lies and is not compared.
    check(name.rfind(L"Ostrel.KorvaneViewer.TarnelBridge.", 0) == 0,
        "the instance name follows the program path");
    // The last argument asks for a hidden start, which the check after OpenWindow confirms.
    HostWindow window(createView, name, true);
    // The checks below all need the window, so the program ends here with 1 and prints no counts.
    if (!window.OpenWindow(L"Korvane Viewer", { 10, 10 }, { 640, 480 })) {
        std::printf("FAILED: the window could not be made (error %lu)\n", GetLastError());
        return 1;
    }
    check(!IsWindowVisible(window.NativeHandle()), "a background start stays hidden");
    // All the checks share one window, so their order counts. The hand-off checks need an app that
    // has not yet sent "ready", and "show" comes last because it ends the hidden state.
    checkHandOff(window, name);
    checkChannels(window);
    checkPresentation(window);
    check(call(window, hostChannels::tarnelBridge, "show", {}) == ChannelReply::success()
            && IsWindowVisible(window.NativeHandle()),
        "\"show\" shows the hidden window");
    std::printf("%d passed, %d failed\n", s_passed, s_failed);
    return s_failed == 0 ? 0 : 1;
}
