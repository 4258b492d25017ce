#pragma once

#include "base/json.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>

#include <functional>

namespace korvane {

struct ViewerCloudBackup;

// Stores one object of the owner's bucket: media type, local file, storage path; replaces an
// object of the same path.
using ViewerCloudObjectStore = std::function<QFuture<void>(
    const QString &mediaType, const QString &filePath, const QString &storagePath)>;

// One stored part of a package kept in parts: its full storage path, size and SHA-256.
struct ViewerCloudPart
{
    QString path;
    qint64 byteLength = 0;
    QString sha256;

    bool operator==(const ViewerCloudPart &) const = default;
};

// The parts of one package, in index order.
struct ViewerCloudManifest
{
    QList<ViewerCloudPart> parts;

    bool operator==(const ViewerCloudManifest &) const = default;
};

// The layout of a package stored in parts: "<owner>/<project>/<sha256>/part-NNNN.bin" and,
// last, "<owner>/<project>/<sha256>/manifest.json" naming every part with its size and
// SHA-256 ("korvane-cloud-multipart-v1"). Packages up to one part's size are one object.
class ViewerCloudMultipartManifest
{
public:
    static constexpr qint64 kPartBytes = 41943040; // 40 MiB: the largest single object
    static constexpr qint64 kMaxChunkBytes = 47185920; // 45 MiB: what a reader accepts
    // A reader-only layout written by another client: 5 MiB parts one folder deeper.
    static constexpr qint64 kBackgroundChunkBytes = 5242880;
    static constexpr qint64 kMaxManifestBytes = 1048576; // refused before parsing

    static QString format() { return QStringLiteral("korvane-cloud-multipart-v1"); }
    static QString backgroundNamespace() { return QStringLiteral("background-v1"); }
    static QString manifestSuffix() { return QStringLiteral("/manifest.json"); }
    static QString packageMediaType()
    {
        return QStringLiteral("application/vnd.ostrel.korvane.project+zip");
    }
    static QString partMediaType() { return QStringLiteral("application/octet-stream"); }
    static QString manifestMediaType()
    {
        return QStringLiteral("application/vnd.ostrel.korvane-cloud-manifest+json");
    }

    // "part-", the index padded with zeros to at least four digits, ".bin".
    static QString partName(int index);

    // The manifest the writer stores: members in their fixed order, compact UTF-8.
    static QByteArray manifestBytes(
        qint64 byteLength, const QString &sha256, const QList<ViewerCloudPart> &parts);

    // Stores a verified package below `basePath` ("<owner>/<project>/<sha256>") and gives the
    // revision's storage path: "<base>.korvane" for one object, else "<base>/manifest.json"
    // after every part went up, one after the other. Parts are cut on workers into an
    // owner-only temporary folder, removed at the end whatever happened; a short read fails
    // with FileException "Korvane paketa ni bilo mogoče prebrati v celoti.". Continuations
    // run on `context`'s thread, where `store` is called.
    // `folderPrefix` names the temporary folder of the parts.
    static QFuture<QString> uploadPackage(QObject *context, const QString &basePath,
        qint64 byteLength, const QString &packageFile, const QString &sha256,
        ViewerCloudObjectStore store,
        const QString &folderPrefix = QStringLiteral("korvane-viewer-cloud-upload-"));

    // Checks a downloaded manifest against the revision whose storage path named it and
    // returns its parts. Throws FormatException with the message of the first check that
    // fails; nothing is repaired.
    static ViewerCloudManifest parseManifest(
        const QByteArray &bytes, const ViewerCloudBackup &revision);
};

} // namespace korvane
