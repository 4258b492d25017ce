#pragma once

#include "base/instant.h"
#include "base/json.h"

#include <QString>

#include <optional>

namespace korvane {

// What a review notification tells: a colleague marked a missing measurement, or commented.
enum class ReviewNotificationKind { missingMeasurement, comment };

// One review notification of the signed-in account, as the backend lists it.
struct ReviewNotification
{
    QString id; // a lower-case UUID
    ReviewNotificationKind kind = ReviewNotificationKind::comment;
    QString projectId;
    QString captureId;
    QString actorName; // who caused it
    Instant createdAt;
    std::optional<Instant> readAt; // none while unread

    bool isUnread() const { return !readAt.has_value(); }
    bool operator==(const ReviewNotification &) const = default;

    // Throws ReviewException(invalidData) for anything but the wire form, read strictly.
    static ReviewNotification fromJson(const Json &value);
};

// The account's four notification switches, kept by the backend for every device.
struct ReviewNotificationPreferences
{
    bool inAppEnabled = true; // count news on the in-app indicator
    bool pushEnabled = false; // send them to the phone
    bool missingMeasurementsEnabled = true;
    bool commentsEnabled = true;

    bool operator==(const ReviewNotificationPreferences &) const = default;

    // The write procedure's four parameters.
    Json toRpcParameters() const;
    // Throws ReviewException(invalidData) unless each switch is a JSON boolean.
    static ReviewNotificationPreferences fromJson(const Json &value);
};

} // namespace korvane
