// The owner's realtime sync hints on fakes: the join time-out, statuses and broadcasts as
// hints, the owner checks at listening and at delivery, cancelling, a lost link and the
// heartbeat.
#include "cloud_library_fixture.h"
#include "fake_realtime.h"

#include "cloud/realtime/viewer_cloud_sync_hint_stream.h"
#include "cloud/viewer_cloud_service.h"

#include <gtest/gtest.h>

namespace korvane::viewer_cloud_sync_hints_test {
namespace {

using namespace korvane::testing;
using namespace std::chrono_literals;

// The part after the prefix is the owner's id, so a message about another owner differs only in
// its channel name.
const std::string kOwnChannel = "korvane-sync:" + kOwnerId.toStdString();

ViewerCloudSyncHint hintOf(bool connected, bool changed)
{
    return ViewerCloudSyncHint{ kOwnerId, connected, changed };
}

// The channel can be replaced, so a test can send a status for a channel that the stream never
// joined.
Json statusMessage(const char *status, const std::string &channel = kOwnChannel)
{
    return Json{ { "type", "status" }, { "channel", channel }, { "status", status } };
}

Json broadcastMessage(const char *event)
{
    return Json{ { "type", "broadcast" }, { "channel", kOwnChannel }, { "event", event },
        { "payload", Json{ { "ignored", true } } } };
}

// The reply repeats the ref of the message it answers, which ties it to that one message, so
// `sent` has to be a message that the client really sent.
Json replyTo(const Json &sent)
{
    return Json{ { "type", "reply" }, { "ref", sent["ref"] }, { "status", "ok" } };
}

struct SyncHintsFixture : CloudLibraryFixture
{
    // Shared with the client, so a test moves the client's clock by hand through `advance` and no
    // real time has to pass.
    std::shared_ptr<FakeRealtimeTimers> timers = std::make_shared<FakeRealtimeTimers>();
    FakeRealtimeService service;
    // Not owned: it points into the client that the transport takes over in the constructor, and
    // may be used only while that client lives.
    BackendRealtimeClient *realtime = nullptr;
    std::unique_ptr<ViewerCloudSyncHintStream> stream;
    QList<ViewerCloudSyncHint> hints;
    bool ended = false;

    SyncHintsFixture()
    {
        auto client = std::make_unique<BackendRealtimeClient>(
            transport->client().auth(), service.factory(), timers);
        // The pointer has to be taken before the move below, which leaves `client` empty.
        realtime = client.get();
        transport->client().setRealtime(std::move(client));
        signIn();
    }

    // The transport belongs to the base fixture and would outlive the fake service its sockets
    // report to: it is closed while the service still stands.
    ~SyncHintsFixture()
    {
        // The stream goes first, because its callbacks write to members of this fixture. The
        // transport is empty when a test has moved it into a ViewerCloudService, hence the check.
        stream.reset();
        if (transport) {
            transport->dispose();
        }
    }

    void watch()
    {
        stream = transport->watchSyncChanges(kOwnerId);
        // The callbacks capture the fixture itself. Hints are kept in the order they arrive, so
        // the tests can compare the whole sequence.
        stream->listen([this](const ViewerCloudSyncHint &hint) { hints.append(hint); },
            [this] { ended = true; });
    }
};

TEST(ViewerCloudSyncHints, AJoinWithoutStatusWithinTenSecondsReportsNoLink)
{
    struct Case
    {
        const char *name;
        bool linkOpens;
        // Counted from the start of the watch. Without a value no status is sent, and `status` is
        // then null and never read.
        std::optional<std::chrono::milliseconds> statusAfter;
        const char *status;
        QList<ViewerCloudSyncHint> expected;
    };
    const Case cases[] = {
        { "subscribed in time", true, 9'999ms, "subscribed", { hintOf(true, false) } },
        { "no status", true, std::nullopt, nullptr, { hintOf(false, false) } },
        { "the link never opens", false, std::nullopt, nullptr, { hintOf(false, false) } },
        { "refused", true, 10ms, "channel_error", { hintOf(false, false) } },
        { "subscribed late", true, 12'000ms, "subscribed",
            { hintOf(false, false), hintOf(true, false) } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SyncHintsFixture fixture;
        // Set before the watch starts, since a link that does not open must not carry a join: the
        // check below expects none in that case.
        fixture.service.openAtOnce = c.linkOpens;
        fixture.watch();
        ASSERT_EQ(fixture.service.sentOfType("join").size(), c.linkOpens ? 1 : 0);
        fixture.timers->advance(9'999ms);
        // Statuses due by 9'999 ms are all delivered here, so the refusal at 10 ms also arrives
        // one millisecond before the limit. In the other cases nothing may have been reported yet.
        if (c.statusAfter && *c.statusAfter <= 9'999ms) {
            fixture.service.deliver(statusMessage(c.status));
        } else {
            EXPECT_TRUE(fixture.hints.isEmpty());
        }
        // This step completes the ten seconds. For the late case 12'000 - 10'000 = 2'000 ms more
        // pass before the status, whose hint then follows the one for the time-out: a join that
        // timed out can still succeed.
        fixture.timers->advance(1ms);
        if (c.statusAfter && *c.statusAfter > 10'000ms) {
            fixture.timers->advance(*c.statusAfter - 10'000ms);
            fixture.service.deliver(statusMessage(c.status));
        }
        // Twenty more seconds show that the time-out is reported once, and not at all when a
        // status came in time.
        fixture.timers->advance(20s);
        EXPECT_EQ(fixture.hints, c.expected);
        EXPECT_FALSE(fixture.ended);
    }
}

TEST(ViewerCloudSyncHints, StatusesAndChangedBroadcastsBecomeHints)
{
    SyncHintsFixture fixture;
    fixture.watch();
    const Json join = fixture.service.sentOfType("join").value(0);
    EXPECT_EQ(join["channel"], kOwnChannel);
    EXPECT_EQ(join["accessToken"], "t1");
    // The reply to the join gives no hint by itself; the link counts as connected only with the
    // status that follows.
    fixture.service.deliver(replyTo(join));
    fixture.service.deliver(statusMessage("subscribed"));
    fixture.service.deliver(broadcastMessage("changed"));
    // From here to the plain string nothing may become a hint: an event of another name, another
    // owner's channel, a broadcast without an event, and a message that is no object.
    fixture.service.deliver(broadcastMessage("renamed"));
    fixture.service.deliver(
        statusMessage("subscribed", "korvane-sync:" + kOtherOwnerId.toStdString()));
    fixture.service.deliver(Json{ { "type", "broadcast" }, { "channel", kOwnChannel } });
    fixture.service.current()->deliver(Json("not a message"));
    fixture.service.deliver(statusMessage("closed"));
    // Of the eight messages three count: subscribed gives (true, false), changed gives (true,
    // true) and closed gives (false, false).
    EXPECT_EQ(
        fixture.hints, (QList{ hintOf(true, false), hintOf(true, true), hintOf(false, false) }));
}

TEST(ViewerCloudSyncHints, StreamsForNobodyOrAnotherAccountEndAtOnce)
{
    {
        SCOPED_TRACE("listened to after the account changed");
        SyncHintsFixture fixture;
        auto stream = fixture.transport->watchSyncChanges(kOwnerId);
        // The account changes between making the stream and listening to it, so a check made only
        // in `watchSyncChanges` would miss it.
        fixture.signIn(u"bojan@example.com"_qs);
        bool ended = false;
        stream->listen([](const ViewerCloudSyncHint &) { ADD_FAILURE() << "a hint arrived"; },
            [&ended] { ended = true; });
        EXPECT_TRUE(ended);
        EXPECT_EQ(fixture.realtime->channelCount(), 0);
        EXPECT_TRUE(fixture.service.sockets.empty());
    }
    {
        SCOPED_TRACE("signed out");
        SyncHintsFixture fixture;
        fixture.signOut();
        // The service takes the transport, and the fixture's destructor then finds none to
        // dispose. `realtime` stays usable until the service is disposed.
        ViewerCloudService cloud(std::move(fixture.transport), [] { return QString(); });
        bool ended = false;
        cloud.watchOwnerChanges()->listen(
            [](const ViewerCloudSyncHint &) { ADD_FAILURE() << "a hint arrived"; },
            [&ended] { ended = true; });
        EXPECT_TRUE(ended);
        EXPECT_EQ(fixture.realtime->channelCount(), 0);
        cloud.dispose();
        bool endedAfterDisposal = false;
        // A disposed service still hands out a stream that ends at once. The hint callback may be
        // empty here because no hint is ever reported.
        cloud.watchOwnerChanges()->listen({}, [&endedAfterDisposal] { endedAfterDisposal = true; });
        EXPECT_TRUE(endedAfterDisposal);
    }
}

TEST(ViewerCloudSyncHints, NoHintArrivesAfterSignOut)
{
    SyncHintsFixture fixture;
    fixture.watch();
    fixture.service.deliver(statusMessage("subscribed"));
    fixture.signOut();
    // The service is told that the old token is gone; what it still sends is dropped.
    EXPECT_EQ(fixture.service.sentOfType("token").value(0)["accessToken"], "");
    fixture.service.deliver(broadcastMessage("changed"));
    fixture.service.deliver(statusMessage("channel_error"));
    // Only the hint from before the sign-out remains. The stream is silent but has not ended, so
    // `ended` does not tell a listener about a sign-out.
    EXPECT_EQ(fixture.hints, QList{ hintOf(true, false) });
    EXPECT_FALSE(fixture.ended);
}

TEST(ViewerCloudSyncHints, CancellingLeavesTheChannelEvenBeforeItsStatus)
{
    SyncHintsFixture fixture;
    fixture.watch();
    QFuture<void> cancelled = fixture.stream->cancel();
    // The end is reported and the channel forgotten within the call to `cancel`; only the returned
    // future waits for the reply to the leave message.
    EXPECT_TRUE(fixture.ended);
    EXPECT_EQ(fixture.realtime->channelCount(), 0);
    const Json leave = fixture.service.sentOfType("leave").value(0);
    EXPECT_EQ(leave["channel"], kOwnChannel);
    EXPECT_FALSE(cancelled.isFinished()) << "the removal waits for the service";
    fixture.service.deliver(replyTo(leave));
    EXPECT_TRUE(cancelled.isFinished());
    // Both outcomes are accepted, no current socket or one that is closed.
    EXPECT_FALSE(fixture.service.current() && fixture.service.current()->isOpen())
        << "the link closes with its last channel";
    // A status that was already on its way when the channel was left must not reach the listener.
    fixture.service.deliver(statusMessage("subscribed"));
    EXPECT_TRUE(fixture.hints.isEmpty());
}

TEST(ViewerCloudSyncHints, ALostLinkReportsAndJoinsAgain)
{
    SyncHintsFixture fixture;
    fixture.watch();
    fixture.service.deliver(statusMessage("subscribed"));
    fixture.service.dropLink();
    EXPECT_EQ(fixture.hints, (QList{ hintOf(true, false), hintOf(false, false) }));
    fixture.service.openAtOnce = true;
    // Advancing by the first delay alone is enough for the retry. The two joins are the original
    // one and the one sent over the new link.
    fixture.timers->advance(BackendRealtimeClient::kReconnectDelays[0]);
    ASSERT_EQ(fixture.service.sentOfType("join").size(), 2);
    fixture.service.deliver(statusMessage("subscribed"));
    EXPECT_EQ(fixture.hints.value(2), hintOf(true, false));

    // An unanswered heartbeat for a whole interval ends the link too.
    fixture.timers->advance(BackendRealtimeClient::kHeartbeatInterval);
    const Json heartbeat = fixture.service.sentOfType("heartbeat").value(0);
    ASSERT_FALSE(heartbeat.is_null());
    fixture.service.deliver(replyTo(heartbeat));
    // Three intervals are played: the first sends a heartbeat, which is answered; the second finds
    // that answer and sends another; the third finds the second one unanswered and reports the
    // lost link as the fourth hint.
    fixture.timers->advance(BackendRealtimeClient::kHeartbeatInterval);
    EXPECT_EQ(fixture.hints.size(), 3) << "an answered heartbeat keeps the link";
    fixture.timers->advance(BackendRealtimeClient::kHeartbeatInterval);
    EXPECT_EQ(fixture.hints.value(3), hintOf(false, false));
}

} // namespace
} // namespace korvane::viewer_cloud_sync_hints_test
