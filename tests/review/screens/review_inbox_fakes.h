/*
 * Lets a test play both the notification server and the clock. Gateway calls are queued by kind
 * with an open promise, and the test answers them by index in the order it likes. Timers never run
 * by themselves: the starter records the delay and the callback, and the test fires the callback.
 * A timer counts as active while the code that started it keeps the returned handle, so dropping
 * the handle cancels it.
 */
#pragma once

#include "base/shared_future.h"
#include "review/review_failure.h"
#include "review/review_notification_gateway.h"
#include "review/screens/viewer_inbox_timer.h"

#include <QList>

namespace korvane::testing {

inline const QString kInboxAccount = QStringLiteral("11111111-2222-4333-8444-555555555555");

// The index gives both the id and the time: index 2 ends in `000000000002` and is created one
// minute after index 1. Use different indexes for different notifications.
inline ReviewNotification inboxNotification(
    int index, ReviewNotificationKind kind, bool unread = true)
{
    ReviewNotification notification;
    notification.id =
        QStringLiteral("00000000-0000-4000-8000-%1").arg(index, 12, 10, QLatin1Char('0'));
    notification.kind = kind;
    notification.projectId = QStringLiteral("hisa");
    notification.captureId = QStringLiteral("cap-1");
    notification.actorName = QStringLiteral("Bor Novak");
    // The `LL` makes the product 64 bits wide before it is added to the milliseconds.
    notification.createdAt = Instant::fromMilliseconds(1767345600000 + index * 60000LL, true);
    if (!unread) {
        // One hour after the base time, so a read notification with a small index, such as 3, is
        // read after it was created.
        notification.readAt = Instant::fromMilliseconds(1767349200000, true);
    }
    return notification;
}

// A notification gateway whose answers the test gives when it likes.
class FakeNotificationGateway : public ReviewNotificationGateway
{
public:
    std::optional<QString> account = kInboxAccount;
    ReviewAccountEvents events;
    QList<SharedPromise<QList<ReviewNotification>>> lists;
    // The ids sent, next to the promise that confirms them.
    QList<QPair<QList<QString>, SharedPromise<void>>> acknowledgements;
    QList<SharedPromise<ReviewNotificationPreferences>> reads;
    // The preferences asked for, next to the promise of the echo. The test chooses the echo, so it
    // can differ from what was sent.
    QList<QPair<ReviewNotificationPreferences, SharedPromise<ReviewNotificationPreferences>>>
        writes;

    std::optional<QString> currentAccountId() const override { return account; }
    ReviewAccountEvents &accountIds() override { return events; }
    void dispose() override { }
    QFuture<QList<ReviewNotification>> listNotifications() override
    {
        lists.append(SharedPromise<QList<ReviewNotification>>());
        return lists.last().future();
    }
    QFuture<void> acknowledgeNotifications(const QList<QString> &ids) override
    {
        acknowledgements.append({ ids, {} });
        return acknowledgements.last().second.future();
    }
    QFuture<ReviewNotificationPreferences> getNotificationPreferences() override
    {
        reads.append(SharedPromise<ReviewNotificationPreferences>());
        return reads.last().future();
    }
    QFuture<ReviewNotificationPreferences> setNotificationPreferences(
        const ReviewNotificationPreferences &preferences) override
    {
        writes.append({ preferences, {} });
        return writes.last().second.future();
    }

    void signOut()
    {
        // The account is cleared before the signal, so a listener that asks for the current
        // account already finds none.
        account.reset();
        Q_EMIT events.accountIdChanged(std::nullopt);
    }
};

// Timers the test fires by hand: each started one with its delay, while its handle lives.
class ManualInboxTimers
{
public:
    struct Started
    {
        std::chrono::milliseconds delay;
        std::function<void()> fired;
        // Weak on purpose: a shared pointer here would keep the timer active after its owner let
        // go of it.
        std::weak_ptr<void> handle;
        bool isActive() const { return !handle.expired(); }
    };

    ViewerInboxTimerStart start()
    {
        // The starter refers to this object, so the timers must outlive whatever uses it.
        return [this](std::chrono::milliseconds delay, std::function<void()> fired) {
            // The value is unused; the pointer exists only so that its lifetime can be watched.
            auto handle = std::make_shared<int>(0);
            started.append({ delay, std::move(fired), handle });
            return std::shared_ptr<void>(handle);
        };
    }

    // The active timers of this delay.
    QList<Started *> active(std::chrono::milliseconds delay)
    {
        QList<Started *> found;
        for (Started &timer : started) {
            if (timer.isActive() && timer.delay == delay) {
                found.append(&timer);
            }
        }
        return found;
    }

    // Does nothing for a cancelled timer. Firing does not end the timer either: it stays active
    // until its owner drops the handle.
    void fire(Started *timer)
    {
        if (timer->isActive()) {
            timer->fired();
        }
    }

    // Cancelled timers stay in the list, so look for timers through `active` and not by the size
    // of this list.
    QList<Started> started;
};

} // namespace korvane::testing
