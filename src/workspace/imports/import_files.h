#pragma once

#include "base/background_outcome.h"

#include <QByteArray>
#include <QFuture>
#include <QSize>
#include <QString>

namespace korvane {

// The pixel size of a photo file, read from its header off the UI thread. Fails with
// FileException when the file cannot be opened and FormatException when it is no photo.
QFuture<BackgroundOutcome<QSize>> readImportPhotoSize(const QString &path);

// A floor-plan file's bytes: at most one byte more than the import accepts, so that a huge
// file is refused by its size without being read whole. Throws FileException.
QByteArray readFloorPlanFile(const QString &path);

// A new owner-only folder in the temporary folder ("korvane-viewer-floor-plan-…") holding the
// PNG as "floor-plan.png", written and flushed; gives the PNG's path. The caller removes the
// folder (its parent) when the import ends.
QString writeFloorPlanPng(const QByteArray &png);

// Removes the folder and its content; failures are ignored.
void removeFloorPlanFolder(const QString &pngPath);

} // namespace korvane
