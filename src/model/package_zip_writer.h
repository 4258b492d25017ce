#pragma once

#include "base/instant.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace korvane::package {

// A file copied into the package under its entry name, streamed from disk.
struct ZipFileEntry
{
    QString name;
    QString sourcePath;
};

// Writes a package file: "manifest.json" first, then the files in list order, every entry
// deflated and stamped with `writtenAt` as its modification time. Throws FileException; the
// caller removes what is left of a failed write.
void writePackageZip(const QString &path, const QByteArray &manifest,
    const QList<ZipFileEntry> &files, const Instant &writtenAt);

} // namespace korvane::package
