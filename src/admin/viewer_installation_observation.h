#pragma once

#include "base/instant.h"
#include "base/json.h"

#include <QList>
#include <QStringList>

namespace korvane {

// One row of the installations list: the last report of one installation on one channel for
// one user. The row's first report and source commit are checked but not kept.
struct ViewerInstallationObservation
{
    static constexpr qsizetype kMaxUsers = 100;
    static constexpr qsizetype kMaxRows = 3200;

    QString userId;
    QString installationId;
    QString channel; // "dev" or "work"
    QString version;
    int buildNumber = 0;
    Instant lastSeenAt; // UTC

    bool operator==(const ViewerInstallationObservation &) const = default;

    // Throws ViewerAdminConsoleException (invalidInput) unless `userIds` holds 1 to 100
    // distinct lower-case UUIDs of versions 1 to 5.
    static void validateUserIds(const QStringList &userIds);
    // The rows of an answer, each of an asked user and no (user, installation, channel) twice;
    // anything else is ViewerAdminConsoleException (invalidResponse).
    static QList<ViewerInstallationObservation> parseList(
        const Json &json, const QStringList &userIds);
    static ViewerInstallationObservation fromJson(const Json &json);
};

} // namespace korvane
