#pragma once

#include "base/instant.h"

#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <optional>

namespace korvane {

// The build of the app that runs.
struct ViewerInstalledVersion
{
    QString version; // three numbers separated by points
    int buildNumber = 0;

    bool operator==(const ViewerInstalledVersion &) const = default;
};

// A newer release that the release manifest offers.
struct ViewerUpdate
{
    QString channel; // upper case
    int currentBuild = 0; // the running app's build number
    QString latestVersion;
    int latestBuild = 0;
    int minimumBuild = 0; // above `currentBuild` the update is mandatory
    QUrl installerUrl;
    QString sha256; // 64 upper-case hexadecimal digits
    qint64 length = 0; // bytes
    QString message;

    bool isMandatory() const { return minimumBuild > currentBuild; }
    bool operator==(const ViewerUpdate &) const = default;
};

enum class ViewerUpdateCheckStatus { idle, checking, upToDate, updateAvailable, unavailable };

// The outcome of the latest check; `update` only with `updateAvailable`.
struct ViewerUpdateCheckResult
{
    ViewerUpdateCheckStatus status = ViewerUpdateCheckStatus::idle;
    std::optional<Instant> checkTime; // UTC; none before the first check
    std::optional<ViewerUpdate> update;

    bool operator==(const ViewerUpdateCheckResult &) const = default;
};

// How far an installer download has come.
struct ViewerUpdateDownloadProgress
{
    qint64 received = 0;
    qint64 total = 0;

    // 0 without a total, else the share received, within 0 to 1.
    qreal fraction() const
    {
        return total < 1 ? 0.0 : qBound(0.0, qreal(received) / qreal(total), 1.0);
    }
    bool operator==(const ViewerUpdateDownloadProgress &) const = default;
};

} // namespace korvane
