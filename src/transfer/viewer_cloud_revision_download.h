#pragma once

#include "cloud/cloud_future.h"
#include "cloud/viewer_cloud_account.h"
#include "cloud/viewer_cloud_package_download.h"
#include "cloud/viewer_cloud_revision_downloads.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <tuple>

namespace korvane {

class SupabaseViewerCloudTransport;
struct ViewerCloudBackup;
struct ViewerCloudProject;

// Every cloud revision the app opens comes in here: the stored package of one revision (one
// object, or parts named by a manifest) is fetched, checked against the revision's size and
// SHA-256 and kept in the account's package cache, "<cache>/<account id>/<sha256>.korvane",
// so that a revision verified once is never fetched again. Only verified files are returned;
// after a failure the cache holds nothing of the revision, or a complete verified file.
//
// Lives on the UI thread; files are written, joined and hashed on workers.
class ViewerCloudRevisionDownload : public QObject, public ViewerCloudRevisionDownloads
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxManifestDownloadBytes = 1048576;
    static constexpr int kPartsInFlight = 3; // the package client's connections per host

    // A package stored in segments ("korvane-cloud-segments-v2"): writes the package into the
    // output file from the manifest's plan, checking currency between its steps; the segment
    // cache lies in `segmentFolder`.
    using SegmentedDownload = std::function<QFuture<void>(const ViewerCloudBackup &revision,
        const QByteArray &manifest, const QString &outputFile, std::function<void()> requireCurrent,
        const QString &segmentFolder)>;

    // `cacheRoot` gives the cloud cache root anew on every call.
    ViewerCloudRevisionDownload(SupabaseViewerCloudTransport &transport,
        std::function<QString()> cacheRoot, QObject *parent = nullptr);
    ~ViewerCloudRevisionDownload() override;

    // The verified cached package of a revision of the signed-in account. Two calls for the
    // same revision while one runs share it. Fails with FormatException "Izbrana kopija ne
    // pripada prijavljenemu računu." for another owner's revision, before any request.
    QFuture<QString> downloadBackup(const ViewerCloudBackup &revision) override;
    QFuture<QString> downloadLatest(const ViewerCloudProject &project) override;

    // "<cache>/<account id>/<sha256>.korvane", without touching the disk. Throws
    // FormatException when the account id is not a UUID: it names a folder.
    QString cachedPackageFile(
        const ViewerCloudBackup &revision, const ViewerCloudAccount &account) const override;
    QString cachedPackageFileOf(const ViewerCloudBackup &revision, const QString &accountId) const;
    // True when the file exists with the size and SHA-256; hashed on a worker. A file-system
    // failure counts as false.
    QFuture<bool> isVerifiedFile(
        const QString &file, const ViewerCloudBackup &revision) const override;
    static QFuture<bool> isVerifiedPath(
        const QString &path, qint64 byteLength, const QString &sha256);
    // The same check for callers already on a worker.
    static bool isVerifiedPathNow(const QString &path, qint64 byteLength, const QString &sha256);

    // One object of the signed-in user's bucket (see downloadPackageObject).
    QFuture<QByteArray> downloadObject(
        const QString &objectPath, qint64 limit, ViewerCloudPackageSink sink = {});
    // Fetches the manifest at the revision's storage path and its parts into `outputFile`:
    // parts in batches of three, each streamed into its own stretch of the output as it
    // arrives (written and hashed on workers) and checked against its length and SHA-256 when
    // it ends; a finished batch joins the package's hash, in index order, while the next one
    // downloads. With `requireCurrent`, it runs before and after the manifest, at the start
    // and end of every part and before a batch is joined.
    QFuture<void> downloadMultipart(const ViewerCloudBackup &revision, const QString &outputFile,
        std::function<void()> requireCurrent = {});

    void setSegmentedDownload(SegmentedDownload download)
    {
        m_segmentedDownload = std::move(download);
    }
    void setTimeouts(ViewerCloudPackageTimeouts timeouts) { m_timeouts = timeouts; }
    SupabaseViewerCloudTransport &transport() { return m_transport; }
    QString cacheRoot() const { return m_cacheRoot(); }

    // The signed-in account, as every cloud operation requires it: ViewerCloudLoadException
    // (unavailable) once the transport is closed, StateFailure "Prijava v Korvane račun je
    // potrebna." without one.
    ViewerCloudAccount requireAccount() const;

private:
    // What makes two downloads the same: account, SHA-256, byte length, storage path.
    using Key = std::tuple<QString, QString, qint64, QString>;
    struct InFlight
    {
        quint64 id = 0;
        SharedFutureResult<QString> result;
    };

    static bool isSegmentedManifest(const QByteArray &manifest);
    QFuture<QString> runDownload(const ViewerCloudBackup &revision, const QString &accountId);
    // The fetches into the temporary file give the SHA-256 of what they wrote, hashed as it
    // was written, or an empty text when another part of the program wrote it (segments).
    QFuture<QString> fetchMultipart(const ViewerCloudBackup &revision, const QString &outputFile,
        std::function<void()> requireCurrent);
    QFuture<QString> downloadSingleObject(
        const ViewerCloudBackup &revision, const QString &outputFile);
    QFuture<void> downloadSegmented(const ViewerCloudBackup &revision, const QByteArray &manifest,
        const QString &outputFile, std::function<void()> requireCurrent);

    SupabaseViewerCloudTransport &m_transport;
    std::function<QString()> m_cacheRoot;
    SegmentedDownload m_segmentedDownload;
    ViewerCloudPackageTimeouts m_timeouts;
    std::map<Key, InFlight> m_inFlight;
    quint64 m_nextDownloadId = 1;
};

} // namespace korvane
