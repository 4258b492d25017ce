#pragma once

#include "platform/channel_value.h"

#include <functional>
#include <memory>
#include <string>

namespace korvane {

// The answer to one channel call: a value, a refusal with a code and an English message, or
// "not implemented" (no handler, or a method the handler does not know).
struct ChannelReply
{
    enum class Kind { success, error, notImplemented };

    Kind kind = Kind::notImplemented;
    ChannelValue value;
    std::string code;
    std::string message;

    static ChannelReply success(ChannelValue value = {});
    static ChannelReply error(std::string code, std::string message);
    static ChannelReply notImplemented();

    bool operator==(const ChannelReply &) const = default;
};

struct MethodCall
{
    std::string method;
    ChannelValue argument;
};

// Answers one call, once: later answers are ignored, and a call whose every responder is
// gone without an answer is answered "not implemented".
class ChannelResponder
{
public:
    struct State;
    explicit ChannelResponder(std::shared_ptr<State> state);
    void operator()(const ChannelReply &reply) const;

private:
    std::shared_ptr<State> m_state;
};

enum class ChannelSide { app, host };

// Carries method calls between the app and its host window on named channels, the app's
// stand-in for the toolkit's messenger: each side installs a handler per channel and sends
// calls to the other side. Values cross as bytes of the channel codec, so nothing is shared;
// calls and replies are delivered later, through `post`, in the order they were sent.
// Plain C++, so the host's Windows form carries its channels the same way.
class ChannelMessenger
{
public:
    using Task = std::function<void()>;
    using Poster = std::function<void(Task)>;
    using ReplyCallback = std::function<void(const ChannelReply &reply)>;
    using Handler = std::function<void(const MethodCall &call, const ChannelResponder &respond)>;

    explicit ChannelMessenger(Poster post);
    ~ChannelMessenger();
    ChannelMessenger(const ChannelMessenger &) = delete;
    ChannelMessenger &operator=(const ChannelMessenger &) = delete;

    // The handler of `side` for `channel`; an empty one removes it.
    void setHandler(ChannelSide side, const std::string &channel, Handler handler);
    bool hasHandler(ChannelSide side, const std::string &channel) const;
    // Sends `call` from `from` to the other side's handler of `channel`; `onReply` (when given)
    // gets its answer.
    void send(ChannelSide from, const std::string &channel, const MethodCall &call,
        ReplyCallback onReply = {});

    // The process's messenger, delivering on the Qt event loop of the application.
    static ChannelMessenger &process();

private:
    friend struct ChannelResponder::State;
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

// One named channel seen from one side.
class MethodChannel
{
public:
    MethodChannel(ChannelMessenger &messenger, std::string name, ChannelSide side);

    const std::string &name() const { return m_name; }
    void invokeMethod(const std::string &method, const ChannelValue &argument = {},
        ChannelMessenger::ReplyCallback onReply = {}) const;
    void setMethodCallHandler(ChannelMessenger::Handler handler) const;

private:
    ChannelMessenger &m_messenger;
    std::string m_name;
    ChannelSide m_side;
};

} // namespace korvane
