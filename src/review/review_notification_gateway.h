#pragma once

#include "review/review_account_events.h"
#include "review/review_notification.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

namespace korvane {

// The signed-in account's review notifications and notification switches on the backend.
// Lives on the UI thread; futures fail with ReviewException. The team service is one, by
// forwarding to the notification service it owns.
class ReviewNotificationGateway
{
public:
    virtual ~ReviewNotificationGateway();

    virtual std::optional<QString> currentAccountId() const = 0;
    // Tells the account each time the cloud connection reports it.
    virtual ReviewAccountEvents &accountIds() = 0;
    // Ends the gateway, once: later calls find nobody signed in, calls under way end with
    // accountChanged.
    virtual void dispose() = 0;

    // At most 100, in the backend's order.
    virtual QFuture<QList<ReviewNotification>> listNotifications() = 0;
    virtual QFuture<void> acknowledgeNotifications(const QList<QString> &ids) = 0;
    virtual QFuture<ReviewNotificationPreferences> getNotificationPreferences() = 0;
    // Answers the switches as the backend stored them.
    virtual QFuture<ReviewNotificationPreferences> setNotificationPreferences(
        const ReviewNotificationPreferences &preferences) = 0;
};

} // namespace korvane
