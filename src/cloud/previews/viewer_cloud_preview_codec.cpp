/*
 * Turns a project package, a ZIP holding a manifest and photos, into one contact-sheet JPEG.
 * Checks run from the outside in: the file's name and size, the archive, the manifest, then one
 * capture after another until the sheet is full. A photo goes through a private scratch folder and
 * is compared with the manifest's length and SHA-256 before it is decoded. A broken rule throws
 * FormatException, while a package without a showable photo gives an empty optional. The
 * future-based functions run the same kind of work on a background worker.
 */
#include "cloud/previews/viewer_cloud_preview_codec.h"

#include "base/async.h"
#include "base/failure.h"
#include "base/files.h"
#include "base/json.h"
#include "base/sha256.h"
#include "cloud/cloud_future.h"
#include "cloud/library/cloud_row_reading_p.h"
#include "cloud/previews/preview_archive_checks.h"
#include "cloud/previews/preview_canvas.h"
#include "cloud/previews/preview_photo_decoding.h"
#include "model/zip_container.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <memory>

namespace korvane {

namespace {

constexpr qint64 kMaxPreviewPackageBytes = 1'073'741'824; // 1 GiB
// Counts the entries of the manifest's list, not the tiles, and keeps the later narrowing of that
// count to int in range.
constexpr qsizetype kMaxPreviewCaptures = 500;
const QString kPreviewPackageFormat = QStringLiteral("com.ostrel.korvane.project-package");
constexpr int kPreviewPackageSchema = 4;

// Being noreturn, it lets the checks below dereference an optional or iterator straight after a
// failed-check branch, without an else.
[[noreturn]] void failPreview(const char *text)
{
    throw FormatException(QString::fromLatin1(text));
}

// The call's private folder, removed on every way out; a failing removal is ignored so that
// it never hides the failure of the work.
class PreviewScratchFolder
{
public:
    explicit PreviewScratchFolder(const QString &parent)
        : m_path(createPrivateTempDir(QStringLiteral("korvane-viewer-preview-"), parent))
    {
    }
    ~PreviewScratchFolder() { QDir(m_path).removeRecursively(); }
    // A copy would hold the same path, and the first of the two to be destroyed would remove the
    // folder under the other.
    PreviewScratchFolder(const PreviewScratchFolder &) = delete;
    PreviewScratchFolder &operator=(const PreviewScratchFolder &) = delete;

    QString file(const QString &name) const { return joinPath(m_path, name); }

private:
    QString m_path;
};

// A file that cannot be opened is reported as FileException, which keeps a disk problem apart from
// the FormatException of a bad package.
QByteArray readExtractedFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileException(FileFailure::readFailed, file.errorString());
    }
    return file.readAll();
}

// A missing key and a value that is no string both give nullopt. Callers can therefore compare the
// result directly with an expected text, since nullopt equals no string. They check first that
// `object` is a JSON object.
std::optional<QString> textOf(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return std::nullopt;
    }
    return qStringFromJson(*found);
}

// ZIP failures are translated into FormatException here; other exceptions pass through as they
// are.
std::unique_ptr<ZipContainer> openPreviewArchive(const QString &packagePath)
{
    try {
        return std::make_unique<ZipContainer>(packagePath, kMaxPreviewArchiveEntries);
    } catch (const ZipException &failure) {
        // The bounded reader stops at the entry count before reading the directory.
        if (failure.kind() == ZipFailure::tooManyEntries) {
            failPreview("Legacy preview archive is outside limits.");
        }
        throw FormatException(
            QStringLiteral("Legacy preview ZIP is invalid: ") + failure.message());
    }
}

Json readPreviewManifest(ZipContainer &archive, const PreviewScratchFolder &scratch)
{
    const ZipEntry *entry = archive.find(QStringLiteral("manifest.json"));
    // The size stated in the archive's directory is tested before anything is written to disk, and
    // the same limit is handed to the extraction.
    if (entry == nullptr || entry->uncompressedSize > quint64(kMaxPreviewManifestBytes)) {
        failPreview("Legacy preview manifest is invalid.");
    }
    const QString target = scratch.file(QStringLiteral("manifest.json"));
    extractPreviewEntry(archive, *entry, target, kMaxPreviewManifestBytes);
    Json manifest = parseJson(readExtractedFile(target));
    if (!manifest.is_object()) {
        failPreview("Legacy preview manifest is invalid.");
    }
    return manifest;
}

// The manifest's format, project and captures list; gives the list.
const Json &checkedManifestCaptures(const Json &manifest, const QString &expectedProjectId)
{
    // A schema that is not an integer gives an empty optional, which differs from 4 and is
    // refused. The test against end() must stay ahead of the dereference.
    const auto schema = manifest.find("schemaVersion");
    if (textOf(manifest, "format") != kPreviewPackageFormat || schema == manifest.end()
        || exactInt(*schema) != kPreviewPackageSchema) {
        failPreview("Legacy preview package is unsupported.");
    }
    const auto project = manifest.find("project");
    if (project == manifest.end() || !project->is_object()
        || textOf(*project, "id") != expectedProjectId) {
        failPreview("Legacy preview project does not match.");
    }
    // An empty list passes and later leads to no preview rather than a failure; 500 captures pass
    // and 501 are refused.
    const auto captures = manifest.find("captures");
    if (captures == manifest.end() || !captures->is_array()
        || captures->size() > size_t(kMaxPreviewCaptures)) {
        failPreview("Legacy preview captures are invalid.");
    }
    // The reference points into `manifest`, so the caller must keep that object alive while it
    // uses the list.
    return *captures;
}

struct PreviewCaptureSource
{
    QString path;
    qint64 byteLength = 0;
    QString sha256;
};

// The id becomes a folder name inside the archive path. "." and ".." consist of allowed
// characters, so they need their own tests; "a/b" fails on the slash.
bool isPreviewCaptureId(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return pattern.match(id).hasMatch() && id != u"." && id != u"..";
}

// "captures/<id>/source.<extension>" with the id taken literally.
bool isCaptureSourcePath(const QString &path, const QString &captureId)
{
    static const QStringList extensions = { QStringLiteral("jpg"), QStringLiteral("jpeg"),
        QStringLiteral("png"), QStringLiteral("webp"), QStringLiteral("heic"),
        QStringLiteral("heif") };
    // For the id "a1", "captures/a1/source.jpg" leaves "jpg" and passes. "source.JPG" fails
    // because the comparison is case-sensitive, and "source.tar.jpg" fails because "tar.jpg" is
    // not in the list.
    const QString prefix = QStringLiteral("captures/") + captureId + QStringLiteral("/source.");
    return path.startsWith(prefix) && extensions.contains(path.mid(prefix.size()));
}

// Judges the manifest's claims alone, without touching the archive; capturePhoto then holds the
// archive to the values returned here.
PreviewCaptureSource checkedCaptureSource(const Json &capture)
{
    if (!capture.is_object()) {
        failPreview("Legacy preview capture is invalid.");
    }
    const std::optional<QString> id = textOf(capture, "id");
    const auto source = capture.find("source");
    if (!id || !isPreviewCaptureId(*id) || source == capture.end() || !source->is_object()) {
        failPreview("Legacy preview capture is invalid.");
    }
    const std::optional<QString> path = textOf(*source, "path");
    const auto length = source->find("byteLength");
    // 0 stands for a missing or non-integer length, which the range check refuses.
    const qint64 byteLength = length == source->end() ? 0 : exactInt(*length).value_or(0);
    const std::optional<QString> sha256 = textOf(*source, "sha256");
    const std::optional<QString> mediaType = textOf(*source, "mediaType");
    // Each optional is tested before it is dereferenced, so the order within this condition
    // matters.
    if (!path || !isSafeArchivePath(*path) || !isCaptureSourcePath(*path, *id) || byteLength < 1
        || byteLength > kMaxPreviewEntryBytes || !sha256 || !isSha256Hex(*sha256) || !mediaType
        || !previewMediaTypeMatches(*path, *mediaType)) {
        failPreview("Legacy preview source metadata is invalid.");
    }
    return { *path, byteLength, *sha256 };
}

// The capture's photo, verified and decoded; a null image for a photo the viewer does not
// decode (HEIC, HEIF), which the sheet skips.
QImage capturePhoto(ZipContainer &archive, const Json &capture, const PreviewScratchFolder &scratch,
    qsizetype index)
{
    const PreviewCaptureSource source = checkedCaptureSource(capture);
    const ZipEntry *entry = archive.find(source.path);
    // The directory's size must equal the manifest's before extraction, so a mismatch costs no
    // unpacking.
    if (entry == nullptr || entry->uncompressedSize != quint64(source.byteLength)) {
        failPreview("Legacy preview source is missing.");
    }
    // Comes after the checks above, so a skipped photo must still have valid metadata and an entry
    // of the right size.
    if (!isViewerDecodableSource(source.path)) {
        return {};
    }
    // Named by the capture's index, so files of different captures cannot collide and no name from
    // the package reaches the disk.
    const QString target = scratch.file(QStringLiteral("source-%1").arg(index));
    extractPreviewEntry(archive, *entry, target, source.byteLength);
    const QByteArray bytes = readExtractedFile(target);
    // The length is compared first, which spares the hash when it already differs.
    if (bytes.size() != source.byteLength || sha256Hex(bytes) != source.sha256) {
        failPreview("Legacy preview source failed integrity verification.");
    }
    // The header's size decides first: a JPEG over the pixel limit is decoded shrunk, any
    // other photo over it is refused without being decoded.
    QImage image = decodePreviewPhoto(bytes, OversizePhotos::shrinkJpeg);
    if (image.isNull()) {
        failPreview("Legacy preview image cannot be decoded.");
    }
    return image;
}

std::optional<ViewerCloudGeneratedPreview> previewFromArchive(
    ZipContainer &archive, const PreviewScratchFolder &scratch, const QString &expectedProjectId)
{
    validatePreviewArchive(archive);
    const Json manifest = readPreviewManifest(archive, scratch);
    const Json &captures = checkedManifestCaptures(manifest, expectedProjectId);
    QList<QImage> images;
    // Stops once the sheet is full, so later captures are not examined. With four tiles and one
    // HEIC followed by six JPEGs, the loop reads indices 0 to 4 and leaves 5 and 6. A capture that
    // throws ends the whole preview.
    for (size_t index = 0; index < captures.size() && images.size() < kMaxContactSheetTiles;
         ++index) {
        QImage image = capturePhoto(archive, captures[index], scratch, qsizetype(index));
        if (!image.isNull()) {
            images.append(std::move(image));
        }
    }
    if (images.isEmpty()) {
        return std::nullopt;
    }
    // Counts the manifest's full list, skipped and unread captures included: 7 in the example
    // above.
    return ViewerCloudGeneratedPreview{ composeContactSheet(images),
        static_cast<int>(captures.size()) };
}

} // namespace

std::optional<ViewerCloudGeneratedPreview> createPreviewFromPackage(
    const QString &packagePath, const QString &expectedProjectId, const QString &temporaryParent)
{
    // The extension is compared without case; the path is opened as given, since file names
    // are case-sensitive on most systems.
    const QFileInfo package(packagePath);
    if (!packagePath.endsWith(QStringLiteral(".korvane"), Qt::CaseInsensitive)
        || !package.isFile()) {
        failPreview("Legacy preview package does not exist.");
    }
    if (package.size() < 1 || package.size() > kMaxPreviewPackageBytes) {
        failPreview("Legacy preview package is outside limits.");
    }
    // Declared before the archive so that it is destroyed after it; the reader is gone by the time
    // the folder is removed.
    const PreviewScratchFolder scratch(temporaryParent);
    const std::unique_ptr<ZipContainer> archive = openPreviewArchive(packagePath);
    return previewFromArchive(*archive, scratch, expectedProjectId);
}

// The two strings come in the opposite order to createPreviewFromPackage. Both are QString, so
// swapping them would still compile.
QFuture<std::optional<ViewerCloudGeneratedPreview>> createViewerCloudPreviewFromPackage(
    const QString &expectedProjectId, const QString &packagePath)
{
    SharedPromise<std::optional<ViewerCloudGeneratedPreview>> promise;
    runInBackground([promise, expectedProjectId, packagePath] {
        // An exception has to be caught on the worker and put into the promise, or the caller's
        // future would not receive it.
        try {
            promise.resolve(createPreviewFromPackage(packagePath, expectedProjectId));
        } catch (...) {
            promise.fail(std::current_exception());
        }
    });
    return promise.future();
}

QFuture<bool> validateViewerCloudPreviewJpeg(const QByteArray &jpegBytes)
{
    // The bytes are captured by value, so the worker does not depend on the caller's array staying
    // alive.
    return runInBackground([jpegBytes] { return isValidPreviewJpeg(jpegBytes); });
}

} // namespace korvane
