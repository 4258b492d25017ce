#pragma once

#include "base/json.h"

#include <QString>

namespace korvane {

class AppPaths;
struct Instant;

// The build identity file "build-identity.json" in the app's per-user data folder tells
// outside tools (the updater, support scripts) which build is installed. Start-up rewrites it
// on every launch; it is optional, so callers ignore its failures.
class ViewerBuildIdentityStore
{
public:
    static QString fileName() { return QStringLiteral("build-identity.json"); }

    // The app's per-user data folder. Throws FileException(createFailed) "LOCALAPPDATA is
    // unavailable." when `paths` has none.
    static QString defaultDirectory(const AppPaths &paths);

    // This build's identity, keys in the file's order, stamped with `writtenAt` in UTC.
    static Json identity(const Instant &writtenAt);

    // Creates the folder with its parents and replaces the file in one step (temporary file,
    // flush, rename), so a failed write leaves the earlier file as it was. The text ends in a
    // line feed. Throws FileException; without a per-user folder nothing is written.
    static void writeCurrent(const AppPaths &paths, const Instant &now);
};

} // namespace korvane
