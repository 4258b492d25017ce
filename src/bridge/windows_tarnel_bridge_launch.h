#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace korvane {

// A launch of the app by the sibling program: the path of the request file it wrote, as given
// (the bridge folder's store checks it when the request is read), and whether the request is
// to be carried out without showing the window.
struct WindowsTarnelBridgeLaunch
{
    QString path;
    bool background = false;

    bool operator==(const WindowsTarnelBridgeLaunch &) const = default;

    // A launch only for exactly two arguments whose first is "--tarnel-bridge" or
    // "--tarnel-bridge-background" (exact case); the second is the request path as given.
    static std::optional<WindowsTarnelBridgeLaunch> fromArguments(const QStringList &arguments);
};

} // namespace korvane
