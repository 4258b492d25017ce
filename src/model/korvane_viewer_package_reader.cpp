#include "model/korvane_viewer_package_reader.h"

#include "base/files.h"
#include "base/sha256.h"
#include "model/background_work_p.h"
#include "model/package_archive_p.h"
#include "model/package_format.h"
#include "model/viewer_source_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <future>
#include <memory>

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

// SHA-256 of a whole file, streamed in blocks; stops when `cancelled` is set (the result
// is unused then). Throws FileException when the file cannot be read.
QString streamedDigest(const QString &path, const std::atomic_bool &cancelled)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        throw FileException(FileFailure::readFailed, file.errorString());
    }
    Sha256 hash;
    QByteArray block(ZipContainer::kBlockBytes, Qt::Uninitialized);
    while (!cancelled.load()) {
        const qint64 read = file.read(block.data(), block.size());
        if (read < 0) {
            throw FileException(FileFailure::readFailed, file.errorString());
        }
        if (read == 0) {
            break;
        }
        hash.addData(block.constData(), read);
    }
    return hash.hexResult();
}

void removeFolder(const QString &folder)
{
    if (!folder.isEmpty() && QDir(folder).exists()) {
        QDir(folder).removeRecursively();
    }
}

// The open after the extraction folder exists; any failure leaves it to the caller to remove.
ViewerProjectPackage readPackage(const QString &path, const QString &folder, bool metadataOnly)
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
    for (qsizetype i = 0; i < parsed.captures.size(); ++i) {
        package::ParsedCapture &capture = parsed.captures[i];
        // Built with the platform's separator, so photos stay inside the extraction folder.
        const QString photoPath = joinPath(folder,
            QStringLiteral("source-%1%2")
                .arg(i)
                .arg(package::extensionWithDot(capture.sourcePath)));
        if (!metadataOnly) {
            const package::ExtractedEntry extracted =
                extractToFile(zip, *zip.find(capture.sourcePath), photoPath, capture.byteLength);
            if (extracted.written != capture.byteLength
                || QFileInfo(photoPath).size() != capture.byteLength) {
                fail(Kind::integrityMismatch,
                    "A source photo byte length does not match its manifest.");
            }
            if (extracted.sha256 != capture.sha256) {
                fail(
                    Kind::integrityMismatch, "A source photo SHA-256 does not match its manifest.");
            }
        }
        result.captures.append(ViewerCapture{ std::move(capture.capture), photoPath,
            capture.mediaType, capture.byteLength, capture.sha256 });
    }
    zip.close();
    return result;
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
    // The whole-file digest streams the file on its own thread while the entries are
    // checked and extracted, so the open costs little more than one pass of hashing. A
    // failed open stops it early.
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    std::future<QString> fileDigest = std::async(
        std::launch::async, [path, cancelled] { return streamedDigest(path, *cancelled); });
    QString folder;
    try {
        folder = createPrivateTempDir(extractionFolderPrefix());
    } catch (...) {
        fileDigest.wait(); // a failure to read the file came first
        fileDigest.get();
        throw;
    }
    // A failure of the digest came first in the order of the open, so it wins.
    const auto failWith = [&](const auto &failure) -> ViewerProjectPackage {
        cancelled->store(true);
        try {
            fileDigest.get();
        } catch (...) {
            removeFolder(folder);
            throw;
        }
        removeFolder(folder);
        throw failure;
    };
    ViewerProjectPackage result;
    try {
        result = readPackage(path, folder, metadataOnly);
    } catch (const ViewerPackageException &failure) {
        return failWith(failure);
    } catch (const std::exception &failure) {
        return failWith(ViewerPackageException(
            Kind::invalidFile, latin1("The package is invalid: ") + failureText(failure)));
    }
    try {
        result.sha256 = fileDigest.get();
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
    auto *context = new QObject;
    return runWork<ViewerProjectPackage>([reader, path] {
        return reader.openPackage(path, true);
    }).then(context, [context](QFuture<ViewerProjectPackage> opened) {
        context->deleteLater();
        ViewerProjectPackage package = opened.result(); // rethrows the open's failure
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
