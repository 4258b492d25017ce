/*
 * Builds the identity JSON from the build constants and writes it into the per-user data folder.
 * writeCurrent finds the folder, creates it and only then writes, so a failure in either folder
 * step throws before the file is touched.
 */
#include "shell/viewer_build_identity_store.h"

#include "base/files.h"
#include "base/instant.h"
#include "build_constants.h"
#include "platform/app_paths.h"

#include <QDir>

namespace korvane {

namespace {

// Readers check this before they read any other key.
constexpr int kSchemaVersion = 1;

} // namespace

QString ViewerBuildIdentityStore::defaultDirectory(const AppPaths &paths)
{
    const auto folder = paths.userDataDir();
    if (!folder) {
        throw FileException(
            FileFailure::createFailed, QStringLiteral("LOCALAPPDATA is unavailable."));
    }
    return *folder;
}

Json ViewerBuildIdentityStore::identity(const Instant &writtenAt)
{
    Json value = Json::object();
    value["schemaVersion"] = kSchemaVersion;
    value["appId"] = jsonString(build::appId());
    value["displayName"] = jsonString(build::displayName());
    value["channel"] = jsonString(build::channel());
    value["version"] = jsonString(build::version());
    value["buildNumber"] = build::buildNumber;
    value["sourceCommit"] = jsonString(build::sourceCommit());
    // The same for every build that writes the file; it is not derived from the channel or the
    // version.
    value["releaseIdentity"] = true;
    value["writtenAt"] = jsonString(formatIso8601Utc(writtenAt.toUtc()));
    return value;
}

void ViewerBuildIdentityStore::writeCurrent(const AppPaths &paths, const Instant &now)
{
    const QString folder = defaultDirectory(paths);
    // mkpath also succeeds when the folder is already there, so later launches pass this check.
    if (!QDir().mkpath(folder)) {
        throw FileException(FileFailure::createFailed,
            QStringLiteral("Could not create the folder %1.").arg(folder));
    }
    // The bytes are complete, line feed included, before the write begins.
    QByteArray content = writeJsonBytes(identity(now), JsonStyle::Indented);
    content.append('\n');
    writeFileAtomically(paths.pathPolicy().join(folder, fileName()), content);
}

} // namespace korvane
