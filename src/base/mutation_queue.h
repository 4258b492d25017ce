#pragma once

#include <QFuture>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <type_traits>

namespace korvane {

// The write chain of a local store: each mutation runs off the calling thread once the one
// queued before it has ended, hands its own result or failure to its own caller, and the chain
// goes on either way, so one failed write never blocks the next. The store owning it waits for
// the queued work when it goes, so work may read the store's fixed members.
class MutationQueue
{
public:
    MutationQueue()
        : m_tail(QtFuture::makeReadyFuture())
    {
    }
    ~MutationQueue() { m_tail.waitForFinished(); }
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
        // A future holds one continuation: the chain keeps its own, the caller gets another.
        m_tail = m_tail.then(QtFuture::Launch::Async, [promise, work = std::move(work)]() mutable {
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

    // Ends when everything queued so far has ended.
    QFuture<void> idle() const { return m_tail; }
    void waitForIdle() { m_tail.waitForFinished(); }

private:
    QFuture<void> m_tail;
};

} // namespace korvane
