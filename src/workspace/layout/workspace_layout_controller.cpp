/*
 * Stands between the workspace screen and the page: it gathers the state of the tabs, cloud,
 * review, selection and archive into one WorkspaceLayoutFacts, and passes the user's actions on to
 * the object that handles them. The screen is created once and redrawn through rebuild, which
 * takes a fresh snapshot from facts() each time. Status changes trigger a rebuild by themselves;
 * methods that change the controller's own flags call it directly, after the flags are set. Only
 * the presentation mode and the open inbox are kept here, the rest is read from its owner.
 */
#include "workspace/layout/workspace_layout_controller.h"

#include "canvas/viewer_canvas.h"
#include "cloud/viewer_cloud_gateway.h"
#include "editing/edit_controller.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/tabs/page_open_tabs.h"
#include "shell/tabs/page_sessions.h"
#include "shell/tabs/strip_tab.h"
#include "shell/window_channels/windows_presentation_controller.h"
#include "workspace/capture_navigation_controller.h"
#include "workspace/capture_selection_controller.h"
#include "workspace/floor_overview_selection.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/layout/workspace_real_parts.h"
#include "workspace/layout/workspace_screen.h"
#include "workspace/workspace_seams.h"

#include <algorithm>

namespace korvane {

// Factories passed in win over the real ones, which only fill the gaps. The inbox, home and grid
// factories are not filled here and stay as the caller gave them, empty or not.
WorkspaceLayoutController::WorkspaceLayoutController(
    KorvaneViewerPage &page, KorvaneWorkspaceController &workspace, WorkspaceLayoutParts parts)
    : m_page(page)
    , m_workspace(workspace)
    , m_parts(std::move(parts))
{
    const WorkspaceLayoutParts real = workspaceParts(page, workspace);
    const auto fill = [](WorkspacePartFactory &factory, const WorkspacePartFactory &given) {
        if (!factory) {
            factory = given;
        }
    };
    fill(m_parts.photoArea, real.photoArea);
    fill(m_parts.hoverOverlay, real.hoverOverlay);
    fill(m_parts.projectTree, real.projectTree);
    fill(m_parts.projectHeader, real.projectHeader);
    fill(m_parts.standaloneHeader, real.standaloneHeader);
    fill(m_parts.layerRail, real.layerRail);
    // The status changes with every operation (busy, progress, failures): each shows.
    connect(&page.status(), &PageStatus::changed, this, [this] { rebuild(); });
    // The page takes in a new account first; the screen follows on the next turn.
    if (ViewerCloudGateway *cloud = page.inputs().cloudService) {
        connect(
            cloud, &ViewerCloudGateway::signInChanged, this, [this] { rebuild(); },
            Qt::QueuedConnection);
    }
}

// The screen was given a reference to this controller and a callback into facts(), so it must not
// outlive the controller.
WorkspaceLayoutController::~WorkspaceLayoutController()
{
    delete m_screen;
}

WorkspaceScreen *WorkspaceLayoutController::screen() const
{
    return m_screen;
}

// A second call returns the existing screen and ignores its parent argument. The first rebuild
// happens at once, so the caller receives a screen that already shows the current state.
WorkspaceScreen *WorkspaceLayoutController::createScreen(QWidget *parent)
{
    if (!m_screen) {
        m_screen = new WorkspaceScreen(
            *this, m_parts, [this] { return facts(); }, parent);
        rebuild();
    }
    return m_screen;
}

// Builds a complete snapshot, so nothing carries over from the previous one; a fact without a
// source keeps its default. The method is const but still refreshes the archive projection on the
// way.
WorkspaceLayoutFacts WorkspaceLayoutController::facts() const
{
    WorkspaceLayoutFacts facts;
    PageTabs &tabs = m_page.tabs();
    const PageViewState &view = tabs.view();
    for (qsizetype i = 0; i < tabs.tabs().size(); ++i) {
        const PageTab &tab = *tabs.tabs().at(i);
        // The active tab is described from the live view state, the others from the state stored
        // in their tab.
        const ViewerWorkspaceTab shown = stripTabOf(tab, i == tabs.activeIndex() ? view : tab.view);
        facts.tabs.append({ .id = shown.id,
            .title = shown.title,
            .dirty = shown.dirty,
            .project = shown.project,
            .note = shown.note });
    }
    facts.activeIndex = tabs.activeIndex();
    facts.showingHome = tabs.isShowingHome();
    facts.inboxOpen = m_cloudInboxOpen;
    // The screen gets the page's display version of the package; the checks further down use the
    // package of the view itself.
    facts.package = view.package ? m_page.displayPackage(view.package) : nullptr;
    facts.selectedCapture = view.selectedCapture;
    facts.photoBytes = view.photoBytes;
    facts.imagePath = view.imagePath;
    facts.busy = m_page.status().isBusy();
    facts.presentationMode = m_presentationMode;
    facts.editMode = view.editMode;
    facts.canEdit = m_workspace.canEdit();
    facts.canMutateCloudProject = m_workspace.canMutateCloudProject();
    facts.projectGridShown = view.package && m_workspace.navigation().showingProjectGrid();
    facts.unorganizedPackage = m_workspace.isUnorganizedPackage();
    // This tells that the open package is the inbox project. inboxOpen above is a different thing:
    // the controller's own flag for the cloud inbox screen.
    facts.inboxProject = view.package && view.package->project.isInbox;
    ViewerCloudGateway *cloud = m_page.inputs().cloudService;
    facts.hasCloudService = cloud != nullptr;
    // The gateway is asked for its team part only after it is known to exist and not to be
    // disposed; the order of the tests matters.
    facts.teamGateway = cloud && !cloud->isDisposed() && cloud->teamGateway() != nullptr;
    if (const std::optional<ViewerCloudAccount> &account = m_page.account()) {
        facts.accountId = account->id;
        facts.accountEmail = account->email;
    }
    facts.hasCloudProject = view.cloudProjectId.has_value();
    // The name is set only for a shared project that has a package. Its presence is what makes the
    // centre show the shared project line.
    if (view.sharedProject && view.package) {
        facts.sharedProjectName = view.package->project.name;
    }
    facts.sharedProjectNews = m_page.cloudSync().sharedProjectNews();
    facts.reviewInbox = m_page.review().hasInbox();
    facts.reviewPanelOpen =
        m_workspace.seams().review && m_workspace.seams().review->isReviewPanelOpen();
    // The badge is computed from the news count, so sharedProjectNews has to be read first.
    facts.notificationBadge = m_page.review().notificationBadge(facts.sharedProjectNews);
    CaptureSelectionController &selection = m_workspace.selection();
    facts.dirtyEdits = selection.hasDirtyEdits();
    facts.activeEditor = selection.activeEditor() != nullptr;
    facts.isEditing = selection.isEditing();
    facts.gridGeneration = m_workspace.state().grid.current();
    facts.canvasKey = tabs.canvasKey();
    WorkspaceArchiveProjection &archive = m_workspace.archive();
    // The refresh comes before every read of the archive below, so that the ids, the visible
    // package and the folder count describe the same moment.
    archive.refresh();
    facts.archivedCaptureIds = archive.archivedCaptureIds();
    facts.visiblePackage = archive.visiblePackage(facts.package).records();
    // The grid's records come from the visible package when there is one, else from the full one.
    // The archived ids set just above go in as well, so this must follow them.
    facts.gridPackage = m_gridPackage.records(
        facts.visiblePackage ? facts.visiblePackage : facts.package, facts.archivedCaptureIds);
    facts.folderArchiveAvailable = archive.folderArchiveAvailable();
    facts.archivedFolderCount = archive.archivedFolderCount();
    facts.folderArchiveBusy = archive.folderArchiveBusy();
    facts.selectedSpaceId = view.selectedSpaceId;
    facts.cloudProjectId = view.cloudProjectId;
    if (const std::optional<PhotoLinkHoverData> hover =
            m_workspace.navigation().activePhotoLinkHover()) {
        facts.linkedCaptureId = hover->targetCaptureId;
    }
    return facts;
}

// Before createScreen there is nothing to draw and the call does nothing; createScreen does the
// first draw itself.
void WorkspaceLayoutController::rebuild()
{
    if (m_screen) {
        m_screen->apply(facts());
    }
}

// Several requests within one frame lead to a single rebuild: the first sets the flag and queues
// the callback, the others return at once.
void WorkspaceLayoutController::scheduleRebuild()
{
    if (m_rebuildQueued) {
        return;
    }
    m_rebuildQueued = true;
    m_page.liveness().afterFrame([this] {
        // The flag is cleared before rebuilding, so a request made during the rebuild queues a new
        // one instead of being lost.
        m_rebuildQueued = false;
        // The page may have been closed while the callback waited, so it is checked again when the
        // frame arrives.
        if (m_page.liveness().isMounted() && !m_page.liveness().isDisposing()) {
            rebuild();
        }
    });
}

void WorkspaceLayoutController::togglePresentationMode()
{
    setPresentationMode(!m_presentationMode);
}

// On only with a capture on screen; off always. The page decides and then tells the host
// window, which takes the whole screen and gives it back; without a host window the page's
// own window does so.
void WorkspaceLayoutController::setPresentationMode(bool enabled)
{
    // The test applies only to switching on. Presentation can therefore be left even if the
    // capture has gone in the meantime.
    if (enabled && !facts().captureShown()) {
        return;
    }
    // Asking for the current mode again changes neither the status line nor the window.
    if (enabled == m_presentationMode) {
        return;
    }
    // The flag is set before the status text, because a status change leads to a rebuild, which
    // has to see the new mode.
    m_presentationMode = enabled;
    m_page.status().setStatus(enabled
            ? QStringLiteral("Predstavitev je vključena. Za izhod pritisni F11 ali Escape.")
            : QStringLiteral("Predstavitev je zaključena."),
        false);
    if (WindowsPresentationController::hasHostWindow()) {
        WindowsPresentationController::setEnabled(enabled);
    } else if (QWidget *window = m_screen ? m_screen->window() : nullptr) {
        if (enabled) {
            // Read before going full screen, for use on the way out: a window that was maximized
            // returns to maximized, one of normal size to normal. If something else has already
            // ended full screen, the window is left as it is.
            m_restoreMaximized = window->isMaximized();
            window->showFullScreen();
        } else if (window->isFullScreen()) {
            if (m_restoreMaximized) {
                window->showMaximized();
            } else {
                window->showNormal();
            }
        }
    }
    rebuild();
}

void WorkspaceLayoutController::toggleEditorMode()
{
    m_workspace.selection().toggleEditorMode();
    rebuild();
}

void WorkspaceLayoutController::showDataSync()
{
    m_page.showDataSync();
}

void WorkspaceLayoutController::showReviewInbox()
{
    m_page.review().showInbox();
}

// The dialogs reached through the workspace seams are optional callbacks. When one is not set, the
// action does nothing; the other methods here that use a seam follow the same pattern.
void WorkspaceLayoutController::showCloudProjects()
{
    if (const auto &show = m_workspace.seams().showCloudProjects) {
        show(m_page);
    }
}

void WorkspaceLayoutController::showAccountDetails()
{
    if (const auto &show = m_workspace.seams().showAccountDetails) {
        show(m_page);
    }
}

// Changes only the flag; which row the centre then shows is decided from the facts, where it
// appears as inboxOpen.
void WorkspaceLayoutController::setCloudInboxOpen(bool open)
{
    m_cloudInboxOpen = open;
    rebuild();
}

void WorkspaceLayoutController::showProjectLibrary()
{
    PageTabs &tabs = m_page.tabs();
    // Without a tab the home screen shows whatever the flag says.
    const bool homeShown = tabs.isShowingHome() || !tabs.activeTab();
    // Nothing happens while the page is busy, or when home is already on screen. With the inbox
    // open the call goes on even from home, as the inbox still has to be closed.
    if (m_page.status().isBusy() || (homeShown && !m_cloudInboxOpen)) {
        return;
    }
    m_page.workspace().clearPhotoLinkHover();
    // The active session is saved before the page switches to home, and the back stack is emptied
    // so that no step from the project just left remains in it.
    tabs.saveActiveSession(m_page.status());
    m_workspace.state().backStack.clear();
    m_cloudInboxOpen = false;
    // Both flags are set before the status text, so a rebuild caused by the status already shows
    // the library.
    tabs.setShowingHome(true);
    m_page.status().setStatus(QStringLiteral("Knjižnica projektov je odprta."), false);
    rebuild();
}

void WorkspaceLayoutController::showSharedProjects()
{
    if (const auto &show = m_workspace.seams().showSharedProjects) {
        show(m_page, *this, std::nullopt);
    }
}

void WorkspaceLayoutController::showTeams()
{
    if (const auto &show = m_workspace.seams().showTeams) {
        show(m_page, std::nullopt);
    }
}

void WorkspaceLayoutController::saveCloudPhotoLocally(const ViewerCapture &capture)
{
    if (const auto &save = m_workspace.seams().saveCloudPhotoLocally) {
        save(m_page, capture);
    }
}

void WorkspaceLayoutController::setCloudPhotoArchived(const ViewerCapture &capture, bool archived)
{
    if (const auto &set = m_workspace.seams().setCloudPhotoArchived) {
        set(m_page, capture, archived);
    }
}

// Needs both the archive callback and a cloud project that may be changed. Without the callback
// archiveGridCaptures does nothing, so the answer is false then too.
bool WorkspaceLayoutController::canArchiveGridCaptures() const
{
    return m_workspace.seams().archiveGridCaptures && m_page.workspace().canMutateCloudProject();
}

void WorkspaceLayoutController::archiveGridCaptures(const QSet<QString> &captureIds)
{
    if (const auto &archive = m_workspace.seams().archiveGridCaptures) {
        archive(m_page, captureIds);
    }
}

void WorkspaceLayoutController::setFolderArchived(const KorvaneFolder &folder, bool archived)
{
    m_workspace.archive().setFolderArchived(folder, archived);
}

void WorkspaceLayoutController::showFolderArchive()
{
    m_workspace.archive().showFolderArchive();
}

void WorkspaceLayoutController::showPhotoArchive(const QList<ViewerCapture> &captures)
{
    m_workspace.archive().showPhotoArchive(captures);
}

void WorkspaceLayoutController::showViewerSettings()
{
    m_page.showViewerSettings();
}

void WorkspaceLayoutController::showAboutDiagnostics()
{
    m_page.showAboutDiagnostics();
}

void WorkspaceLayoutController::chooseFile()
{
    m_page.chooseFile();
}

// The photo widget may be the canvas itself or a container with the canvas somewhere inside, so
// both are tried. The result is null without a screen, a photo or a canvas, and every caller tests
// for that.
KorvaneViewerCanvas *WorkspaceLayoutController::canvas() const
{
    QWidget *photo = m_screen ? m_screen->photo() : nullptr;
    if (!photo) {
        return nullptr;
    }
    if (auto *canvas = dynamic_cast<KorvaneViewerCanvas *>(photo)) {
        return canvas;
    }
    return photo->findChild<KorvaneViewerCanvas *>();
}

void WorkspaceLayoutController::zoomBy(double factor)
{
    if (KorvaneViewerCanvas *view = canvas()) {
        view->zoomBy(factor);
    }
}

void WorkspaceLayoutController::fit()
{
    if (KorvaneViewerCanvas *view = canvas()) {
        view->fit(true);
    }
}

void WorkspaceLayoutController::rotateClockwise()
{
    if (KorvaneViewerCanvas *view = canvas()) {
        view->rotateClockwise();
    }
}

// The result is also false when there is no canvas.
bool WorkspaceLayoutController::cancelReviewPlacement()
{
    KorvaneViewerCanvas *view = canvas();
    return view && view->cancelReviewPlacement();
}

// Like redo, removeSelected and cancelDraftAndDeselect, this works on the active editor and does
// nothing without one. None of them calls rebuild itself.
void WorkspaceLayoutController::undo()
{
    if (ViewerEditController *editor = m_workspace.selection().activeEditor()) {
        editor->undo();
    }
}

void WorkspaceLayoutController::redo()
{
    if (ViewerEditController *editor = m_workspace.selection().activeEditor()) {
        editor->redo();
    }
}

void WorkspaceLayoutController::removeSelected()
{
    if (ViewerEditController *editor = m_workspace.selection().activeEditor()) {
        editor->removeSelected();
    }
}

void WorkspaceLayoutController::cancelDraftAndDeselect()
{
    if (ViewerEditController *editor = m_workspace.selection().activeEditor()) {
        // The unfinished draft is dropped first, then an empty selection clears whatever was
        // selected.
        editor->cancelDraft();
        editor->select(std::nullopt);
    }
}

void WorkspaceLayoutController::publishEditedPackageToCloud()
{
    m_page.cloudSync().publishEditedPackageToCloud();
}

// The save is a callback that may be unset, in which case the call has no effect.
void WorkspaceLayoutController::saveEditedPackageLocally()
{
    if (m_localSave) {
        m_localSave();
    }
}

void WorkspaceLayoutController::activateSession(int index)
{
    m_page.openTabs().sessions().activateSession(index);
}

void WorkspaceLayoutController::closeSession(int index)
{
    m_page.openTabs().sessions().closeSession(index);
}

// The navigation controller does the work for the grid, the tree and the rail. These methods only
// forward and do not rebuild the screen themselves.
void WorkspaceLayoutController::toggleProjectGrid()
{
    m_workspace.navigation().toggleProjectGrid();
}

void WorkspaceLayoutController::openGridCapture(const ViewerCapture &capture)
{
    m_workspace.navigation().openGridCapture(capture);
}

void WorkspaceLayoutController::selectCaptureFromTree(const ViewerCapture &capture)
{
    m_workspace.navigation().selectCaptureFromTree(capture);
}

} // namespace korvane

namespace korvane {

void WorkspaceLayoutController::selectProjectOverview()
{
    m_workspace.navigation().selectProjectOverview();
}

void WorkspaceLayoutController::selectFloorOverview(const QString &floorLevelId)
{
    // The qualified name is needed: inside the class, plain selectFloorOverview would find this
    // method and hide the free function of the same name.
    korvane::selectFloorOverview(
        m_workspace.page(), m_workspace.archive(), m_workspace.navigation(), floorLevelId);
}

void WorkspaceLayoutController::selectSpaceFromTree(const KorvaneSpace &space)
{
    m_workspace.navigation().selectSpaceFromTree(space);
}

void WorkspaceLayoutController::handleRailHover(
    const std::optional<ViewerCapture> &capture, const std::optional<QPointF> &position)
{
    m_workspace.navigation().handleRailHover(capture, position);
}

void WorkspaceLayoutController::setDraggedTreeCapture(const std::optional<ViewerCapture> &capture)
{
    // The dragged capture is kept in the workspace state, and an empty value clears it. The
    // rebuild runs at once instead of waiting for the next frame.
    m_workspace.state().treeDragCapture = capture;
    rebuild();
}

} // namespace korvane
