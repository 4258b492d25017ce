#pragma once

#include "base/uuid_v4.h"
#include "cloud/cloud_future.h"
#include "platform/path_policy.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace korvane {

// The one stable id of this installation (one user profile), shared by every window and every
// account that signs in on it: "viewer-" and a version-4 UUID, kept in "installation-v1.txt"
// in its folder, created the first time it is asked for. The publish of a revision sends it
// as the writer device id.
class ViewerInstallationIdentity
{
public:
    // `policy` says when two paths name one folder (case-blind only under Windows).
    explicit ViewerInstallationIdentity(QString directory, PathPolicy policy = PathPolicy::native())
        : m_directory(std::move(directory))
        , m_policy(policy)
    {
    }

    // The id of this folder's installation, read on a worker. Loads of one folder (its
    // absolute path's identity under the path policy) share one result for the whole process;
    // a failed load is forgotten, so the next call reads the file again. Fails with FormatException
    // "Invalid Viewer installation identity." for a file of more than 100 bytes or without a valid
    // id (left untouched), and with FileException when the folder or files cannot be written.
    QFuture<QString> load() const;

    // "viewer-" and a lower-case version-4 UUID, case-sensitive.
    static bool valid(const QString &id);

    // One load on the calling thread: under the exclusive lock of "installation-v1.lock", reads
    // the id, or creates it from `random` and writes it (owner-only) through a ".pending."
    // file renamed into place. For the load and its tests.
    static QString loadLocked(
        const QString &directory, const SecureRandomSource &random = openSslRandomBytes);

private:
    QString m_directory;
    PathPolicy m_policy;
};

// The cloud service's cached id: one load kept once it succeeded, forgotten when it failed.
class ViewerInstallationIds
{
public:
    // `cacheRoot` gives the cloud cache root; the id lives in its folder "installation".
    explicit ViewerInstallationIds(std::function<QString()> cacheRoot)
        : m_cacheRoot(std::move(cacheRoot))
    {
    }

    // The installation id, checked against ViewerInstallationIdentity::valid.
    QFuture<QString> installationClientId();

private:
    std::function<QString()> m_cacheRoot;
    QObject m_context; // this object's thread, where a failed load is forgotten
    std::optional<SharedFutureResult<QString>> m_load;
    quint64 m_loadNumber = 0;
};

} // namespace korvane
