#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace korvane {

class PathPolicy;

// What the command line asks the app to open: local files (photos and packages) and a pending
// team invitation from an app link. Built once at start-up from the arguments and the paths an
// update queued for reopening.
struct ViewerLaunchRequest
{
    // Absolute local paths in the order given; no two share a PathPolicy identity.
    QStringList paths;
    // The UUID of a team invitation link, when exactly one distinct one was given.
    std::optional<QString> invitationId;

    bool operator==(const ViewerLaunchRequest &) const = default;

    // The invitation comes from the arguments alone. Any argument or relaunch path that is an
    // app link drops every local path. Otherwise each supported candidate (arguments first,
    // then relaunch paths) is made absolute against workingDir and kept unless its identity
    // under `policy` was kept before; the first form given wins.
    static ViewerLaunchRequest fromArguments(const QStringList &arguments,
        const QStringList &relaunchPaths, const PathPolicy &policy, const QString &workingDir);

    // The invitation UUID of "korvane-viewer-dev://invitation/<uuid>" (the whole text, a
    // lower-case version 1 to 5 UUID), else none.
    static std::optional<QString> invitationIdFromUri(const QString &text);

    // True for a text the app can open as a local file: not empty, no control characters,
    // a drive path or no URI scheme in front (leading white space aside), and ending in
    // ".korvane", ".jpg", ".jpeg", ".png" or ".webp" in any letter case.
    static bool isSupportedLocalPath(const QString &path);
};

} // namespace korvane
