/*
 * Translates between backend JSON and the notification structs. Each reader runs its work inside
 * V::decode, takes the value as an object first, then passes each key through a checking helper,
 * so a bad value ends the read before a half-filled struct can be returned. The switches also go
 * the other way, as parameters of the write procedure.
 */
#include "review/review_notification.h"

#include "review/review_notification_gateway.h"
#include "review/review_validation.h"

namespace korvane {

namespace V = ReviewValidation;

namespace {

constexpr qsizetype kMaxNotificationCaptureIdLength = 200;
constexpr qsizetype kMaxActorNameLength = 120;

// The comparison is exact, so "Comment" fails. An unknown kind ends in V::invalid, which does not
// return, instead of keeping the struct's default kind.
ReviewNotificationKind notificationKind(const Json &value)
{
    const QString text = V::string(value);
    if (text == u"missing_measurement") {
        return ReviewNotificationKind::missingMeasurement;
    }
    if (text == u"comment") {
        return ReviewNotificationKind::comment;
    }
    V::invalid(ReviewFailure::invalidData);
}

bool switchOf(const Json &object, const char *key)
{
    // The type is tested before the value is taken: 0, 1, "true" and null are refused, not
    // converted.
    const Json &value = V::field(object, key);
    if (!value.is_boolean()) {
        V::invalid(ReviewFailure::invalidData);
    }
    return value.get<bool>();
}

} // namespace

ReviewNotification ReviewNotification::fromJson(const Json &value)
{
    return V::decode([&] {
        const Json object = V::object(value);
        ReviewNotification notification;
        notification.id = V::uuid(V::field(object, "id"));
        notification.kind = notificationKind(V::field(object, "kind"));
        notification.projectId = V::projectId(V::field(object, "project_id"));
        notification.captureId =
            V::token(V::field(object, "capture_id"), kMaxNotificationCaptureIdLength);
        notification.actorName = V::text(V::field(object, "actor_name"), kMaxActorNameLength);
        notification.createdAt = V::timestamp(V::field(object, "created_at"));
        // Null leaves readAt empty, and that is what isUnread() tests. Anything else has to pass
        // as a timestamp.
        const Json &readAt = V::field(object, "read_at");
        if (!readAt.is_null()) {
            notification.readAt = V::timestamp(readAt);
        }
        return notification;
    });
}

// The keys carry a "p_" prefix that fromJson does not read, so this object cannot be fed back into
// it.
Json ReviewNotificationPreferences::toRpcParameters() const
{
    Json parameters = Json::object();
    parameters["p_in_app_enabled"] = inAppEnabled;
    parameters["p_push_enabled"] = pushEnabled;
    parameters["p_missing_measurements_enabled"] = missingMeasurementsEnabled;
    parameters["p_comments_enabled"] = commentsEnabled;
    return parameters;
}

ReviewNotificationPreferences ReviewNotificationPreferences::fromJson(const Json &value)
{
    return V::decode([&] {
        const Json object = V::object(value);
        ReviewNotificationPreferences preferences;
        preferences.inAppEnabled = switchOf(object, "in_app_enabled");
        preferences.pushEnabled = switchOf(object, "push_enabled");
        preferences.missingMeasurementsEnabled = switchOf(object, "missing_measurements_enabled");
        preferences.commentsEnabled = switchOf(object, "comments_enabled");
        return preferences;
    });
}

ReviewNotificationGateway::~ReviewNotificationGateway() = default;

} // namespace korvane
