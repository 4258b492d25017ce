/*
 * Answers what the export flows ask of the main page, reading the workspace at the time of the
 * call and keeping no copy of captures, settings or selection. The quick export gets one bundled
 * subject plus the shown canvas's geometry, while the project export asks for its parts one by one
 * and draws the review through a review source of its own. Busy flag, status and liveness go
 * through a base common to both, so the two exports and the rest of the page see one busy state.
 */
#include "workspace/export/workspace_export_pages.h"

#include "canvas/viewer_canvas.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_view_state.h"
#include "workspace/capture_navigation_controller.h"
#include "workspace/capture_selection_controller.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/layout/workspace_layout_controller.h"
#include "workspace/layout/workspace_screen.h"
#include "workspace/printing/viewport_printing.h"
#include "workspace/workspace_page.h"

namespace korvane {

template <class ExportPage>
bool WorkspaceExportPageBasics<ExportPage>::isBusy() const
{
    return m_workspace.page().status().isBusy();
}

template <class ExportPage>
void WorkspaceExportPageBasics<ExportPage>::setBusy(bool busy)
{
    m_workspace.page().status().setBusy(busy);
}

template <class ExportPage>
void WorkspaceExportPageBasics<ExportPage>::setStatus(const QString &text, bool isError)
{
    m_workspace.page().status().setStatus(text, isError);
}

template <class ExportPage>
bool WorkspaceExportPageBasics<ExportPage>::isActive() const
{
    return m_workspace.page().liveness().isActive();
}

template <class ExportPage>
QWidget *WorkspaceExportPageBasics<ExportPage>::dialogParent() const
{
    return &m_page;
}

// The base's members are defined in this source file and not in the header, so other sources can
// link only against these two instantiations. A page built on another export interface needs its
// own line here.
template class WorkspaceExportPageBasics<QuickExportPage>;
template class WorkspaceExportPageBasics<ProjectExportPage>;

std::optional<QuickExportSubject> WorkspaceQuickExportPage::subject() const
{
    const PageViewState &view = m_workspace.page().view();
    // Without a selected capture or its photo bytes there is nothing to draw, and the caller gets
    // no subject instead of a half-filled one.
    if (!view.selectedCapture || !view.photoBytes) {
        return std::nullopt;
    }
    const std::optional<ViewerCapture> visible = m_workspace.selection().visibleCapture();
    if (!visible) {
        return std::nullopt;
    }
    QuickExportSubject subject;
    subject.visibleCapture = visible->capture;
    subject.photoBytes = *view.photoBytes;
    subject.package = view.package;
    const WorkspaceExportReview &review = *m_workspace.seams().exportReview;
    // The lines hidden by the user and by the review are joined: {a, b} and {b, c} leave out a, b
    // and c. A capture without an entry gives an empty set. The nullopt stands where a project
    // export passes its freshly loaded review.
    subject.hiddenLineIds = view.hiddenLineIds.value(visible->capture.id);
    subject.hiddenLineIds.unite(review.hiddenLineIds(*visible, std::nullopt));
    subject.overlayPainter = review.painter(*visible, std::nullopt);
    subject.measuredAnchorIds = m_workspace.navigation().measuredTarnelAnchorsFor(visible->capture);
    subject.showMeasurementUnits = m_workspace.page().settings().showMeasurementUnits;
    return subject;
}

QuickExportViewport WorkspaceQuickExportPage::viewport() const
{
    const KorvaneViewerCanvas *canvas = shownPhotoCanvas(m_workspace);
    if (!canvas) {
        return {};
    }
    return { .visibleRect = canvas->visibleRect(),
        .canvasSize = canvas->canvasSize(),
        .quarterTurns = canvas->quarterTurns() };
}

WorkspaceProjectExportPage::WorkspaceProjectExportPage(
    KorvaneViewerPage &page, KorvaneWorkspaceController &workspace)
    : WorkspaceExportPageBasics(page, workspace)
    , m_review(
          *workspace.seams().exportReview, [controller = &workspace](const QString &captureId) {
              // Looked up at each call through the captured controller, so a line hidden after
              // this page was made still counts; the controller must outlive this page.
              return controller->page().view().hiddenLineIds.value(captureId);
          })
{
}

std::shared_ptr<const ViewerProjectPackage> WorkspaceProjectExportPage::package() const
{
    return m_workspace.page().view().package;
}

QList<ViewerCapture> WorkspaceProjectExportPage::effectiveCaptures() const
{
    return m_workspace.selection().effectiveCaptures();
}

ViewerCapture WorkspaceProjectExportPage::effectiveCapture(const ViewerCapture &capture) const
{
    return m_workspace.selection().effectiveCapture(capture);
}

KorvaneCapture WorkspaceProjectExportPage::visibleCapture(const ViewerCapture &capture) const
{
    // The document is swapped in a copy; the capture passed in stays as it was.
    KorvaneCapture visible = capture.capture;
    visible.document = m_workspace.selection().visibleDocumentFor(capture);
    return visible;
}

QSet<QString> WorkspaceProjectExportPage::archivedCaptureIds()
{
    return m_workspace.archivedCaptureIds();
}

std::optional<QString> WorkspaceProjectExportPage::selectedCaptureId() const
{
    const std::optional<ViewerCapture> &selected = m_workspace.page().view().selectedCapture;
    return selected ? std::optional<QString>(selected->capture.id) : std::nullopt;
}

QSet<QString> WorkspaceProjectExportPage::measuredAnchorIds(const KorvaneCapture &capture) const
{
    return m_workspace.navigation().measuredTarnelAnchorsFor(capture);
}

ViewerSettings WorkspaceProjectExportPage::settings() const
{
    return m_workspace.page().settings();
}

} // namespace korvane
