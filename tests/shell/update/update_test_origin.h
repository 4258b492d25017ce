#pragma once

#include "base/json.h"
#include "shell/update/viewer_update_manifest.h"

#include <QString>

namespace korvane::testing {

// The origin of the tests' update host, the app at 0.9.69+104 on channel DEV.
inline ViewerUpdateOrigin testUpdateOrigin(const QString &updateHost)
{
    return { updateHost, QStringLiteral("DEV"), QStringLiteral("com.ostrel.korvane_viewer"),
        { QStringLiteral("0.9.69"), 104 } };
}

inline QString testInstallerName()
{
    return QStringLiteral("KorvaneViewer-DEV-0.9.70.105-x64-Setup-unsigned.exe");
}

// A manifest that passes every rule: build 105 of 0.9.70 on the given host.
inline Json validManifest(const QString &updateHost)
{
    Json manifest = Json::object();
    manifest["schemaVersion"] = 1;
    manifest["appId"] = "com.ostrel.korvane_viewer";
    manifest["channel"] = "DEV";
    manifest["latestVersion"] = "0.9.70";
    manifest["latestBuild"] = 105;
    manifest["minimumBuild"] = 100;
    manifest["installerUrl"] = jsonString(QStringLiteral("https://") + updateHost
        + QStringLiteral("/downloads/") + testInstallerName());
    manifest["sha256"] = std::string(64, 'a');
    manifest["length"] = 1234;
    manifest["message"] = "Nova različica.";
    return manifest;
}

} // namespace korvane::testing
