#include "model/korvane_viewer_package_reader.h"

#include "base/files.h"
#include "base/sha256.h"
#include "model/background_work_p.h"
#include "model/package_format.h"
#include "model/package_manifest_p.h"
#include "model/viewer_source_store.h"
#include "model/zip_container.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <atomic>
#include <future>
#include <memory>

namespace korvane {

namespace {

using Kind = ViewerPackageFailure;

QString latin1(const char *text)
{
    return QString::fromLatin1(text);
}

[[noreturn]] void fail(Kind kind, const char *message)
{
    throw ViewerPackageException(kind, latin1(message));
}

QString failureText(const std::exception &failure)
{
    if (const auto *known = dynamic_cast<const korvane::Failure *>(&failure)) {
        return known->message();
    }
    return QString::fromUtf8(failure.what());
}

// Counts and hashes what the zip reader writes for one entry, and refuses every byte past
// the limit, so an entry that expands beyond its declared size stops at once.
class LimitedOutputStream
{
public:
    LimitedOutputStream(QFile &file, qint64 limit)
        : m_file(file)
        , m_limit(limit)
    {
    }

    void writeBytes(const char *data, qint64 length)
    {
        reserve(length);
        if (m_file.write(data, length) != length) {
            throw FileException(FileFailure::writeFailed, m_file.errorString());
        }
        m_hash.addData(data, length);
    }
    void flush()
    {
        if (!m_file.flush()) {
            throw FileException(FileFailure::writeFailed, m_file.errorString());
        }
    }
    qint64 written() const { return m_written; }
    QString finishDigest() { return m_hash.hexResult(); }

private:
    void reserve(qint64 length)
    {
        if (length < 0 || length > m_limit - m_written) {
            fail(Kind::limitsExceeded, "A package entry expanded beyond its declared size.");
        }
        m_written += length;
    }

    QFile &m_file;
    qint64 m_limit;
    qint64 m_written = 0;
    Sha256 m_hash;
};

struct ExtractedEntry
{
    qint64 written = 0;
    QString sha256;
};

ExtractedEntry extractEntry(ZipContainer &zip, const ZipEntry &entry, const QString &target,
    qint64 limit, bool verifyCrc = false)
{
    QFile file(target);
    try {
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            throw FileException(FileFailure::createFailed, file.errorString());
        }
        LimitedOutputStream stream(file, limit);
        zip.extract(
            entry, limit, [&](const char *data, qint64 length) { stream.writeBytes(data, length); },
            verifyCrc);
        stream.flush();
        file.close();
        return { stream.written(), stream.finishDigest() };
    } catch (const ViewerPackageException &) {
        throw;
    } catch (const std::exception &failure) {
        throw ViewerPackageException(Kind::invalidFile,
            latin1("A package entry could not be extracted: ") + failureText(failure));
    }
}

ZipContainer openContainer(const QString &path)
{
    try {
        return ZipContainer(path, package::kMaxEntries);
    } catch (const ZipException &failure) {
        if (failure.kind() == ZipFailure::tooManyEntries) {
            fail(Kind::limitsExceeded, "The package contains an unsupported number of entries.");
        }
        throw ViewerPackageException(Kind::invalidFile,
            latin1("The ZIP container could not be decoded: ") + failure.message());
    }
}

void validateArchiveHeaders(const ZipContainer &zip)
{
    const auto &entries = zip.entries();
    if (entries.empty() || entries.size() > size_t(package::kMaxEntries)) {
        fail(Kind::limitsExceeded, "The package contains an unsupported number of entries.");
    }
    QSet<QString> names;
    quint64 total = 0;
    for (const ZipEntry &entry : entries) {
        if (!package::isSafeEntryName(entry.name) || names.contains(entry.name)) {
            fail(Kind::unsafeArchive, "The package contains an unsafe or duplicate path.");
        }
        names.insert(entry.name);
        if (entry.isEncrypted() || (entry.method != 0 && entry.method != 8)) {
            fail(Kind::unsafeArchive, "Encrypted or unsupported ZIP entries are not accepted.");
        }
        if (entry.uncompressedSize > quint64(package::kMaxEntryBytes)) {
            fail(Kind::limitsExceeded, "A package entry exceeds the supported size limit.");
        }
        total += entry.uncompressedSize; // each at most 200 MiB, at most 501: no overflow
        if (total > quint64(package::kMaxTotalBytes)) {
            fail(Kind::limitsExceeded, "The package expands beyond the 2 GB safety limit.");
        }
    }
    QSet<QString> localNames;
    for (const ZipEntry &entry : entries) {
        if (entry.isDirectory() || entry.isSymbolicLink() || !names.contains(entry.localName)
            || localNames.contains(entry.localName)) {
            fail(Kind::unsafeArchive,
                "The package contains duplicate, directory, or symbolic-link entries.");
        }
        localNames.insert(entry.localName);
    }
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileException(FileFailure::readFailed, file.errorString());
    }
    return file.readAll();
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
    ZipContainer zip = openContainer(path);
    validateArchiveHeaders(zip);

    const ZipEntry *manifestEntry = zip.find(latin1(package::kManifestEntryName));
    if (!manifestEntry) {
        fail(Kind::invalidFile, "The package manifest is missing.");
    }
    if (manifestEntry->uncompressedSize > quint64(package::kMaxManifestBytes)) {
        fail(Kind::limitsExceeded, "The manifest exceeds the 16 MiB safety limit.");
    }
    const QString manifestPath = joinPath(folder, latin1(package::kManifestEntryName));
    extractEntry(zip, *manifestEntry, manifestPath, package::kMaxManifestBytes, true);
    const Json manifest = package::decodeManifest(readFile(manifestPath));

    QHash<QString, qint64> entrySizes;
    for (const ZipEntry &entry : zip.entries()) {
        entrySizes.insert(entry.name, qint64(entry.uncompressedSize));
    }
    package::ParsedManifest parsed = package::parseManifest(manifest, entrySizes);

    QSet<QString> expected{ latin1(package::kManifestEntryName) };
    for (const package::ParsedCapture &capture : parsed.captures) {
        expected.insert(capture.sourcePath);
    }
    if (expected.size() != qsizetype(zip.entries().size())
        || !std::all_of(expected.begin(), expected.end(),
            [&](const QString &name) { return entrySizes.contains(name); })) {
        fail(Kind::unsafeArchive, "The package contains missing or unlisted entries.");
    }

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
            const ExtractedEntry extracted =
                extractEntry(zip, *zip.find(capture.sourcePath), photoPath, capture.byteLength);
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
            // No task has started yet: releasing them and the folder leaves nothing behind.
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
        ZipContainer zip = openContainer(packagePath);
        validateArchiveHeaders(zip);
        const ZipEntry *entry = zip.find(entryPath);
        if (!entry || entry->uncompressedSize != quint64(byteLength)) {
            fail(Kind::integrityMismatch, "Source does not match the verified project manifest.");
        }
        const ExtractedEntry extracted = extractEntry(zip, *entry, partialPath, byteLength);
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
