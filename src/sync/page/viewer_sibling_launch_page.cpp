/*
 * Answers the questions and carries out the actions of a sibling launch on one viewer page.
 * Queries read the page's current state, while actions go to its workspace, its cloud
 * synchronisation or the seams handed in. The page is held weakly and tested before use, since a
 * launch may still be running when the page closes. Optional actions then end in a finished
 * future, but opening a project fails, so that the caller cannot take it for opened.
 */
#include "sync/page/viewer_sibling_launch_page.h"

#include "bridge/page/viewer_tarnel_connection_dialog.h"
#include "editing/edit_controller.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "sync/page/cloud_refresh_controller.h"
#include "sync/page/page_cloud_sync.h"
#include "sync/page/tarnel_launch_dialog.h"
#include "teams/viewer_team_opened_project.h"
#include "workspace/capture_navigation_controller.h"
#include "workspace/korvane_workspace_controller.h"

#include <QApplication>

#include <stdexcept>

namespace korvane {

namespace {

// The error travels in the future and is not thrown at the call, so callers handle it like a
// failure of the opening itself.
QFuture<void> notAvailable(const char *what)
{
    return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error(what)));
}

// Null when the page is gone or its workspace is of another type; both users below then do
// nothing.
CaptureNavigationController *navigationOf(KorvaneViewerPage *page)
{
    auto *workspace =
        page ? dynamic_cast<KorvaneWorkspaceController *>(&page->workspace()) : nullptr;
    return workspace ? &workspace->navigation() : nullptr;
}

} // namespace

ViewerSiblingLaunchPage::ViewerSiblingLaunchPage(KorvaneViewerPage &page, SiblingLaunchSeams seams)
    : m_page(&page)
    , m_seams(std::move(seams))
{
}

bool ViewerSiblingLaunchPage::isMounted() const
{
    return m_page && m_page->liveness().isMounted();
}

bool ViewerSiblingLaunchPage::isDisposing() const
{
    // A page that is gone counts as disposing, the opposite default to isMounted() and isBusy(),
    // so a launch sees it as closing and not as idle.
    return !m_page || m_page->liveness().isDisposing();
}

bool ViewerSiblingLaunchPage::isBusy() const
{
    return m_page && m_page->status().isBusy();
}

bool ViewerSiblingLaunchPage::isHandlingInvitation() const
{
    PageCloudSync *sync = m_page ? PageCloudSync::of(*m_page) : nullptr;
    return sync && sync->parts().invitations->isHandling();
}

bool ViewerSiblingLaunchPage::isCloudDialogOpen() const
{
    // The seam is tested before it is called, because calling an empty std::function throws.
    return m_seams.isCloudDialogOpen && m_seams.isCloudDialogOpen();
}

// The page fills its window; a modal widget (a dialog or another screen over it) takes the
// input from it.
bool ViewerSiblingLaunchPage::isTopmost() const
{
    return m_page && !QApplication::activeModalWidget();
}

bool ViewerSiblingLaunchPage::hasCloudService() const
{
    return m_page && m_page->inputs().cloudService;
}

std::optional<QString> ViewerSiblingLaunchPage::signedInAccountId() const
{
    if (!m_page || !m_page->account()) {
        return std::nullopt;
    }
    return m_page->account()->id;
}

void ViewerSiblingLaunchPage::updateInstallationReporting()
{
    if (m_page) {
        m_page->cloudSync().updateInstallationReporting();
    }
}

QFuture<bool> ViewerSiblingLaunchPage::askAboutReceipt(const QString &message, bool offerSignIn)
{
    if (!m_page) {
        // False here stands for a question that was never asked as well as for what the dialog may
        // answer.
        return QtFuture::makeReadyFuture(false);
    }
    return askTarnelLaunchDialog(message, offerSignIn, m_page);
}

QFuture<void> ViewerSiblingLaunchPage::showCloudProjects(bool resumeInvitation)
{
    if (!m_page || !m_seams.showCloudProjects) {
        // Finishing at once lets a caller that waits for the dialog to close go on without one.
        return QtFuture::makeReadyFuture();
    }
    return m_seams.showCloudProjects(resumeInvitation);
}

QFuture<void> ViewerSiblingLaunchPage::refreshCloudProjects(bool background)
{
    PageCloudSync *sync = m_page ? PageCloudSync::of(*m_page) : nullptr;
    return sync ? sync->refresh().refreshCloudProjects(background) : QtFuture::makeReadyFuture();
}

void ViewerSiblingLaunchPage::exitApplication()
{
    // An exit that was not supplied is skipped, so the call then has no effect.
    if (m_page && m_page->inputs().exit) {
        m_page->inputs().exit();
    }
}

QFuture<void> ViewerSiblingLaunchPage::openSharedProject(const ViewerTeamSharedProject &project)
{
    return m_page ? m_page->cloudSync().openSharedProject(project)
                  : notAvailable("the page is gone");
}

QFuture<void> ViewerSiblingLaunchPage::openCloudProject(const ViewerCloudProject &project)
{
    if (!m_page || !m_seams.openCloudProject) {
        return notAvailable("no cloud project opening");
    }
    return m_seams.openCloudProject(project);
}

QFuture<void> ViewerSiblingLaunchPage::retryFailedFloorPlanDownloads(
    const QString &ownerId, const QString &projectId)
{
    if (!m_page || !m_seams.retryFailedFloorPlanDownloads) {
        return QtFuture::makeReadyFuture();
    }
    return m_seams.retryFailedFloorPlanDownloads(ownerId, projectId);
}

QFuture<void> ViewerSiblingLaunchPage::refreshLinkedStructure()
{
    // The false is fixed here; callers of this interface cannot choose the flag.
    return m_page ? m_page->cloudSync().refreshLinkedStructure(false) : QtFuture::makeReadyFuture();
}

std::optional<QString> ViewerSiblingLaunchPage::openProjectId() const
{
    // A tab can be shown without a package, so the package is tested before its project is read.
    if (!m_page || !m_page->tabs().view().package) {
        return std::nullopt;
    }
    return m_page->tabs().view().package->project.id;
}

std::optional<QString> ViewerSiblingLaunchPage::activeCloudOwnerId() const
{
    return m_page ? m_page->tabs().view().cloudOwnerId : std::nullopt;
}

std::optional<ViewerTeamSharedProject> ViewerSiblingLaunchPage::openedSharedProject() const
{
    // Nullopt also covers a tab that shows a project which is not shared.
    if (!m_page || !m_page->tabs().view().sharedProject) {
        return std::nullopt;
    }
    return m_page->tabs().view().sharedProject->project();
}

bool ViewerSiblingLaunchPage::hasSpace(const QString &spaceId) const
{
    if (!m_page || !m_page->tabs().view().package) {
        return false;
    }
    for (const KorvaneSpace &space : m_page->tabs().view().package->spaces) {
        if (space.id == spaceId) {
            return true;
        }
    }
    return false;
}

void ViewerSiblingLaunchPage::showProjectGrid(bool allowBusy, bool clearSelection)
{
    if (CaptureNavigationController *navigation = navigationOf(m_page)) {
        navigation->showProjectGrid(allowBusy, clearSelection);
    }
}

QFuture<void> ViewerSiblingLaunchPage::selectSpace(const QString &spaceId)
{
    CaptureNavigationController *navigation = navigationOf(m_page);
    // A navigation can only come from a live page, so testing it also covers m_page in the rest of
    // the method.
    if (!navigation || !m_page->tabs().view().package) {
        return QtFuture::makeReadyFuture();
    }
    for (const KorvaneSpace &space : m_page->tabs().view().package->spaces) {
        if (space.id == spaceId) {
            return navigation->selectSpaceFromTree(space);
        }
    }
    // An id that the open package does not contain leaves the selection alone and is not reported
    // as an error.
    return QtFuture::makeReadyFuture();
}

QFuture<std::optional<ViewerTarnelConnectionChoice>> ViewerSiblingLaunchPage::chooseConnection(
    const ViewerTarnelRequest &request, const QList<ViewerCloudProject> &projects)
{
    if (!m_page) {
        // The empty optional is typed out so that the future carries "no choice" and not a bare
        // nullopt.
        return QtFuture::makeReadyFuture(std::optional<ViewerTarnelConnectionChoice>());
    }
    return chooseTarnelConnection(request, projects, m_page);
}

namespace {

bool hasEditsOf(const PageViewState &view, const QString &projectId)
{
    // An unset cloud id differs from every string, so a local tab never counts: with no id set and
    // "p1" asked for, the views are unequal and the answer is false.
    if (view.cloudProjectId != projectId) {
        return false;
    }
    for (const std::shared_ptr<ViewerEditController> &editor : view.editors) {
        // Either state is enough. An editor that is no longer dirty still counts while it has
        // unpublished changes, and null editors are passed over.
        if (editor && (editor->isDirty() || editor->hasUnpublishedChanges())) {
            return true;
        }
    }
    return false;
}

} // namespace

// The shown tab's view lives on the page until it leaves the tab; the others in their records.
bool ViewerSiblingLaunchPage::hasPendingEdits(const QString &projectId) const
{
    if (!m_page) {
        return false;
    }
    const PageTabs &tabs = m_page->tabs();
    if (hasEditsOf(tabs.view(), projectId)) {
        return true;
    }
    for (qsizetype index = 0; index < tabs.tabs().size(); ++index) {
        // The active tab's record is skipped because its live view was checked above. With three
        // tabs and active index 1, the records 0 and 2 are read; with an index of -1 all three
        // would be.
        if (index != tabs.activeIndex() && hasEditsOf(tabs.tabs().at(index)->view, projectId)) {
            return true;
        }
    }
    return false;
}

} // namespace korvane
