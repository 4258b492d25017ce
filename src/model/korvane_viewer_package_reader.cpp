#include "model/korvane_viewer_package_reader.h"

#include "base/files.h"
#include "base/sha256.h"
#include "base/when_finished.h"
#include "model/background_work_p.h"
#include "model/package_archive_p.h"
#include "model/package_file_pass_p.h"
#include "model/package_format.h"
#include "model/viewer_source_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace korvane {

namespace {

using Kind = ViewerPackageFailure;
using package::fail;
using package::failureText;
using package::latin1;

// Extracts one entry into a new file at `target`.
package::ExtractedEntry extractToFile(
    ZipContainer &zip, const ZipEntry &entry, const QString &target, qint64 limit)
{
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw ViewerPackageException(Kind::invalidFile,
            latin1("A package entry could not be extracted: ") + file.errorString());
    }
    return package::extractEntry(zip, entry, file, limit);
}

// The manifest is kept beside the photos, as it was read.
void writeManifestCopy(const QString &target, const QByteArray &bytes)
{
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()
        || !file.flush()) {
        throw ViewerPackageException(Kind::invalidFile,
            latin1("A package entry could not be extracted: ") + file.errorString());
    }
}

void removeFolder(const QString &folder)
{
    if (!folder.isEmpty() && QDir(folder).exists()) {
        QDir(folder).removeRecursively();
    }
}

// The open after the extraction folder exists, up to the photos: the records, with every
// photo handed to the pass to extract unless `metadataOnly`. Any failure leaves it to the
// caller to remove the folder.
ViewerProjectPackage readPackage(
    const QString &path, const QString &folder, bool metadataOnly, package::PackageFilePass &pass)
{
    ZipContainer zip = package::openArchive(path);
    package::validateArchiveHeaders(zip);
    const QByteArray manifestBytes = package::extractManifest(zip);
    writeManifestCopy(joinPath(folder, latin1(package::kManifestEntryName)), manifestBytes);
    package::ParsedManifest parsed = package::checkManifest(zip, manifestBytes);

    ViewerProjectPackage result;
    result.extractionDirectory = folder;
    result.project = parsed.project;
    result.folders = parsed.folders;
    result.spaces = parsed.spaces;
    std::vector<package::PassPhoto> photos;
    for (qsizetype i = 0; i < parsed.captures.size(); ++i) {
        package::ParsedCapture &capture = parsed.captures[i];
        // Built with the platform's separator, so photos stay inside the extraction folder.
        const QString photoPath = joinPath(folder,
            QStringLiteral("source-%1%2")
                .arg(i)
                .arg(package::extensionWithDot(capture.sourcePath)));
        photos.push_back({ *zip.find(capture.sourcePath), photoPath, capture.byteLength });
        result.captures.append(ViewerCapture{ std::move(capture.capture), photoPath,
            capture.mediaType, capture.byteLength, capture.sha256 });
    }
    if (!metadataOnly) {
        pass.extract(std::move(photos));
    }
    zip.close();
    return result;
}

// Each photo the pass extracted, in manifest order: the first that does not match its
// manifest fails the open.
void checkExtractedPhotos(const ViewerProjectPackage &package, const package::PackageFilePass &pass)
{
    for (qsizetype i = 0; i < package.captures.size(); ++i) {
        const ViewerCapture &capture = package.captures[i];
        const package::ExtractedEntry extracted = pass.outcome(size_t(i));
        if (extracted.written != capture.byteLength
            || QFileInfo(capture.sourcePath).size() != capture.byteLength) {
            fail(
                Kind::integrityMismatch, "A source photo byte length does not match its manifest.");
        }
        if (extracted.sha256 != capture.sha256) {
            fail(Kind::integrityMismatch, "A source photo SHA-256 does not match its manifest.");
        }
    }
}

} // namespace

ViewerProjectPackage KorvaneViewerPackageReader::openPackage(
    const QString &path, bool metadataOnly) const
{
    if (!path.toLower().endsWith(latin1(package::kFileExtension))) {
        fail(Kind::unsupportedFormat, "The selected file must use the .korvane extension.");
    }
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        fail(Kind::invalidFile, "The selected package does not exist.");
    }
    if (info.size() < 1) {
        fail(Kind::invalidFile, "The selected package is empty.");
    }
    if (info.size() > package::kMaxFileBytes) {
        fail(Kind::limitsExceeded, "The selected package exceeds the 1 GB safety limit.");
    }
    // The file is read once: its digest and the photos' extractions take their blocks from
    // one pass (PackageFilePass), which starts at once, while the archive's directory and
    // the manifest are read and checked here; the photos are checked once the pass is over.
    package::PackageFilePass pass(path, !metadataOnly);
    QString folder;
    try {
        folder = createPrivateTempDir(extractionFolderPrefix());
    } catch (...) {
        pass.finish(); // a failure to read the file came first
        throw;
    }
    // A failure of the digest came first in the order of the open, so it wins.
    const auto failWith = [&](const std::exception_ptr &failure) -> ViewerProjectPackage {
        pass.cancel();
        try {
            pass.finish();
        } catch (...) {
            removeFolder(folder);
            throw;
        }
        removeFolder(folder);
        std::rethrow_exception(failure);
    };
    const auto asPackageFailure = [](const std::exception &failure) {
        return std::make_exception_ptr(ViewerPackageException(
            Kind::invalidFile, latin1("The package is invalid: ") + failureText(failure)));
    };
    ViewerProjectPackage result;
    try {
        result = readPackage(path, folder, metadataOnly, pass);
    } catch (const ViewerPackageException &) {
        return failWith(std::current_exception());
    } catch (const std::exception &failure) {
        return failWith(asPackageFailure(failure));
    }
    try {
        result.sha256 = pass.finish();
        if (!metadataOnly) {
            checkExtractedPhotos(result, pass);
        }
    } catch (...) {
        removeFolder(folder);
        throw;
    }
    result.path = info.absoluteFilePath();
    return result;
}

QFuture<ViewerProjectPackage> KorvaneViewerPackageReader::open(const QString &path) const
{
    const KorvaneViewerPackageReader reader = *this;
    return runWork<ViewerProjectPackage>([reader, path] { return reader.openPackage(path); });
}

QFuture<ViewerProjectPackage> KorvaneViewerPackageReader::openProgressive(const QString &path) const
{
    const KorvaneViewerPackageReader reader = *this;
    // The photos' tasks are registered on this thread, where the store lives.
    auto *context = new QObject;
    QFuture<ViewerProjectPackage> opening =
        runWork<ViewerProjectPackage>([reader, path] { return reader.openPackage(path, true); });
    return continueOn(context, opening, [context](QFuture<ViewerProjectPackage> opened) {
        context->deleteLater();
        ViewerProjectPackage package = finishedResult(opened); // rethrows the open's failure
        try {
            for (const ViewerCapture &capture : package.captures) {
                const QString packagePath = package.path;
                const QString entryPath = capture.capture.imageAssetName;
                const QString photoPath = capture.sourcePath;
                const qint64 byteLength = capture.byteLength;
                const QString sha256 = capture.sha256;
                ViewerSourceStore::registerTask(photoPath, package.extractionDirectory, [=] {
                    return runWork<void>([=] {
                        extractProgressiveSource(
                            packagePath, entryPath, photoPath, byteLength, sha256);
                    });
                });
            }
        } catch (...) {
            // No task has started: releasing them and the folder leaves nothing behind.
            ViewerSourceStore::release(package.extractionDirectory);
            removeFolder(package.extractionDirectory);
            throw;
        }
        return package;
    });
}

void KorvaneViewerPackageReader::extractProgressiveSource(const QString &packagePath,
    const QString &entryPath, const QString &photoPath, qint64 byteLength, const QString &sha256)
{
    const QString partialPath = photoPath + QStringLiteral(".partial");
    try {
        ZipContainer zip = package::openArchive(packagePath);
        package::validateArchiveHeaders(zip);
        const ZipEntry *entry = zip.find(entryPath);
        if (!entry || entry->uncompressedSize != quint64(byteLength)) {
            fail(Kind::integrityMismatch, "Source does not match the verified project manifest.");
        }
        const package::ExtractedEntry extracted =
            extractToFile(zip, *entry, partialPath, byteLength);
        zip.close();
        if (extracted.written != byteLength || extracted.sha256 != sha256) {
            fail(Kind::integrityMismatch,
                "Source SHA-256 does not match the verified project manifest.");
        }
        QFile::remove(photoPath);
        if (!QFile::rename(partialPath, photoPath)) {
            throw FileException(FileFailure::writeFailed,
                QStringLiteral("Could not move %1 into place.").arg(photoPath));
        }
    } catch (...) {
        QFile::remove(partialPath);
        throw;
    }
}

} // namespace korvane
