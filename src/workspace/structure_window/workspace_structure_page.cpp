/*
 * Answers the structure edits' questions about the page and carries out their changes by passing
 * each call to the workspace's page, selection, navigation or state. Nothing is cached, so two
 * calls in one edit can give different answers if the page changed in between. Only the package as
 * shown is put together here, from the open package and the selection's captures.
 */
#include "workspace/structure_window/workspace_structure_page.h"

#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "workspace/capture_navigation_controller.h"
#include "workspace/capture_selection_controller.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/workspace_page.h"

namespace korvane {

WorkspaceStructurePage::WorkspaceStructurePage(KorvaneWorkspaceController &workspace)
    : m_workspace(workspace)
{
}

bool WorkspaceStructurePage::isMounted() const
{
    return m_workspace.page().liveness().isActive();
}

bool WorkspaceStructurePage::isBusy() const
{
    return m_workspace.page().status().isBusy();
}

void WorkspaceStructurePage::setBusy(bool busy)
{
    m_workspace.page().status().setBusy(busy);
}

void WorkspaceStructurePage::holdBusy(quint64 ticket)
{
    // Kind and ticket together name the holder; `releaseBusy` builds the same pair, so it must be
    // given the ticket used here.
    m_workspace.page().status().holdBusy({ PageBusyHolder::Kind::structurePublish, ticket });
}

void WorkspaceStructurePage::releaseBusy(quint64 ticket)
{
    m_workspace.page().status().releaseBusy({ PageBusyHolder::Kind::structurePublish, ticket });
}

void WorkspaceStructurePage::setStatus(const QString &text, bool isError)
{
    m_workspace.page().status().setStatus(text, isError);
}

bool WorkspaceStructurePage::statusIsError() const
{
    return m_workspace.page().status().isError();
}

bool WorkspaceStructurePage::isEditMode() const
{
    return m_workspace.page().view().editMode;
}

bool WorkspaceStructurePage::canEdit() const
{
    return m_workspace.canEdit();
}

bool WorkspaceStructurePage::requireEditAccess()
{
    // Asks the selection, not the workspace as `canEdit` does, and is not const.
    return m_workspace.selection().requireEditAccess();
}

bool WorkspaceStructurePage::hasDirtyEdits() const
{
    return m_workspace.selection().hasDirtyEdits();
}

PagePackage WorkspaceStructurePage::package() const
{
    return m_workspace.page().view().package;
}

std::optional<ViewerProjectPackage> WorkspaceStructurePage::displayPackage() const
{
    // Read once into a local, so the check and the copy below concern the same package.
    const PagePackage open = package();
    if (!open) {
        return std::nullopt;
    }
    // A copy, so that exchanging its captures leaves the open package as it is.
    ViewerProjectPackage shown = *open;
    // Drafts built from this package therefore start from the captures in effect now, not from
    // those stored in the open package.
    shown.captures = m_workspace.selection().effectiveCaptures();
    return shown;
}

std::optional<QString> WorkspaceStructurePage::accountId() const
{
    return m_workspace.page().accountId();
}

int WorkspaceStructurePage::activeSessionIndex() const
{
    WorkspacePage &page = m_workspace.page();
    // Counts from 0 in tab order; by Qt's convention `indexOf` gives -1 when the active tab is not
    // in the list.
    return int(page.openTabs().indexOf(page.activeTab()));
}

void WorkspaceStructurePage::clearDraggedTreeCapture()
{
    m_workspace.state().treeDragCapture.reset();
}

void WorkspaceStructurePage::showProjectGrid()
{
    m_workspace.navigation().showProjectGrid();
}

QWidget *WorkspaceStructurePage::dialogParent() const
{
    return m_workspace.page().dialogParent();
}

} // namespace korvane
