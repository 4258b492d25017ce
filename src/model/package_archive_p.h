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
