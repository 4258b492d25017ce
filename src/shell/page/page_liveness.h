#pragma once

#include "base/async.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace korvane {

class PageGuard;

// The tickets of the page's asynchronous work that more than one controller moves: a change of
// account, a team refresh and a cloud library refresh each drop the results of work begun
// before them. Controllers keep their own tickets for work only they start.
struct PageTickets
{
    GenerationTicket account; // sign-in changes, team refreshes and the page's end
    GenerationTicket teamRefresh;
    GenerationTicket cloudRefresh;
};

// Whether the page is alive, and the work that waits for its next frame. The page is mounted
// from its start to the end of its teardown; `isDisposing` is set part way through the
// teardown, and from then on no continuation changes anything.
//
// An asynchronous step of any controller takes a guard before its first wait and asks it after
// every wait; the guard stands while the page lives, is mounted and not disposing, and none of
// the step's tickets has moved.
class PageLiveness : public QObject
{
public:
    explicit PageLiveness(QObject *parent = nullptr);

    bool isMounted() const { return m_mounted; }
    bool isDisposing() const { return m_disposing; }
    // Mounted and not disposing: what every continuation asks.
    bool isActive() const { return m_mounted && !m_disposing; }
    void mount() { m_mounted = true; }
    void beginDisposing();
    // The end of the teardown; actions still waiting for a frame are dropped.
    void unmount();

    PageTickets &tickets() { return m_tickets; }

    // A guard over the given tickets as they stand now.
    PageGuard guard(std::initializer_list<const GenerationTicket *> tickets = {});

    // Runs `action` once after the next frame, if the page is then still active.
    void afterFrame(std::function<void()> action);
    bool hasFrameActions() const { return !m_frameActions.empty(); }
    // Called when a frame has been drawn: runs the actions registered before this call;
    // actions they register wait for the following frame.
    void runFrameActions();
    // Asked whenever an action is registered, so that a frame comes.
    void setFrameRequester(std::function<void()> requester)
    {
        m_frameRequester = std::move(requester);
    }

private:
    bool m_mounted = false;
    bool m_disposing = false;
    PageTickets m_tickets;
    std::vector<std::function<void()>> m_frameActions;
    std::function<void()> m_frameRequester;
};

// What an asynchronous step holds across its waits; copyable into continuations, and safe to
// ask after the page has gone.
class PageGuard
{
public:
    PageGuard() = default;

    bool isCurrent() const;
    // The object continuations are delivered through (none once the page has gone).
    QObject *context() const { return m_liveness; }

private:
    friend class PageLiveness;

    QPointer<PageLiveness> m_liveness;
    std::vector<std::pair<const GenerationTicket *, quint64>> m_tickets;
};

// Delivers a background result on the UI thread only while `guard` stands; else drops it.
// The result always arrives on a later turn of the event loop, also from a future that has
// already finished, so a step that starts work never sees its result before it returns.
// A future takes one continuation: hand this a future nothing else continues from.
template <typename T, typename Handler>
void deliverWhileCurrent(const PageGuard &guard, QFuture<T> future, Handler &&handler)
{
    QObject *context = guard.context();
    if (!context) {
        return;
    }
    deliverTo(context, std::move(future),
        [guard, context, handler = std::forward<Handler>(handler)](T value) mutable {
            QMetaObject::invokeMethod(
                context,
                [guard, handler = std::move(handler), value = std::move(value)]() mutable {
                    if (guard.isCurrent()) {
                        handler(std::move(value));
                    }
                },
                Qt::QueuedConnection);
        });
}

} // namespace korvane
