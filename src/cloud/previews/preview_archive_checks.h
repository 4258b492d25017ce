#pragma once

#include <QFile>
#include <QString>

namespace korvane {

class ZipContainer;
struct ZipEntry;

// The checks a project package passes before the preview codec reads anything from it, and
// the bounded extraction of its entries. Failures are FormatExceptions with the codec's texts.

// Limits of the package reading. A package holds a manifest and one photo per capture.
inline constexpr qint64 kMaxPreviewArchiveEntries = 501; // 500 captures and the manifest
inline constexpr qint64 kMaxPreviewEntryBytes = 209'715'200; // 200 MiB, one photo
inline constexpr qint64 kMaxPreviewArchiveBytes = 2'147'483'648; // 2 GiB inflated in all
inline constexpr qint64 kMaxPreviewManifestBytes = 16'777'216; // 16 MiB

// Not empty, no leading "/", no backslash, ":" or NUL, and no empty, "." or ".." segment.
bool isSafeArchivePath(const QString &path);

// The central directory: 1 to 501 entries with safe, distinct names, neither encrypted nor
// compressed other than stored or deflate, at most 200 MiB each and 2 GiB together; and no
// folder, symbolic link or local name outside the directory's names.
void validatePreviewArchive(const ZipContainer &archive);

// The declared media type is the one the path's extension stands for (jpg and jpeg:
// "image/jpeg", png, webp, heic, heif), extensions compared exactly.
bool previewMediaTypeMatches(const QString &path, const QString &mediaType);
// Photos the viewer decodes: jpg, jpeg, png and webp (not HEIC or HEIF).
bool isViewerDecodableSource(const QString &path);

// An output stream that refuses to write past its byte limit: each write is counted before it
// happens, so no byte beyond the limit reaches the disk.
class PreviewLimitedOutputStream
{
public:
    PreviewLimitedOutputStream(QFile &file, qint64 limit)
        : m_file(file)
        , m_limit(limit)
    {
    }

    void writeBytes(const char *data, qint64 length);
    void flush();
    qint64 written() const { return m_written; }

private:
    void count(qint64 length);

    QFile &m_file;
    qint64 m_limit;
    qint64 m_written = 0;
};

// Inflates `entry` to the file `targetPath` through a PreviewLimitedOutputStream of `limit`
// bytes; the file is closed before any failure is passed on.
void extractPreviewEntry(
    ZipContainer &archive, const ZipEntry &entry, const QString &targetPath, qint64 limit);

} // namespace korvane
