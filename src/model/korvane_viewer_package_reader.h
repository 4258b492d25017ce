#pragma once

#include "model/viewer_package_exception.h"
#include "model/viewer_project_package.h"

#include <QFuture>
#include <QString>

namespace korvane {

// Turns a package file into an open package. Every package from outside enters here: the
// file and its zip container are tested against every limit, the manifest against every
// rule, and the whole package is refused on the first broken rule (nothing is repaired).
// `open` extracts and verifies every photo; `openProgressive` reads only the manifest and
// registers one extraction per photo with ViewerSourceStore. Stateless; one constant
// instance serves every caller. Failures are ViewerPackageException with an English
// message; a failed open leaves no extraction folder behind.
class KorvaneViewerPackageReader
{
public:
    // Both run the open in a background worker; the future fails with the open's failure.
    QFuture<ViewerProjectPackage> open(const QString &path) const;
    // Call on the UI thread: the photo tasks are registered there once the worker is done.
    QFuture<ViewerProjectPackage> openProgressive(const QString &path) const;

    // The whole open, on the calling thread.
    ViewerProjectPackage openPackage(const QString &path, bool metadataOnly = false) const;

    // One progressive photo extraction: the container is checked again (the file may have
    // changed), the entry goes to "<photoPath>.partial" and is moved into place only when
    // its length and SHA-256 match; no ".partial" file outlives a failure.
    static void extractProgressiveSource(const QString &packagePath, const QString &entryPath,
        const QString &photoPath, qint64 byteLength, const QString &sha256);

    // Prefix of extraction folders in the system's temporary folder.
    static QString extractionFolderPrefix() { return QStringLiteral("korvane-viewer-"); }
};

} // namespace korvane
