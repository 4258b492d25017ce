#pragma once

#include <QFuture>
#include <QString>

namespace korvane {

struct ViewerCloudAccount;
struct ViewerCloudBackup;
struct ViewerCloudProject;

// The revision downloads of the cloud facade: the verified package file of a revision in the
// owner's package cache, fetched when it is not there yet. The package transfer implements
// it; the preview cache and the cloud screens only read through it.
class ViewerCloudRevisionDownloads
{
public:
    virtual ~ViewerCloudRevisionDownloads() = default;

    // The cached package file of the revision after it was downloaded (as one object or in
    // parts) and verified by size and SHA-256, or at once when a verified copy is there.
    // Fails with FormatException "Izbrana kopija ne pripada prijavljenemu računu." for a
    // revision of another owner, else with the download's own failures. A second request for
    // the same revision joins the download in flight.
    virtual QFuture<QString> downloadBackup(const ViewerCloudBackup &revision) = 0;
    // `downloadBackup` of the project's latest revision.
    virtual QFuture<QString> downloadLatest(const ViewerCloudProject &project) = 0;
    // Where the revision's package lies in the account's cache; the disk is not touched.
    virtual QString cachedPackageFile(
        const ViewerCloudBackup &revision, const ViewerCloudAccount &account) const = 0;
    // True when the file exists with the revision's byte length and SHA-256 (hashed on a
    // worker); false otherwise, also on file-system errors.
    virtual QFuture<bool> isVerifiedFile(
        const QString &file, const ViewerCloudBackup &revision) const = 0;
};

// The rules behind `cachedPackageFile` and `isVerifiedFile`, for their implementation and for
// readers that only look for a package already there: "<root>/<account id>/<sha256>.korvane".
QString viewerCloudCachedPackagePath(
    const QString &cacheRoot, const QString &accountId, const QString &sha256);
// Hashes on a worker; every file-system failure gives false.
QFuture<bool> isVerifiedViewerCloudPath(
    const QString &path, qint64 byteLength, const QString &sha256);

} // namespace korvane
