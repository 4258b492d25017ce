/*
 * Plays the app's part against the host's channels and checks both the replies and what reaches
 * the window and printer. Messages pass through a messenger whose tasks land in a plain deque
 * instead of an event loop, so a test decides when posted work runs by draining that deque. The
 * window and print sink are fakes that record what they were asked to do, though the printing code
 * between them is the real one. Calls from the app are checked through their replies, while
 * hand-offs, drops and shortcuts going the other way are checked by handlers that the tests
 * register on the app side.
 */
#include "host/core/host_channel_names.h"
#include "host/core/host_channels.h"
#include "host/core/print_viewport.h"

#include <gtest/gtest.h>

#include <deque>

namespace korvane {
namespace {

// A printer that prints whatever it is given, and counts the jobs.
class CountingPrintSink : public PrintSink
{
public:
    DialogResult showDialog() override { return DialogResult::print; }
    bool hasDevice() const override { return true; }
    bool startDocument(const std::u16string &name) override
    {
        documentName = name;
        return true;
    }
    bool startPage() override { return true; }
    int printableWidth() const override { return 100; }
    int printableHeight() const override { return 100; }
    bool drawImage(const std::vector<std::uint8_t> &, int, int, const PrintedRect &) override
    {
        return true;
    }
    bool endPage() override { return true; }
    bool endDocument() override
    {
        // Counted at the end of the document, so a job that is refused early or aborted leaves the
        // count unchanged.
        ++jobs;
        return true;
    }
    void abortDocument() override { }

    int jobs = 0;
    std::u16string documentName;
};

// Records the effects of window calls. Printing is passed on to printViewportImage with the
// counting printer, so the result and the document name come from that function rather than from
// this fake.
class RecordingWindow : public HostWindowActions
{
public:
    bool setTitle(const std::u16string &text) override
    {
        title = text;
        return true;
    }
    // Keeps a list instead of the last value, so a call that should have been refused shows up as
    // an extra entry.
    void applyPresentationMode(bool enabled) override { presentation.push_back(enabled); }
    void showWindow() override { ++shown; }
    bool printViewport(const std::vector<std::uint8_t> &pixels, std::int32_t width,
        std::int32_t height, const std::u16string &title) override
    {
        return printViewportImage(printer, pixels, width, height, title);
    }

    std::u16string title;
    std::vector<bool> presentation;
    int shown = 0;
    CountingPrintSink printer;
};

class HostChannelsTest : public ::testing::Test
{
protected:
    // Sends one call as the app and drains the queue before returning. The reply callback writes
    // to a local by reference, so it must have run by then. With no reply, the expectation fails
    // and a default reply is returned instead of reading an empty optional.
    ChannelReply call(const char *channel, const std::string &method, const ChannelValue &argument)
    {
        std::optional<ChannelReply> reply;
        messenger.send(ChannelSide::app, channel, { method, argument },
            [&](const ChannelReply &answer) { reply = answer; });
        runAll();
        EXPECT_TRUE(reply.has_value());
        return reply.value_or(ChannelReply{});
    }

    void runAll()
    {
        while (!tasks.empty()) {
            // The task leaves the queue before it runs, so work it posts is simply appended and
            // picked up by this same loop.
            ChannelMessenger::Task task = std::move(tasks.front());
            tasks.pop_front();
            task();
        }
    }

    // Order matters here: members are built top down and destroyed in reverse, so the queue is
    // there before the messenger that posts to it, and the messenger and window outlive the
    // channels that are given them.
    std::deque<ChannelMessenger::Task> tasks;
    ChannelMessenger messenger{ [this](ChannelMessenger::Task task) {
        tasks.push_back(std::move(task));
    } };
    RecordingWindow window;
    HostChannels channels{ messenger, window };
};

// Width and height are channel values, not integers, so a case can pass the wrong type. The byte
// count is separate from them so that a buffer can disagree with its dimensions.
ChannelValue viewport(
    ChannelValue width, ChannelValue height, std::size_t bytes, std::string title = "Kuhinja")
{
    return ChannelValue(ChannelValue::Map{ { "width", std::move(width) },
        { "height", std::move(height) }, { "pixels", ChannelValue(ChannelValue::Bytes(bytes)) },
        { "title", ChannelValue(std::move(title)) } });
}

std::string repeated(const std::string &piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

TEST_F(HostChannelsTest, CallsFromTheAppAreCheckedAndAnswered)
{
    const ChannelReply ok = ChannelReply::success();
    const ChannelReply printed = ChannelReply::success(ChannelValue(true));
    const ChannelReply longTitle =
        ChannelReply::error("invalid_argument", "setWindowTitle expects a short non-empty string.");
    // Wrong field types and overlong titles give this error; well-typed fields with unusable
    // dimensions or a buffer of the wrong size give the one below.
    const ChannelReply invalidViewport =
        ChannelReply::error("invalid_argument", "Viewport data is invalid.");
    const ChannelReply invalidPixels =
        ChannelReply::error("print_error", "Invalid viewport pixels.");
    struct Case
    {
        const char *name;
        const char *channel;
        std::string method;
        ChannelValue argument;
        ChannelReply expected;
    };
    // The rows sit on both sides of each limit. Window titles are measured in bytes: 86 letters of
    // three bytes make 258, over the 256 allowed. Pixels take four bytes each, so 2 by 2 needs 16
    // and 15 is refused. The 8,193-column row has a matching buffer, so its width alone is at
    // fault. Types must match exactly: 2.0 and a 64-bit 2 are refused although they equal 2.
    const Case cases[] = {
        { "256 ASCII bytes", hostChannels::window, "setWindowTitle",
            ChannelValue(std::string(256, 'a')), ok },
        { "257 ASCII bytes", hostChannels::window, "setWindowTitle",
            ChannelValue(std::string(257, 'a')), longTitle },
        { "86 three-byte letters", hostChannels::window, "setWindowTitle",
            ChannelValue(repeated("€", 86)), longTitle },
        { "empty title", hostChannels::window, "setWindowTitle", ChannelValue(""), longTitle },
        { "title as a number", hostChannels::window, "setWindowTitle", ChannelValue(1), longTitle },
        { "presentation on", hostChannels::window, "setPresentationMode", ChannelValue(true), ok },
        { "1 as presentation flag", hostChannels::window, "setPresentationMode", ChannelValue(1),
            ChannelReply::error("invalid_argument", "setPresentationMode expects a boolean.") },
        { "unknown window method", hostChannels::window, "setFullScreen", ChannelValue(true),
            ChannelReply::notImplemented() },
        { "a 2 by 1 view", hostChannels::print, "printViewport",
            viewport(ChannelValue(2), ChannelValue(1), 8), printed },
        { "viewport missing", hostChannels::print, "printViewport", ChannelValue("x"),
            ChannelReply::error("invalid_argument", "Viewport is missing.") },
        { "a double width", hostChannels::print, "printViewport",
            viewport(ChannelValue(2.0), ChannelValue(1), 8), invalidViewport },
        { "a 64-bit width", hostChannels::print, "printViewport",
            viewport(ChannelValue::int64(2), ChannelValue(1), 8), invalidViewport },
        { "a 1,024-byte title", hostChannels::print, "printViewport",
            viewport(ChannelValue(1), ChannelValue(1), 4, std::string(1024, 't')), printed },
        { "a 1,025-byte title", hostChannels::print, "printViewport",
            viewport(ChannelValue(1), ChannelValue(1), 4, std::string(1025, 't')),
            invalidViewport },
        { "8,193 columns", hostChannels::print, "printViewport",
            viewport(ChannelValue(8193), ChannelValue(1), 8193 * 4), invalidPixels },
        { "a buffer one byte short", hostChannels::print, "printViewport",
            viewport(ChannelValue(2), ChannelValue(2), 15), invalidPixels },
        { "no pixels at all", hostChannels::print, "printViewport",
            viewport(ChannelValue(0), ChannelValue(0), 0), invalidPixels },
        { "unknown print method", hostChannels::print, "print", ChannelValue(),
            ChannelReply::notImplemented() },
        { "nothing on the drop channel", hostChannels::drop, "filesDropped", ChannelValue(),
            ChannelReply::notImplemented() },
        { "show", hostChannels::tarnelBridge, "show", ChannelValue(), ok },
        { "unknown bridge method", hostChannels::tarnelBridge, "request", ChannelValue(),
            ChannelReply::notImplemented() },
    };
    for (const Case &c : cases) {
        // Names the row in a failure message, since all rows share one expectation.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call(c.channel, c.method, c.argument), c.expected);
    }
    // All rows ran against one window, so these totals also prove that refused calls had no
    // effect: the title is still the 256-letter one, and the number 1 was not taken as a flag.
    EXPECT_EQ(window.title, std::u16string(256, u'a'));
    EXPECT_EQ(window.presentation, std::vector<bool>{ true });
    EXPECT_EQ(window.shown, 1);
    // The 2 by 1 view and the view with the 1,024-byte title.
    EXPECT_EQ(window.printer.jobs, 2);
}

TEST_F(HostChannelsTest, AnEmptyPrintTitleNamesTheProduct)
{
    // An empty title is accepted here, unlike in setWindowTitle, and is replaced before the
    // document starts.
    call(hostChannels::print, "printViewport", viewport(ChannelValue(1), ChannelValue(1), 4, ""));
    EXPECT_EQ(window.printer.documentName, u"Korvane Viewer");
}

TEST_F(HostChannelsTest, HandOffsWaitForReadyThenGoAtOnce)
{
    std::vector<std::string> delivered;
    messenger.setHandler(ChannelSide::app, hostChannels::tarnelBridge,
        [&](const MethodCall &call, const ChannelResponder &) {
            // Inside a lambda this leaves only the lambda, so a wrong method is reported and not
            // recorded while the test carries on.
            ASSERT_EQ(call.method, "request");
            delivered.push_back(call.argument.find("path")->toString()
                + (call.argument.find("background")->toBool() ? "+" : "-"));
        });
    // At most 100 hand-offs wait, so the last one, number 100, is refused. Odd numbers ask for
    // background, which the handler records as "+".
    for (int i = 0; i < 101; ++i) {
        const std::vector<std::uint8_t> bytes =
            encodeHandOff({ "C:/req/" + std::to_string(i), i % 2 == 1 });
        EXPECT_EQ(channels.receiveHandOff(handOffTag, bytes.data(), bytes.size()), i < 100) << i;
    }
    // Draining the queue shows that the hand-offs are held back by the missing "ready", not just
    // by tasks yet to run.
    runAll();
    EXPECT_TRUE(delivered.empty());

    EXPECT_EQ(call(hostChannels::tarnelBridge, "ready", ChannelValue()), ChannelReply::success());
    // Stops the test on a wrong count, because the lines below index into the list.
    ASSERT_EQ(delivered.size(), 100u);
    EXPECT_EQ(delivered.front(), "C:/req/0-");
    EXPECT_EQ(delivered[1], "C:/req/1+");
    // The oldest 100 are kept in order; the overflow drops the newcomer.
    EXPECT_EQ(delivered.back(), "C:/req/99+");

    // A second "ready" finds nothing waiting and only replies.
    EXPECT_EQ(call(hostChannels::tarnelBridge, "ready", ChannelValue()), ChannelReply::success());
    EXPECT_EQ(delivered.size(), 100u);

    const std::vector<std::uint8_t> late = encodeHandOff({ "C:/late", false });
    EXPECT_TRUE(channels.receiveHandOff(handOffTag, late.data(), late.size()));
    runAll();
    EXPECT_EQ(delivered.back(), "C:/late-");
}

TEST_F(HostChannelsTest, DropsAndShortcutsGoToTheApp)
{
    // The handlers hold references to these locals, so no task may run once the test body has
    // ended.
    std::vector<ChannelValue> drops;
    std::vector<std::string> shortcuts;
    messenger.setHandler(ChannelSide::app, hostChannels::drop,
        [&](const MethodCall &call, const ChannelResponder &) { drops.push_back(call.argument); });
    messenger.setHandler(ChannelSide::app, hostChannels::window,
        [&](const MethodCall &call, const ChannelResponder &) {
            shortcuts.push_back(call.argument.toString());
        });
    channels.sendFilesDropped({ "C:/a.korvane", "C:/b.jpg" }, std::make_pair(3.0, 4.5));
    channels.sendFilesDropped({ "C:/c.png" }, std::nullopt);
    // A drop without paths sends nothing, even with a position, which is why only two drops
    // arrive.
    channels.sendFilesDropped({}, std::make_pair(1.0, 1.0));
    channels.sendPresentationShortcut("toggle");
    runAll();
    ASSERT_EQ(drops.size(), 2u);
    EXPECT_EQ(drops[0],
        ChannelValue(ChannelValue::Map{
            { "paths", ChannelValue(ChannelValue::List{ "C:/a.korvane", "C:/b.jpg" }) },
            { "x", ChannelValue(3.0) }, { "y", ChannelValue(4.5) } }));
    // Without a position the key is left out altogether, not sent as zero or null.
    EXPECT_EQ(drops[1].find("x"), nullptr);
    EXPECT_EQ(shortcuts, std::vector<std::string>{ "toggle" });
}

} // namespace
} // namespace korvane
