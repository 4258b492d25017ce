#pragma once

#include "workspace/export/korvane_viewer_export_service.h"
#include "workspace/export/viewer_project_export_types.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace korvane {

class CaptureSourceReader;

// Exports many captures of the open package in one run: annotated PNG or JPG images, one PDF
// photo sheet per photo, one PDF report of the project, or one report per folder. Each run
// creates its own uniquely named folder, reads every source photo again and checks its length
// and SHA-256 against the package before drawing it, reports progress before each photo, and
// removes its folder when anything fails. Photos go one after another; the caller runs one
// run at a time. Call it on the UI thread.
class ViewerProjectExportService
{
public:
    using Progress = std::function<void(const ViewerProjectExportProgress &progress)>;
    using Clock = std::function<QDateTime()>;

    // Without a reader the photos come through the process-wide source store; without a clock
    // the local time is read.
    explicit ViewerProjectExportService(KorvaneViewerExportService exporter = {},
        std::shared_ptr<CaptureSourceReader> reader = {}, Clock clock = {});

    // The run's result, or its first failure (FormatException "Za izvoz izberi vsaj eno
    // fotografijo." before anything is made for no items) after its folder was removed.
    QFuture<ViewerProjectExportResult> exportCaptures(const QString &parentFolder,
        const QList<ViewerProjectExportItem> &items,
        const QHash<QString, QSet<QString>> &measuredAnchorIds, ViewerProjectExportMode mode,
        Progress progress, const ViewerProjectPackage &package, bool showMeasurementUnits) const;

private:
    KorvaneViewerExportService m_exporter;
    std::shared_ptr<CaptureSourceReader> m_reader;
    Clock m_clock;
};

} // namespace korvane
