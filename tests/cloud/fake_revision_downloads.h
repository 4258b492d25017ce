/*
 * Serves revision downloads from bytes held in memory, so a test needs no network. A download
 * writes the bytes filed under the revision's SHA-256 to the cache path and returns that path in a
 * finished future. The bytes are not compared with the hash while being written; `isVerifiedFile`
 * does that as a separate step on the file.
 */
#pragma once

#include "cloud/cloud_future.h"
#include "cloud/library/viewer_cloud_project.h"
#include "cloud/viewer_cloud_account.h"
#include "cloud/viewer_cloud_revision_downloads.h"

#include <QFile>
#include <QHash>

namespace korvane::testing {

// Revision downloads over a folder: "downloading" copies the bytes a test put under the
// revision's SHA-256 into the package cache. Counts the downloads it made.
class FakeRevisionDownloads : public ViewerCloudRevisionDownloads
{
public:
    FakeRevisionDownloads(QString cacheRoot, QString accountId)
        : m_cacheRoot(std::move(cacheRoot))
        , m_accountId(std::move(accountId))
    {
    }

    QHash<QString, QByteArray> packages; // by SHA-256
    int downloads = 0;

    QFuture<QString> downloadBackup(const ViewerCloudBackup &revision) override
    {
        // Counted before the outcome is known, so failed attempts are included.
        ++downloads;
        const QString file =
            viewerCloudCachedPackagePath(m_cacheRoot, m_accountId, revision.sha256);
        QFile out(file);
        // The lookup comes first, so an unknown revision fails without leaving an empty file in
        // the cache. Opening creates no folders; the cache folder has to be there.
        if (!packages.contains(revision.sha256) || !out.open(QIODevice::WriteOnly)) {
            return failedFuture<QString>(
                FormatException(u"Prenesena Korvane datoteka ni prestala preverjanja."_qs));
        }
        out.write(packages.value(revision.sha256));
        return QtFuture::makeReadyFuture(file);
    }
    QFuture<QString> downloadLatest(const ViewerCloudProject &project) override
    {
        return downloadBackup(project.latestBackup);
    }
    QString cachedPackageFile(
        const ViewerCloudBackup &revision, const ViewerCloudAccount &account) const override
    {
        return viewerCloudCachedPackagePath(m_cacheRoot, account.id, revision.sha256);
    }
    QFuture<bool> isVerifiedFile(
        const QString &file, const ViewerCloudBackup &revision) const override
    {
        return isVerifiedViewerCloudPath(file, revision.byteLength, revision.sha256);
    }

private:
    QString m_cacheRoot;
    QString m_accountId;
};

} // namespace korvane::testing
