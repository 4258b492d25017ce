#pragma once

#include "base/instant.h"
#include "base/json.h"
#include "model/package_format.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace korvane {

struct KorvaneCapture;
struct KorvaneFolder;
struct KorvaneProject;
struct KorvaneSpace;

namespace package {

// A capture entry of the manifest, keys in the order of the format; `source.path` is the
// capture's imageAssetName.
Json captureManifestEntry(const KorvaneCapture &capture, qint64 byteLength,
    const QString &mediaType, const QString &sha256);

// The whole manifest as the writers put it: the project as given (callers set its
// updatedAt), the folders, spaces and capture entries in list order, and the document
// capabilities the writer claims (a new project's package claims no floor-plan context).
Json buildManifest(const KorvaneProject &project, const QList<KorvaneFolder> &folders,
    const QList<KorvaneSpace> &spaces, const QList<Json> &captureEntries, const Instant &exportedAt,
    const QStringList &capabilities = writtenCapabilities());

} // namespace package
} // namespace korvane
