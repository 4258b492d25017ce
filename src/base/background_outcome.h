#pragma once

#include "base/when_finished.h"

#include <QFuture>
#include <QObject>
#include <QtGlobal>

#include <exception>
#include <optional>
#include <utility>

namespace korvane {

// The result of one background task: its value, or the failure that replaced it, kept with
// its own type so the screen can word it. Tasks never let an exception out; they hand this
// back through QFuture and deliverTo instead.
template <typename T>
class BackgroundOutcome
{
public:
    BackgroundOutcome() = default;

    static BackgroundOutcome success(T value)
    {
        BackgroundOutcome outcome;
        outcome.m_value.emplace(std::move(value));
        return outcome;
    }

    static BackgroundOutcome failure(std::exception_ptr failure)
    {
        Q_ASSERT(failure);
        BackgroundOutcome outcome;
        outcome.m_failure = std::move(failure);
        return outcome;
    }

    // Runs `work` and keeps whatever it returns or throws.
    template <typename Work>
    static BackgroundOutcome capture(Work &&work)
    {
        try {
            return success(std::forward<Work>(work)());
        } catch (...) {
            return failure(std::current_exception());
        }
    }

    bool isSuccess() const { return m_value.has_value(); }
    const std::exception_ptr &failure() const { return m_failure; }

    // The value; rethrows the failure when the task failed.
    const T &value() const
    {
        if (m_failure) {
            std::rethrow_exception(m_failure);
        }
        Q_ASSERT(m_value.has_value());
        return *m_value;
    }

private:
    std::optional<T> m_value;
    std::exception_ptr m_failure;
};

// The future's value or failure as one outcome, so that a failure reaches the UI thread as a
// value through deliverTo; made on `context`'s thread (see when_finished.h). A cancelled future
// without a failure gives the failure "cancelled".
template <typename T>
QFuture<BackgroundOutcome<T>> outcomeOf(QObject *context, QFuture<T> future)
{
    return continueOn(context, std::move(future), [](QFuture<T> done) {
        return BackgroundOutcome<T>::capture([&] { return finishedResult(done); });
    });
}

} // namespace korvane
