#pragma once

#include "model/korvane_capture.h"
#include "model/korvane_folder.h"
#include "model/korvane_project.h"
#include "model/korvane_space.h"

#include <QFuture>
#include <QList>
#include <QString>

namespace korvane {

// One capture of an open package: its record and the local file of its photo.
struct ViewerCapture
{
    KorvaneCapture capture; // imageAssetName is the photo's path inside the package
    QString sourcePath{}; // the photo file in the extraction folder, or a photo edit's file
    QString mediaType{};
    qint64 byteLength = 0;
    QString sha256{};

    bool operator==(const ViewerCapture &) const = default;
};

// A package file the reader has accepted. The package owns its extraction folder until
// dispose(); records derived from it (metadata preservation, replaced capture lists) may
// share the folder, and only one of them is disposed. Immutable; may cross threads.
struct ViewerProjectPackage
{
    QString path; // absolute path of the package file
    QString sha256; // of the whole file
    QString extractionDirectory;
    KorvaneProject project;
    QList<KorvaneFolder> folders; // manifest order
    QList<KorvaneSpace> spaces; // manifest order
    QList<ViewerCapture> captures; // manifest order

    bool operator==(const ViewerProjectPackage &) const = default;

    const ViewerCapture *captureById(const QString &captureId) const;

    // On the UI thread: releases the package's photo tasks (waiting ones fail, running
    // ones are waited for), then deletes the extraction folder; file-system failures
    // while deleting are ignored.
    QFuture<void> dispose() const;
    // For a package opened whole (it has no photo tasks), on any thread: deletes the
    // extraction folder now; file-system failures are ignored.
    void removeExtractionFolder() const;
};

} // namespace korvane
