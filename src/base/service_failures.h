#pragma once

#include "base/failure.h"

#include <optional>

namespace korvane {

// Failures of general kinds that any layer may raise: misuse of an object or an argument, a
// network or platform call that failed, a wait that ran out of time. Each is its own type so
// that boundaries can tell them apart and word them for the user.

// An operation that the object's present state does not allow (a closed session, a finished
// transfer).
class StateFailure : public Failure
{
public:
    using Failure::Failure;
};

enum class ArgumentFailureKind {
    invalidValue, // the value itself is refused
    indexOutOfRange, // an index past the end of a sequence
    valueOutOfRange, // a number outside its allowed range
};

// An argument the callee refuses. The message value is optional, as some checks only say
// that an argument is wrong; what() then gives a fixed English text.
class ArgumentFailure : public KindedFailure<ArgumentFailureKind>
{
public:
    explicit ArgumentFailure(ArgumentFailureKind kind = ArgumentFailureKind::invalidValue,
        std::optional<QString> messageValue = std::nullopt)
        : KindedFailure(kind, messageValue.value_or(QStringLiteral("Invalid argument.")))
        , m_messageValue(std::move(messageValue))
    {
    }

    const std::optional<QString> &messageValue() const noexcept { return m_messageValue; }

private:
    std::optional<QString> m_messageValue;
};

enum class NetworkFailureKind {
    connection, // a socket could not connect or broke, also when the HTTP client reports it
    httpProtocol, // a malformed reply or a failed redirect
    tlsHandshake, // the secure connection could not be set up
};

// A request that did not reach the server or got no usable reply.
class NetworkFailure : public KindedFailure<NetworkFailureKind>
{
public:
    using KindedFailure::KindedFailure;
};

// An awaited operation that did not finish in its time.
class TimeoutFailure : public Failure
{
public:
    explicit TimeoutFailure(QString message = QStringLiteral("The operation timed out."))
        : Failure(std::move(message))
    {
    }
};

// A call into the operating system's own services (a shell or Windows API call) that
// reported a failure.
class PlatformCallFailure : public Failure
{
public:
    using Failure::Failure;
};

} // namespace korvane
