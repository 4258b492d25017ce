#pragma once

#include "model/korvane_capture.h"
#include "model/viewer_project_package.h"
#include "workspace/export/export_composite.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace korvane {

// What one project export writes.
enum class ViewerProjectExportMode {
    annotatedPngs, // one PNG per photo
    annotatedJpgs, // one JPG per photo, quality 92
    individualPdfs, // one PDF photo sheet per photo
    projectReport, // one PDF report of all photos
    folderReports, // one PDF report per folder that holds exported photos
};

inline bool isReportMode(ViewerProjectExportMode mode)
{
    return mode == ViewerProjectExportMode::projectReport
        || mode == ViewerProjectExportMode::folderReports;
}

// "png", "jpg" or "pdf".
QString projectExportExtension(ViewerProjectExportMode mode);

// One photo to export: the capture as the tab shows it (its photo file, length and SHA-256),
// the record to draw with its visible document, the lines not to draw and the review overlay.
struct ViewerProjectExportItem
{
    ViewerCapture source;
    KorvaneCapture capture;
    QSet<QString> hiddenLineIds;
    ViewerExportOverlayPainter overlayPainter;
};

// The photo now being exported, 1-based, of `total`, with its display name.
struct ViewerProjectExportProgress
{
    int current = 0;
    int total = 0;
    QString label;

    bool operator==(const ViewerProjectExportProgress &) const = default;
};

// The folder a run created and the files it wrote there, in writing order.
struct ViewerProjectExportResult
{
    QString directory;
    QStringList files;
    ViewerProjectExportMode mode = ViewerProjectExportMode::annotatedPngs;
};

} // namespace korvane
