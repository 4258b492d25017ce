#pragma once

#include "base/failure.h"

#include <QDebug>
#include <QString>

#include <exception>
#include <functional>
#include <utility>

namespace korvane {

// Where a widget sends the message of a failure it caught at a Qt boundary.
using FailureReporter = std::function<void(const QString &message)>;

// The message of the exception being handled; call it only inside a catch block. A Failure
// gives its own message, a standard exception its what(), anything else a fixed text.
inline QString currentFailureMessage()
{
    try {
        throw;
    } catch (const Failure &failure) {
        return failure.message();
    } catch (const std::exception &exception) {
        return QString::fromUtf8(exception.what());
    } catch (...) {
        return QStringLiteral("Unexpected failure.");
    }
}

// A reporter for widgets with nobody to tell: the failure is logged.
inline void logFailure(const QString &message)
{
    qWarning().noquote() << message;
}

// Hands `message` to `report`. Without a reporter, or when the reporter throws too, the
// message is logged instead: nothing leaves this function.
inline void reportFailure(const FailureReporter &report, const QString &message) noexcept
{
    try {
        if (report) {
            // A copy: the reporter may replace the stored function while it runs.
            const FailureReporter copy = report;
            copy(message);
            return;
        }
    } catch (...) {
        qWarning().noquote() << "Reporting a failure failed:" << currentFailureMessage();
    }
    logFailure(message);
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
        reportFailure(report, currentFailureMessage());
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
        reportFailure(report, currentFailureMessage());
        return fallback;
    }
}

} // namespace korvane
