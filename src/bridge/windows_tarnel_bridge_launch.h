#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace korvane {

// A launch of the app by the sibling program: the path of the request file it wrote and
// whether the app runs for it in the background (no launch intro; the app ends after its
// last request).
struct WindowsTarnelBridgeLaunch
{
    QString requestPath;
    bool isBackground = false;

    bool operator==(const WindowsTarnelBridgeLaunch &) const = default;

    // A launch only for exactly two arguments whose first is "--tarnel-bridge" or
    // "--tarnel-bridge-background"; the second is the request path as given.
    static std::optional<WindowsTarnelBridgeLaunch> fromArguments(const QStringList &arguments);
};

} // namespace korvane
