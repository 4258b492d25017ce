#pragma once

#include "model/viewer_project_package.h"

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QString>
#include <QStringList>

namespace korvane::testing {

// A photo of `width` × `height` in two colours, encoded as "jpg" or "png".
QByteArray exportPhotoBytes(int width, int height, const char *format = "jpg");
// A capture of a photo of that recorded size with `lines` measured lines on the default layer.
KorvaneCapture exportCapture(const QString &id, qint64 width, qint64 height, int lines = 2);

// Writes a 60 × 40 photo into `folder` and gives the package capture that points at it.
ViewerCapture writeExportSource(
    const QString &folder, const QString &id, std::optional<QString> folderId = std::nullopt);

// Runs the event loop until the future ends; its value, or rethrows its failure.
QByteArray awaitBytes(QFuture<QByteArray> future);
QImage awaitImage(QFuture<QImage> future);

// Runs a poppler tool over a PDF and gives what it prints; empty when the tool is missing.
QString runPdfTool(const QString &tool, const QStringList &arguments, const QByteArray &pdf);

} // namespace korvane::testing
