/*
 * Answers the printing code's questions from the live workspace. Each call reads the page's
 * status, liveness or view state, or looks for the canvas again, so nothing is cached between
 * calls. Both constructor arguments are held by reference and must outlive the use of this object.
 */
#include "workspace/printing/workspace_viewport_print_page.h"

#include "canvas/viewer_canvas.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_view_state.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/workspace_page.h"

namespace korvane {

WorkspaceViewportPrintPage::WorkspaceViewportPrintPage(
    KorvaneViewerPage &page, KorvaneWorkspaceController &workspace)
    : m_page(page)
    , m_workspace(workspace)
{
}

bool WorkspaceViewportPrintPage::isBusy() const
{
    return m_workspace.page().status().isBusy();
}

bool WorkspaceViewportPrintPage::isActive() const
{
    return m_workspace.page().liveness().isActive();
}

void WorkspaceViewportPrintPage::setStatus(const QString &text, bool isError)
{
    m_workspace.page().status().setStatus(text, isError);
}

std::optional<QString> WorkspaceViewportPrintPage::selectedPhotoName() const
{
    const std::optional<ViewerCapture> &selected = m_workspace.page().view().selectedCapture;
    return selected ? std::optional<QString>(selected->capture.displayPhotoName()) : std::nullopt;
}

bool WorkspaceViewportPrintPage::hasCanvas() const
{
    return shownPhotoCanvas(m_workspace) != nullptr;
}

QByteArray WorkspaceViewportPrintPage::visibleViewportPng()
{
    // The canvas is dereferenced without a check, so `hasCanvas` has to be true right before this
    // call; `printCurrentViewport` tests it in the same pass.
    return shownPhotoCanvas(m_workspace)->captureVisibleViewportPng();
}

QObject *WorkspaceViewportPrintPage::context() const
{
    return &m_page;
}

} // namespace korvane
