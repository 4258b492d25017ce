/*
 * Delivers method calls and their replies as encoded bytes, each delivery a task handed to the
 * poster. The task that send posts looks up the other side's handler when it runs, decodes the
 * argument and calls the handler with a responder; the answer is encoded and posted in turn to
 * reach the reply callback. Queued calls and responders hold the handler table weakly, so once the
 * messenger is gone they find nothing and the reply callback is not called.
 */
#include "platform/channel_messenger.h"

#include <map>
#include <utility>

namespace korvane {

namespace {

ChannelSide otherSide(ChannelSide side)
{
    return side == ChannelSide::app ? ChannelSide::host : ChannelSide::app;
}

// A reply crosses as bytes too: its kind, code and message travel in a map beside the value.
std::string encodeReply(const ChannelReply &reply)
{
    return encodeChannelValue(ChannelValue::Map{
        { "kind", ChannelValue(int(reply.kind)) },
        { "value", reply.value },
        { "code", ChannelValue(reply.code) },
        { "message", ChannelValue(reply.message) },
    });
}

ChannelReply decodeReply(const std::string &bytes)
{
    const std::optional<ChannelValue> decoded = decodeChannelValue(bytes);
    ChannelReply reply;
    reply.kind = ChannelReply::Kind(decoded->find("kind")->toInt32());
    reply.value = *decoded->find("value");
    reply.code = decoded->find("code")->toString();
    reply.message = decoded->find("message")->toString();
    return reply;
}

} // namespace

struct ChannelMessenger::Shared
{
    Poster post;
    // Keyed by the receiving side as well as the channel, so both sides can handle the same
    // channel name.
    std::map<std::pair<ChannelSide, std::string>, Handler> handlers;
};

// One per call, shared by all copies of its responder, so the answered flag holds across them.
struct ChannelResponder::State
{
    std::weak_ptr<ChannelMessenger::Shared> shared;
    ChannelMessenger::ReplyCallback onReply;
    bool answered = false;

    void answer(const ChannelReply &reply)
    {
        if (answered) {
            return;
        }
        // Set before anything is posted, so a poster that runs its task at once cannot let a
        // second answer in from the reply callback.
        answered = true;
        const std::shared_ptr<ChannelMessenger::Shared> messenger = shared.lock();
        if (!messenger || !onReply) {
            return;
        }
        // The task carries its own copies of the bytes and the callback, never a pointer to this
        // state: when the destructor answers, the state is gone by the time a queued task runs.
        messenger->post(
            [bytes = encodeReply(reply), onReply = onReply] { onReply(decodeReply(bytes)); });
    }

    // Runs when the last responder copy goes; after a real answer the flag turns this into a
    // no-op.
    ~State() { answer(ChannelReply::notImplemented()); }
};

ChannelReply ChannelReply::success(ChannelValue value)
{
    return { Kind::success, std::move(value), {}, {} };
}

ChannelReply ChannelReply::error(std::string code, std::string message)
{
    return { Kind::error, {}, std::move(code), std::move(message) };
}

ChannelReply ChannelReply::notImplemented()
{
    return { Kind::notImplemented, {}, {}, {} };
}

ChannelResponder::ChannelResponder(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

void ChannelResponder::operator()(const ChannelReply &reply) const
{
    m_state->answer(reply);
}

ChannelMessenger::ChannelMessenger(Poster post)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->post = std::move(post);
}

ChannelMessenger::~ChannelMessenger() = default;

// Calls already queued are affected too, since the handler is looked up on delivery and not when
// the call is sent.
void ChannelMessenger::setHandler(ChannelSide side, const std::string &channel, Handler handler)
{
    if (handler) {
        m_shared->handlers[{ side, channel }] = std::move(handler);
    } else {
        m_shared->handlers.erase({ side, channel });
    }
}

bool ChannelMessenger::hasHandler(ChannelSide side, const std::string &channel) const
{
    return m_shared->handlers.count({ side, channel }) > 0;
}

void ChannelMessenger::send(
    ChannelSide from, const std::string &channel, const MethodCall &call, ReplyCallback onReply)
{
    auto state = std::make_shared<ChannelResponder::State>();
    state->shared = m_shared;
    state->onReply = std::move(onReply);
    std::weak_ptr<Shared> weak = m_shared;
    // The argument is encoded here, before posting, so later changes by the sender do not reach
    // the handler.
    m_shared->post([weak, key = std::make_pair(otherSide(from), channel), method = call.method,
                       bytes = encodeChannelValue(call.argument), state]() mutable {
        const std::shared_ptr<Shared> shared = weak.lock();
        if (!shared || !shared->handlers.count(key)) {
            state->answer(ChannelReply::notImplemented());
            return;
        }
        // A copy: the handler may replace itself while it runs.
        const Handler handler = shared->handlers.at(key);
        // Moving the state out leaves this task without a reference. A handler that keeps no copy
        // of the responder and gives no answer thus triggers the "not implemented" reply as soon
        // as it returns.
        const ChannelResponder respond(std::move(state));
        handler(MethodCall{ method, *decodeChannelValue(bytes) }, respond);
    });
}

MethodChannel::MethodChannel(ChannelMessenger &messenger, std::string name, ChannelSide side)
    : m_messenger(messenger)
    , m_name(std::move(name))
    , m_side(side)
{
}

void MethodChannel::invokeMethod(const std::string &method, const ChannelValue &argument,
    ChannelMessenger::ReplyCallback onReply) const
{
    m_messenger.send(m_side, m_name, { method, argument }, std::move(onReply));
}

void MethodChannel::setMethodCallHandler(ChannelMessenger::Handler handler) const
{
    m_messenger.setHandler(m_side, m_name, std::move(handler));
}

} // namespace korvane
