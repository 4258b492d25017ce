#pragma once

#include "base/background_work.h"

#include <QFuture>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>

namespace korvane {

// The write chain of a local store: each mutation runs off the calling thread once the one
// queued before it has ended, hands its own result or failure to its own caller, and the chain
// goes on either way, so one failed write never blocks the next. The store owning it waits for
// the queued work when it goes, so work may read the store's fixed members.
//
// One worker at a time empties a guarded queue, rather than each mutation being chained on
// the future of the one before: a continuation added to a future that is finishing on another
// thread can run twice in Qt 6.4.
//
// A queue whose work holds everything it touches (no member of the owner) may be made with
// `leaveWorkRunning`: it then goes without waiting, and the work queued goes on to its end. Its
// owner may then go anywhere, even on the queue's own worker, where waiting would never end.
class MutationQueue
{
public:
    enum class OnDestruction { waitForWork, leaveWorkRunning };

    explicit MutationQueue(OnDestruction onDestruction = OnDestruction::waitForWork)
        : m_onDestruction(onDestruction)
    {
    }
    ~MutationQueue()
    {
        if (m_onDestruction == OnDestruction::waitForWork) {
            waitForIdle();
        }
    }
    Q_DISABLE_COPY_MOVE(MutationQueue)

    // Queues `work`; the future gives its result, or fails with what it threw.
    template <typename Work>
    QFuture<std::invoke_result_t<Work>> enqueue(Work work)
    {
        using Result = std::invoke_result_t<Work>;
        auto promise = std::make_shared<QPromise<Result>>();
        // Started now, so that waiting on the result waits for the work.
        promise->start();
        QFuture<Result> result = promise->future();
        push([promise, work = std::move(work)]() mutable {
            try {
                if constexpr (std::is_void_v<Result>) {
                    work();
                } else {
                    promise->addResult(work());
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return result;
    }

    // Returns when everything queued so far has ended.
    void waitForIdle()
    {
        std::unique_lock lock(m_state->mutex);
        m_state->idle.wait(lock, [this] { return !m_state->working; });
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable idle;
        std::deque<std::function<void()>> jobs;
        bool working = false;
    };

    void push(std::function<void()> job)
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->jobs.push_back(std::move(job));
        if (!m_state->working) {
            m_state->working = true;
            (void)QtConcurrent::run(backgroundPool(), [state = m_state] { drain(*state); });
        }
    }

    static void drain(State &state)
    {
        for (;;) {
            std::function<void()> job;
            {
                const std::lock_guard lock(state.mutex);
                if (state.jobs.empty()) {
                    state.working = false;
                    state.idle.notify_all();
                    return;
                }
                job = std::move(state.jobs.front());
                state.jobs.pop_front();
            }
            job(); // never throws: each job reports to its own promise
        }
    }

    OnDestruction m_onDestruction;
    // Shared with the worker, which goes on with it after a queue that leaves its work running.
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace korvane
