/*
 * Answers the move flow's questions about the main page and carries out its requests by passing
 * them on to the page, the workspace, the cloud library view and the inbox. It keeps no copy of
 * their state: answers are read at the time of the call, so two calls around an asynchronous step
 * may differ. The flow therefore notes the account generation, the active tab and its own ticket
 * when a move starts. The inbox is attached later through a setter and may be absent.
 */
#include "transfer/moves/page_capture_move_page.h"

#include "cloud/cloud_future.h"
#include "cloud/screens/viewer_cloud_inbox_sources.h"
#include "editing/edit_controller.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_tab.h"
#include "shell/tabs/page_open_tabs.h"
#include "shell/tabs/page_sessions.h"
#include "sync/tabs/capture_move_tabs.h"
#include "transfer/structure/viewer_cloud_library_view.h"
#include "workspace/capture_navigation_controller.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/layout/centre_rules.h"
#include "workspace/layout/workspace_layout_controller.h"
#include "workspace/workspace_page.h"

#include <QPointer>

#include <algorithm>

namespace korvane {

// A null library is replaced by a default-made view, so the refresh below can use the pointer
// without a test.
PageCaptureMovePage::PageCaptureMovePage(KorvaneViewerPage &page,
    KorvaneWorkspaceController &workspace, std::shared_ptr<ViewerCloudLibraryView> library,
    std::function<bool()> isOpening)
    : m_page(page)
    , m_workspace(workspace)
    , m_library(library ? std::move(library) : std::make_shared<ViewerCloudLibraryView>())
    , m_isOpening(std::move(isOpening))
{
}

bool PageCaptureMovePage::isActive() const
{
    return m_page.liveness().isActive();
}

std::optional<QString> PageCaptureMovePage::accountId() const
{
    const std::optional<ViewerCloudAccount> &account = m_page.account();
    return account ? std::optional(account->id) : std::nullopt;
}

quint64 PageCaptureMovePage::accountGeneration() const
{
    return m_page.liveness().tickets().account.current();
}

bool PageCaptureMovePage::isBusy() const
{
    return m_page.status().isBusy();
}

void PageCaptureMovePage::holdBusy(quint64 ticket)
{
    // The hold is identified by its kind together with the ticket, so the release has to pass the
    // same ticket that was given here.
    m_page.status().holdBusy({ PageBusyHolder::Kind::captureMove, ticket });
}

void PageCaptureMovePage::releaseBusy(quint64 ticket)
{
    m_page.status().releaseBusy({ PageBusyHolder::Kind::captureMove, ticket });
}

quint64 PageCaptureMovePage::refreshGeneration() const
{
    return m_page.liveness().tickets().cloudRefresh.current();
}

QFuture<void> PageCaptureMovePage::refreshCloudProjects(bool background)
{
    // An exception thrown while the refresh is being started becomes a finished future. The flow
    // hangs its last status message on this future, so a throw here would otherwise skip that
    // message.
    try {
        return background ? m_library->refreshInBackground() : m_library->refresh();
    } catch (...) {
        return QtFuture::makeReadyFuture(); // a refresh never fails
    }
}

QString PageCaptureMovePage::statusText() const
{
    return m_page.status().text();
}

void PageCaptureMovePage::setStatus(const QString &text, bool isError)
{
    m_page.status().setStatus(text, isError);
}

int PageCaptureMovePage::activeIndex() const
{
    return m_page.tabs().activeIndex();
}

std::shared_ptr<const ViewerProjectPackage> PageCaptureMovePage::openPackage() const
{
    return m_page.tabs().view().package;
}

std::optional<QString> PageCaptureMovePage::openCloudProjectId() const
{
    return m_page.tabs().view().cloudProjectId;
}

bool PageCaptureMovePage::canMutateCloudProject() const
{
    return m_workspace.canMutateCloudProject();
}

// Looks for unsaved work on a project in two places: the shown view first, then the stored views
// of the other tabs. Callers repeat the question during a move, because the user can begin an edit
// while files are loading.
bool PageCaptureMovePage::hasUnsentEdits(const QString &projectId) const
{
    const PageViewState &view = m_page.tabs().view();
    // A view without a cloud project holds an empty optional, which compares unequal to any id, so
    // local projects drop out here.
    if (view.cloudProjectId == projectId && hasCaptureMoveEdits(view.editors)) {
        return true;
    }
    const std::optional<QString> owner = accountId();
    const auto &tabs = m_page.tabs().tabs();
    // With three tabs and index 1 active, the loop examines tabs 0 and 2. A background tab counts
    // if it belongs to the account now signed in and is not team shared.
    for (int index = 0; index < tabs.size(); ++index) {
        const PageTab &tab = *tabs.at(index);
        // The shown tab's editors live in the view, read above.
        if (index != m_page.tabs().activeIndex() && tab.view.cloudProjectId == projectId
            && tab.view.cloudOwnerId == owner && !tab.isTeamShared()
            && hasCaptureMoveEdits(tab.view.editors)) {
            return true;
        }
    }
    return false;
}

QFuture<std::optional<ViewerCaptureMoveDestination>> PageCaptureMovePage::chooseDestination(
    ViewerCaptureMoveDestinationInputs inputs)
{
    SharedPromise<std::optional<ViewerCaptureMoveDestination>> promise;
    // The promise is copied into the callback, so it outlives this function and is resolved when
    // the dialog reports. An empty destination is passed through as it is, and the flow ends the
    // move on it.
    openCaptureMoveDestinationDialog(&m_page, std::move(inputs),
        [promise](std::optional<ViewerCaptureMoveDestination> destination) {
            promise.resolve(destination);
        });
    return promise.future();
}

void PageCaptureMovePage::showProjectGrid()
{
    m_workspace.navigation().showProjectGrid();
}

bool PageCaptureMovePage::isUnorganizedPackage() const
{
    return m_workspace.isUnorganizedPackage();
}

bool PageCaptureMovePage::isOpeningCloudProject() const
{
    // An empty function object would throw when called, so its absence is tested first and means
    // that nothing is being opened.
    return m_isOpening && m_isOpening();
}

QFuture<void> PageCaptureMovePage::closeSettledTabs(
    const QString &ownerId, const QSet<QString> &projectIds)
{
    return closeInactiveCaptureMoveTabs(m_page, ownerId, projectIds);
}

void PageCaptureMovePage::setInbox(ViewerCloudInboxSources *sources)
{
    m_inbox = sources;
}

bool PageCaptureMovePage::inboxShown() const
{
    const WorkspaceLayoutController *layout = m_workspace.layout();
    // Without a layout there is no centre row to compare, and the inbox counts as not shown.
    return layout && centreRow(layout->facts()) == CentreRow::inbox;
}

std::optional<ViewerCloudInboxSource> PageCaptureMovePage::inboxSource(
    const QString &projectId) const
{
    // The pointer is a QPointer and turns null when the inbox sources are destroyed, so a closed
    // inbox yields no source instead of a dangling read.
    return m_inbox ? m_inbox->sourceOf(projectId) : std::nullopt;
}

void PageCaptureMovePage::rebuild()
{
    m_workspace.page().rebuild();
}

} // namespace korvane
