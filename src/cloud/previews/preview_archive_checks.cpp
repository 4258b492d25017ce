/*
 * Checks a ZIP archive's directory against path, size and type limits and extracts single entries
 * under a byte limit. validatePreviewArchive looks only at what the headers declare, while
 * extractPreviewEntry counts the bytes really produced, so a size declared too small does not lift
 * the limit. Broken archive rules surface as FormatException, trouble with the target file as
 * FileException.
 */
#include "cloud/previews/preview_archive_checks.h"

#include "base/failure.h"
#include "base/files.h"
#include "model/zip_container.h"

#include <QSet>

namespace korvane {

namespace {

[[noreturn]] void failPreviewArchive(const char *text)
{
    throw FormatException(QString::fromLatin1(text));
}

// Letter case is kept, so "a.JPG" gives "JPG", which matches no type below. A dot in a folder name
// counts too: "a.b/c" gives "b/c", which matches none either.
QString extensionOf(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot < 0 ? QString() : path.mid(dot + 1);
}

// `names` and `total` carry over from entry to entry, which is how duplicates and the overall size
// are caught.
void checkDirectoryEntry(const ZipEntry &entry, QSet<QString> &names, qint64 &total)
{
    if (!isSafeArchivePath(entry.name) || names.contains(entry.name)) {
        failPreviewArchive("Legacy preview archive path is unsafe.");
    }
    names.insert(entry.name);
    // ZIP method 0 is stored, 8 is deflate. The size is bounded while still unsigned, so the cast
    // and the sum below cannot overflow.
    if (entry.isEncrypted() || (entry.method != 0 && entry.method != 8)
        || entry.uncompressedSize > static_cast<quint64>(kMaxPreviewEntryBytes)) {
        failPreviewArchive("Legacy preview archive entry is unsafe.");
    }
    total += static_cast<qint64>(entry.uncompressedSize);
    if (total > kMaxPreviewArchiveBytes) {
        failPreviewArchive("Legacy preview archive expands too far.");
    }
}

} // namespace

bool isSafeArchivePath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(u'\\') || path.contains(u':')
        || path.contains(QChar(0))) {
        return false;
    }
    const QStringList segments = path.split(u'/');
    for (const QString &segment : segments) {
        // Splitting keeps empty parts, so "a//b" fails, and so does "a/", the usual form of a
        // directory entry.
        if (segment.isEmpty() || segment == u"." || segment == u"..") {
            return false;
        }
    }
    return true;
}

void validatePreviewArchive(const ZipContainer &archive)
{
    const std::vector<ZipEntry> &entries = archive.entries();
    if (entries.empty() || static_cast<qint64>(entries.size()) > kMaxPreviewArchiveEntries) {
        failPreviewArchive("Legacy preview archive is outside limits.");
    }
    QSet<QString> names;
    qint64 total = 0;
    for (const ZipEntry &entry : entries) {
        checkDirectoryEntry(entry, names, total);
    }
    // The members as their local headers and attributes describe them.
    for (const ZipEntry &entry : entries) {
        // The local header's name must be one of the directory's names, so this loop has to wait
        // until the first one has collected them all.
        if (entry.isDirectory() || entry.isSymbolicLink() || !names.contains(entry.localName)) {
            failPreviewArchive("Legacy preview archive is unsafe.");
        }
    }
}

bool previewMediaTypeMatches(const QString &path, const QString &mediaType)
{
    const QString extension = extensionOf(path);
    if (extension == u"jpg" || extension == u"jpeg") {
        return mediaType == u"image/jpeg";
    }
    if (extension == u"png" || extension == u"webp" || extension == u"heic"
        || extension == u"heif") {
        // These extensions equal their media subtype, so "heic" needs exactly "image/heic"; "jpg"
        // is handled above because its subtype is "jpeg".
        return mediaType == QStringLiteral("image/") + extension;
    }
    return false;
}

// Narrower than previewMediaTypeMatches: "heic" and "heif" have a valid media type there but are
// not decodable here.
bool isViewerDecodableSource(const QString &path)
{
    const QString extension = extensionOf(path);
    return extension == u"jpg" || extension == u"jpeg" || extension == u"png"
        || extension == u"webp";
}

void PreviewLimitedOutputStream::count(qint64 length)
{
    if (length < 0) {
        throw FormatException(QStringLiteral("Preview extraction length is invalid."));
    }
    // Reaching the limit exactly is allowed: with a limit of 100, writes of 60 and 40 pass and one
    // more byte throws. The sum is not taken back, so later writes fail as well.
    m_written += length;
    if (m_written > m_limit) {
        throw FormatException(QStringLiteral("Preview extraction exceeded its limit."));
    }
}

void PreviewLimitedOutputStream::writeBytes(const char *data, qint64 length)
{
    // Counting comes first, so a block that would pass the limit never reaches the file.
    count(length);
    if (length > 0 && m_file.write(data, length) != length) {
        throw FileException(FileFailure::writeFailed, m_file.errorString());
    }
}

void PreviewLimitedOutputStream::flush()
{
    if (!m_file.flush()) {
        throw FileException(FileFailure::writeFailed, m_file.errorString());
    }
}

// An existing target is emptied on opening. On failure the file is closed but not removed, so a
// partly written target can remain.
void extractPreviewEntry(
    ZipContainer &archive, const ZipEntry &entry, const QString &targetPath, qint64 limit)
{
    QFile file(targetPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw FileException(FileFailure::createFailed, file.errorString());
    }
    PreviewLimitedOutputStream output(file, limit);
    try {
        archive.extract(entry, limit,
            [&output](const char *data, qint64 length) { output.writeBytes(data, length); });
        // QFile::close does not report flush errors, so buffered data is flushed explicitly while
        // a failure can still be thrown.
        output.flush();
    } catch (const ZipException &failure) {
        // Only the ZIP reader's own failures are reworded as a format error; a passed limit or a
        // failed write goes on unchanged through the branch below.
        file.close();
        throw FormatException(
            QStringLiteral("Legacy preview ZIP is invalid: ") + failure.message());
    } catch (...) {
        file.close();
        throw;
    }
    file.close();
}

} // namespace korvane
