#pragma once

// Reading and checking a package manifest, shared by the package reader and the revision
// writer (which runs the same rules over every manifest it builds before writing it).

#include "base/json.h"
#include "model/korvane_capture.h"
#include "model/korvane_folder.h"
#include "model/korvane_project.h"
#include "model/korvane_space.h"

#include <QHash>
#include <QList>
#include <QString>

namespace korvane::package {

struct ParsedCapture
{
    // The capture record as the package gives it: the project's id, the source path as
    // image asset name, the descriptor's original file name, no source image asset name.
    KorvaneCapture capture;
    QString sourcePath;
    QString mediaType;
    qint64 byteLength = 0;
    QString sha256;
};

struct ParsedManifest
{
    KorvaneProject project;
    QList<KorvaneFolder> folders;
    QList<KorvaneSpace> spaces;
    QList<ParsedCapture> captures;
};

// Decodes the manifest bytes as strict UTF-8 JSON with an object root. Throws
// ViewerPackageException(invalidFile) "The manifest is not valid UTF-8 JSON: ...".
Json decodeManifest(const QByteArray &bytes);

// Applies every manifest rule of the format in order; `entrySizes` gives the uncompressed
// size of each archive entry by name. Throws ViewerPackageException for a broken rule and
// other failures (FormatException) for values of a wrong JSON type that the rules leave
// to the caller.
ParsedManifest parseManifest(const Json &manifest, const QHash<QString, qint64> &entrySizes);

} // namespace korvane::package
