#pragma once

#include "base/failure.h"

#include <QDebug>
#include <QString>

#include <exception>
#include <functional>
#include <utility>

namespace korvane {

// Where a widget sends a failure it caught at a Qt boundary. The failure itself travels, so
// that whoever shows it words it by its type (the shell's failure texts).
using FailureReporter = std::function<void(std::exception_ptr failure)>;

// The message of a failure, for logs and tests: a Failure gives its own message, a standard
// exception its what(), anything else a fixed text.
inline QString failureMessage(const std::exception_ptr &failure)
{
    try {
        if (failure) {
            std::rethrow_exception(failure);
        }
        return QStringLiteral("Unexpected failure.");
    } catch (const Failure &failure) {
        return failure.message();
    } catch (const std::exception &exception) {
        return QString::fromUtf8(exception.what());
    } catch (...) {
        return QStringLiteral("Unexpected failure.");
    }
}

// A reporter for widgets with nobody to tell: the failure is logged.
inline void logFailure(std::exception_ptr failure)
{
    qWarning().noquote() << failureMessage(failure);
}

// Hands `failure` to `report`. Without a reporter, or when the reporter throws too, the
// failure is logged instead: nothing leaves this function.
inline void reportFailure(const FailureReporter &report, std::exception_ptr failure) noexcept
{
    try {
        if (report) {
            // A copy: the reporter may replace the stored function while it runs.
            const FailureReporter copy = report;
            copy(failure);
            return;
        }
    } catch (...) {
        qWarning().noquote() << "Reporting a failure failed:"
                             << failureMessage(std::current_exception());
    }
    try {
        logFailure(failure);
    } catch (...) {
    }
}

// Runs `work` at a Qt boundary (an event handler, a slot, a timer or a connected lambda),
// which an exception must never cross: Qt's event loop cannot unwind. A failure is reported
// and the call returns false; it returns true when `work` finished.
template <typename Work>
bool guardedCall(const FailureReporter &report, Work &&work) noexcept
{
    try {
        std::forward<Work>(work)();
        return true;
    } catch (...) {
        reportFailure(report, std::current_exception());
        return false;
    }
}

// As above, for work with a result: `fallback` stands in for it after a failure.
template <typename Result, typename Work>
Result guardedCall(const FailureReporter &report, Result fallback, Work &&work) noexcept
{
    try {
        return std::forward<Work>(work)();
    } catch (...) {
        reportFailure(report, std::current_exception());
        return fallback;
    }
}

// Calls a copy of the stored callback `action` (which must not be empty) with copies of
// `arguments`. What a widget calls may give that widget new inputs or delete it, which destroys
// the stored function, what its captures hold (a card's project) and the widget's own data it
// was handed, while the call still runs: the copies live until the call returns.
template <typename Result, typename... Parameters, typename... Arguments>
Result callCopy(const std::function<Result(Parameters...)> &action, Arguments... arguments)
{
    const std::function<Result(Parameters...)> copy = action;
    return copy(arguments...);
}

// callCopy at a Qt boundary, as guardedCall: an empty action runs nothing; returns false after
// a failure, which is reported.
template <typename Signature, typename... Arguments>
bool guardedCallCopy(const FailureReporter &report, const std::function<Signature> &action,
    Arguments... arguments) noexcept
{
    return guardedCall(report, [&] {
        if (action) {
            callCopy(action, std::move(arguments)...);
        }
    });
}

} // namespace korvane
