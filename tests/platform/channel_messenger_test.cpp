/*
 * Checks request and reply traffic between the two sides of a named channel, app and host. The
 * messenger runs nothing itself but hands its tasks to a function given at construction; the
 * fixture queues them, so a test can look at the state between sending and delivery. A call goes
 * to the handler of the opposite side, and its reply reaches the sender only once the queue has
 * been run.
 */
#include "platform/channel_messenger.h"

#include <gtest/gtest.h>

#include <deque>

namespace korvane {
namespace {

// A messenger whose posted tasks run when the test says so.
class ChannelMessengerTest : public ::testing::Test
{
protected:
    // Takes each task off the queue before running it and goes on until the queue is empty, so
    // tasks posted by a running task, such as a reply, are also run in this call.
    void runAll()
    {
        while (!tasks.empty()) {
            ChannelMessenger::Task task = std::move(tasks.front());
            tasks.pop_front();
            task();
        }
    }

    // Declared before the messenger, whose posting function uses it, so it is built first and
    // destroyed last.
    std::deque<ChannelMessenger::Task> tasks;
    ChannelMessenger messenger{ [this](ChannelMessenger::Task task) {
        tasks.push_back(std::move(task));
    } };
};

TEST_F(ChannelMessengerTest, CallsReachTheOtherSideLaterAndInOrder)
{
    std::vector<std::string> received;
    messenger.setHandler(
        ChannelSide::host, "c", [&](const MethodCall &call, const ChannelResponder &respond) {
            received.push_back(call.method + ":" + call.argument.toString());
            // The reply is the number of calls received so far, so the replies 1, 2, 3 show the
            // order of handling as well as the pairing.
            respond(ChannelReply::success(ChannelValue(int(received.size()))));
        });
    std::vector<int> replies;
    const MethodChannel app(messenger, "c", ChannelSide::app);
    for (const char *method : { "a", "b", "c" }) {
        app.invokeMethod(method, ChannelValue(method),
            [&](const ChannelReply &reply) { replies.push_back(reply.value.toInt32()); });
    }
    // Nothing may be delivered from inside invokeMethod, even though a handler is already set.
    EXPECT_TRUE(received.empty());
    runAll();
    EXPECT_EQ(received, (std::vector<std::string>{ "a:a", "b:b", "c:c" }));
    EXPECT_EQ(replies, (std::vector<int>{ 1, 2, 3 }));
}

TEST_F(ChannelMessengerTest, EachCallIsAnsweredOnce)
{
    struct Case
    {
        const char *name;
        ChannelMessenger::Handler handler; // none: no handler on the channel
        ChannelReply expected;
    };
    const Case cases[] = {
        { "no handler", {}, ChannelReply::notImplemented() },
        { "two answers",
            [](const MethodCall &, const ChannelResponder &respond) {
                respond(ChannelReply::error("invalid_argument", "first"));
                respond(ChannelReply::success());
            },
            ChannelReply::error("invalid_argument", "first") },
        { "no answer", [](const MethodCall &, const ChannelResponder &) {},
            ChannelReply::notImplemented() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the handler of the previous case. An empty one leaves the channel without a
        // handler.
        messenger.setHandler(ChannelSide::app, "c", c.handler);
        std::vector<ChannelReply> replies;
        messenger.send(ChannelSide::host, "c", { "m", {} },
            [&](const ChannelReply &reply) { replies.push_back(reply); });
        runAll();
        // One reply in every case: the first of two answers wins, and a handler that never answers
        // still gives the caller notImplemented.
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies.front(), c.expected);
    }
}

TEST_F(ChannelMessengerTest, ValuesAreCopiedAndSidesKeptApart)
{
    std::optional<ChannelValue> seen;
    messenger.setHandler(ChannelSide::app, "c",
        [&](const MethodCall &call, const ChannelResponder &) { seen = call.argument; });
    ChannelValue::Bytes bytes{ 1, 2, 3 };
    messenger.send(ChannelSide::host, "c", { "m", ChannelValue(bytes) });
    // The message is sent but not yet delivered, so the receiver can see 1, 2, 3 only if the value
    // was fixed at sending.
    bytes[0] = 9;
    // The app's own handler never takes the app's calls.
    std::optional<ChannelReply> own;
    messenger.send(
        ChannelSide::app, "c", { "m", {} }, [&](const ChannelReply &reply) { own = reply; });
    runAll();
    ASSERT_TRUE(seen.has_value());
    // The app's own call is delivered second. Had it reached this handler, seen would hold its
    // empty argument instead of the bytes.
    EXPECT_EQ(seen->toBytes(), (ChannelValue::Bytes{ 1, 2, 3 }));
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->kind, ChannelReply::Kind::notImplemented);
}

} // namespace
} // namespace korvane
