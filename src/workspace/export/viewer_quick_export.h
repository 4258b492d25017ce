#pragma once

#include "model/viewer_project_package.h"
#include "workspace/export/korvane_viewer_export_service.h"

#include <QObject>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <optional>

class QWidget;

namespace korvane {

class ExportFileDialogs;

// The shown photo as the quick export takes it: the visible capture (edited document, the
// view's layers), its photo bytes, and what the page draws over it.
struct QuickExportSubject
{
    KorvaneCapture visibleCapture;
    QByteArray photoBytes;
    std::shared_ptr<const ViewerProjectPackage> package; // none for a standalone photo
    QSet<QString> hiddenLineIds;
    QSet<QString> measuredAnchorIds;
    ViewerExportOverlayPainter overlayPainter;
    bool showMeasurementUnits = true;
};

// What the photo view shows: its visible rectangle, its size and its quarter turns; empty and
// zero when the view is not there.
struct QuickExportViewport
{
    QRectF visibleRect;
    QSizeF canvasSize;
    int quarterTurns = 0;
};

// What the quick export reads and changes of the page.
class QuickExportPage
{
public:
    virtual ~QuickExportPage();
    virtual bool isBusy() const = 0;
    virtual void setBusy(bool busy) = 0;
    // Replaces the page's status (a failure when `isError`).
    virtual void setStatus(const QString &text, bool isError) = 0;
    // Mounted and not being disposed.
    virtual bool isActive() const = 0;
    virtual QWidget *dialogParent() const = 0;
    // None unless a capture is selected, its photo is loaded and its visible capture exists.
    virtual std::optional<QuickExportSubject> subject() const = 0;
    virtual QuickExportViewport viewport() const = 0;
};

// Exports the shown photo as "png", "jpg" or "pdf", or the zoomed view: the save dialog with
// the suggested name, the busy flag and the status texts, then the file written through a
// temporary file beside it, so that a failed write leaves the file the user chose as it was.
class ViewerQuickExport : public QObject
{
public:
    ViewerQuickExport(QuickExportPage &page, KorvaneViewerExportService service,
        std::shared_ptr<ExportFileDialogs> dialogs, QObject *parent = nullptr);

    void exportCurrent(const QString &format, bool viewportOnly = false);

private:
    void run(const QString &format, bool viewportOnly, const QuickExportSubject &subject,
        const QString &path);
    void finish(const QString &format, const QString &path, std::exception_ptr failure);

    QuickExportPage &m_page;
    KorvaneViewerExportService m_service;
    std::shared_ptr<ExportFileDialogs> m_dialogs;
};

} // namespace korvane
