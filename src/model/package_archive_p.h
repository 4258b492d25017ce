#pragma once

// The package reader's steps over an open archive, before any photo reaches the disk: the
// entry headers' rules, the manifest read within its limit, and the manifest's rules. Files
// and bytes in memory go through the same steps, so what is checked here is what the reader
// checks.

#include "model/package_manifest_p.h"
#include "model/viewer_package_exception.h"
#include "model/zip_container.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <memory>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

namespace korvane::package {

struct ExtractedEntry
{
    qint64 written = 0;
    QString sha256;
};

// Opens a package's archive with the package's entry limit. Throws ViewerPackageException:
// limitsExceeded for too many entries, invalidFile "The ZIP container could not be decoded:
// ..." for the rest.
ZipContainer openArchive(const QString &path);
ZipContainer openArchive(const QByteArray &bytes);

// Every rule an entry's headers must keep: names, methods, sizes, no directories or links.
void validateArchiveHeaders(const ZipContainer &zip);

// Writes the entry's content to the open `target` and hashes it, refusing every byte past
// `limit`. Failures other than ViewerPackageException become invalidFile "A package entry
// could not be extracted: ...".
ExtractedEntry extractEntry(ZipContainer &zip, const ZipEntry &entry, QIODevice &target,
    qint64 limit, bool verifyCrc = false);

// One entry extracted into a new file at `target` from its compressed data handed in piece by
// piece, in order: extractEntry's work and failures, for a reader that reads the archive once.
// A failure is kept rather than thrown, and later pieces are then ignored, so that whoever
// hands them on goes on; `finish` gives the outcome.
class StreamedExtraction
{
public:
    StreamedExtraction(const ZipEntry &entry, const QString &target, qint64 limit);
    ~StreamedExtraction();
    StreamedExtraction(const StreamedExtraction &) = delete;
    StreamedExtraction &operator=(const StreamedExtraction &) = delete;

    // Whether it takes no more data: the content is complete, or the extraction failed.
    bool isDone() const;
    void feed(const char *data, qint64 length);
    // The bytes written and their SHA-256, the file flushed and closed; or the failure.
    ExtractedEntry finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
    std::exception_ptr m_failure;
};

// The manifest entry's bytes, at most 16 MiB and with their CRC-32 checked.
QByteArray extractManifest(ZipContainer &zip);

// Decodes the manifest, applies its rules with the archive's entry sizes, and checks that the
// archive holds exactly the manifest and the photos it lists.
ParsedManifest checkManifest(const ZipContainer &zip, const QByteArray &manifestBytes);

// Shared by the reader's steps: a Latin-1 literal as text, a package failure thrown with a
// fixed English message, and the message of any caught failure.
QString latin1(const char *text);
[[noreturn]] void fail(ViewerPackageFailure kind, const char *message);
QString failureText(const std::exception &failure);

} // namespace korvane::package
