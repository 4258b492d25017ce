#pragma once

#include "base/service_failures.h"
#include "base/when_finished.h"
#include "bridge/service/viewer_tarnel_bridge_service.h"
#include "model/background_work_p.h"

#include <QFuture>
#include <QPromise>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

namespace korvane {

// The steps of one action on a link, as the retarget and the read-only open chain them on the
// UI thread: each step runs once the future before it has a result, what a step or a future
// raises ends the action, and the action's future ends only after its release (the packages it
// holds) has run, on success and on failure alike.
class ViewerTarnelActionFlow : public std::enable_shared_from_this<ViewerTarnelActionFlow>
{
public:
    using Release = std::function<QFuture<void>()>;

    explicit ViewerTarnelActionFlow(ViewerTarnelBridgeService &service)
        : m_service(&service)
    {
        m_promise.start();
    }

    ViewerTarnelBridgeService &service() const { return *m_service; }
    QFuture<void> future() { return m_promise.future(); }

    // What must be released before the action's future ends; replaces an earlier one.
    void setRelease(Release release) { m_release = std::move(release); }

    // Runs `next` with what `future` gives (nothing for a void future); a failure of either
    // ends the action.
    template <typename T, typename Next>
    void then(QFuture<T> future, Next next)
    {
        auto self = shared_from_this();
        whenSucceeded(
            m_service, std::move(future),
            [self, next = std::move(next)](auto &&...value) mutable {
                (void)self; // the flow lives while a step waits
                next(std::forward<decltype(value)>(value)...);
            },
            [self](std::exception_ptr failure) { self->fail(failure); });
    }

    // Runs `step` now, ending the action with what it raises.
    template <typename Step>
    void run(Step step)
    {
        try {
            step();
        } catch (...) {
            fail(std::current_exception());
        }
    }

    void finish() { end({}); }
    void fail(std::exception_ptr failure) { end(std::move(failure)); }

    // A failing future of the unavailable operation, for an empty port.
    template <typename T>
    static QFuture<T> unavailable()
    {
        return QtFuture::makeExceptionalFuture<T>(std::make_exception_ptr(
            StateFailure(QStringLiteral("This operation of the link is not available."))));
    }

private:
    void end(std::exception_ptr failure)
    {
        if (m_ended) {
            return;
        }
        m_ended = true;
        QFuture<void> released = QtFuture::makeReadyFuture();
        if (Release release = std::exchange(m_release, {})) {
            try {
                released = release();
            } catch (...) {
            }
        }
        auto self = shared_from_this();
        whenFinished(m_service, released, [self, failure](QFuture<void>) {
            if (failure) {
                self->m_promise.setException(failure);
            }
            self->m_promise.finish();
        });
    }

    ViewerTarnelBridgeService *m_service;
    QPromise<void> m_promise;
    Release m_release;
    bool m_ended = false;
};

} // namespace korvane
