#pragma once

#include "base/instant.h"
#include "base/json.h"
#include "shell/viewer_update.h"

#include <QString>
#include <QUrl>

namespace korvane {

// What a release manifest is checked against: the update host (a host name with an optional
// ":port", the build setting) and the running app's identity.
struct ViewerUpdateOrigin
{
    QString updateHost;
    QString channel; // as the build writes it; compared upper-cased
    QString appId;
    ViewerInstalledVersion installed;

    // The release manifest of the channel: https on the update host, the channel lower-cased.
    QUrl manifestAddress() const;
    // True when `address` is https on exactly the update host (and port).
    bool isOnUpdateHost(const QUrl &address) const;
    // An installer address the app may download from: https on the update host, no user,
    // query or fragment, and exactly "/downloads/" + an installer file name of a release.
    bool isTrustedInstallerUrl(const QUrl &address) const;
    // Reads a decoded manifest: `upToDate` or `updateAvailable` when every rule holds, else
    // `unavailable`; always with `checkTime`.
    ViewerUpdateCheckResult parseManifest(const Json &manifest, const Instant &checkTime) const;
};

} // namespace korvane
