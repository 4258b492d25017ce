/*
 * Runs the app's end of the bridge against a host side on one messenger within the process. A
 * launch enters either as encoded hand-off bytes through the host or as a plain channel call, and
 * the app's signal collects it in `launches`. The host holds hand-offs back until ready() is
 * called and passes later ones on as they come. Delivery goes through the event loop, so a test
 * has to run the loop before it looks at the result.
 */
#include "base/service_failures.h"
#include "bridge/windows_tarnel_bridge.h"
#include "host/core/host_channel_names.h"
#include "host/core/sibling_hand_off.h"
#include "host_window_fixture.h"
#include "support/event_waits.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace korvane::windows_tarnel_bridge_test {

using namespace Qt::StringLiterals;

// The app and a host window of its own on one messenger, with the launches the app's stream
// brings collected.
class WindowsTarnelBridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The sender is shared and outlives the test, while the lambda holds `this`. TearDown()
        // therefore has to disconnect it, or a later launch would call into a destroyed fixture.
        m_listening =
            QObject::connect(&WindowsTarnelBridge::requests(), &WindowsTarnelBridge::launched,
                [this](const WindowsTarnelBridgeLaunch &launch) { launches.append(launch); });
    }
    void TearDown() override { QObject::disconnect(m_listening); }

    void handOff(const std::string &path, bool background)
    {
        const std::vector<std::uint8_t> bytes = encodeHandOff({ path, background });
        ASSERT_TRUE(host->receiveHandOff(handOffTag, bytes.data(), bytes.size()));
    }

    // A call the host sends on the sibling channel; true when the app answered it with
    // success and no value.
    bool fromHost(const std::string &method, const ChannelValue &argument)
    {
        // Stays empty if no answer comes in time, and an empty optional never equals a reply, so
        // the result is then false.
        std::optional<ChannelReply> reply;
        MethodChannel(messenger, hostChannels::tarnelBridge, ChannelSide::host)
            .invokeMethod(method, argument, [&](const ChannelReply &answer) { reply = answer; });
        testing::runUntil([&] { return reply.has_value(); });
        return reply == ChannelReply::success();
    }

    ChannelMessenger messenger{ testing::eventLoopPoster() };
    testing::CountingHostWindow window;
    // Optional so that a test can take the host side away. It is built from the messenger and the
    // window, so it stands after them and is destroyed first.
    std::optional<HostChannels> host{ std::in_place, messenger, window };
    QList<WindowsTarnelBridgeLaunch> launches;

private:
    QMetaObject::Connection m_listening;
};

TEST_F(WindowsTarnelBridgeTest, LaunchesQueuedBeforeReadyArriveInOrderAndLaterOnesAtOnce)
{
    handOff("C:\\requests\\1.json", false);
    handOff("C:\\requests\\2.json", true);
    handOff("C:\\requests\\č.json", false);
    // Without this the list would be empty merely because nothing had been delivered yet.
    testing::deliverQueued();
    EXPECT_TRUE(launches.isEmpty()); // the host keeps them until the app is ready

    const QFuture<void> ready = WindowsTarnelBridge::ready(messenger);
    ASSERT_TRUE(testing::waitFor(ready));
    ASSERT_TRUE(testing::runUntil([&] { return launches.size() == 3; }));
    EXPECT_EQ(launches,
        (QList<WindowsTarnelBridgeLaunch>{ { u"C:\\requests\\1.json"_s, false },
            { u"C:\\requests\\2.json"_s, true }, { u"C:\\requests\\č.json"_s, false } }));

    handOff("C:\\requests\\4.json", true);
    ASSERT_TRUE(testing::runUntil([&] { return launches.size() == 4; }));
    EXPECT_EQ(launches.last(), (WindowsTarnelBridgeLaunch{ u"C:\\requests\\4.json"_s, true }));

    ASSERT_TRUE(testing::waitFor(WindowsTarnelBridge::show(messenger)));
    EXPECT_EQ(window.shown, 1);
}

TEST_F(WindowsTarnelBridgeTest, MalformedCallsAreAnsweredAndAddNothing)
{
    ASSERT_TRUE(testing::waitFor(WindowsTarnelBridge::ready(messenger)));
    // Each case below spoils one thing. The last sends this valid map, so only its method name is
    // wrong.
    const ChannelValue::Map good{ { "path", "/r/1.json" }, { "background", false } };
    struct Case
    {
        const char *name;
        std::string method;
        ChannelValue argument;
    };
    const Case cases[] = {
        { "background as text", "request",
            ChannelValue::Map{ { "path", "/r/1.json" }, { "background", "true" } } },
        { "no path", "request", ChannelValue::Map{ { "background", false } } },
        { "path as a number", "request",
            ChannelValue::Map{ { "path", 7 }, { "background", false } } },
        { "not a map", "request", ChannelValue("/r/1.json") },
        { "another method", "launch", good },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The host gets a plain success even for a call the app drops, not an error.
        EXPECT_TRUE(fromHost(c.method, c.argument));
    }
    EXPECT_TRUE(fromHost("request", good));
    ASSERT_TRUE(testing::runUntil([&] { return !launches.isEmpty(); }));
    // Delivers whatever is still queued, so a launch from one of the malformed calls would show up
    // in the list.
    testing::deliverQueued();
    EXPECT_EQ(launches, (QList<WindowsTarnelBridgeLaunch>{ { u"/r/1.json"_s, false } }));
}

TEST_F(WindowsTarnelBridgeTest, WithoutAHostSideReadyAndShowEndQuietlyAndARefusalFails)
{
    // Leaves the channel with nobody to answer, which both calls have to treat as a quiet end.
    host.reset();
    for (const QFuture<void> &call :
        { WindowsTarnelBridge::ready(messenger), WindowsTarnelBridge::show(messenger) }) {
        ASSERT_TRUE(testing::waitFor(call));
        // Waiting on a finished future rethrows the failure it holds. The copy shares that state
        // and is needed because `call` is const.
        EXPECT_NO_THROW(QFuture<void>(call).waitForFinished());
    }
    // A handler set by hand now answers in the host's place: an error reply, unlike a missing
    // host, has to reach the caller.
    messenger.setHandler(ChannelSide::host, hostChannels::tarnelBridge,
        [](const MethodCall &, const ChannelResponder &respond) {
            respond(ChannelReply::error("window_error", "The window is gone."));
        });
    QFuture<void> refused = WindowsTarnelBridge::show(messenger);
    ASSERT_TRUE(testing::waitFor(refused));
    EXPECT_THROW(refused.waitForFinished(), PlatformCallFailure);
}

} // namespace korvane::windows_tarnel_bridge_test
