/*
 * Links the page to the sources of its cloud inbox: it refreshes them for one account, clears
 * them, reports a failure that asks for a sign-in, and hands settled photo moves to the code that
 * closes their tabs. The sources and the library listing are reached through functions called at
 * each use, so no pointer to the sources is kept between calls. Refreshing and clearing share one
 * accessor, which also gives the sources the callback for asking for another refresh.
 */
#include "sync/page/cloud_inbox_controller.h"

#include "base/when_finished.h"
#include "cloud/screens/window/viewer_cloud_inbox_window.h"
#include "shell/page/korvane_viewer_page.h"
#include "sync/cloud_library_state.h"
#include "sync/page/page_cloud_sync.h"
#include "sync/tabs/capture_move_tabs.h"
#include "transfer/structure/viewer_page_pending_moves.h"

#include <QLoggingCategory>

namespace korvane {

namespace {

Q_LOGGING_CATEGORY(inboxLog, "korvane.sync.inbox")

ViewerCloudLibrary pageLibraryOf(const QPointer<KorvaneViewerPage> &page)
{
    // Without a page or its synchronisation the listing is a default-constructed library, not a
    // failure.
    PageCloudSync *sync = page ? PageCloudSync::of(*page) : nullptr;
    ViewerCloudLibrary library;
    if (!sync) {
        return library;
    }
    const CloudLibraryFields &fields = sync->library().fields();
    library.projects = fields.projects;
    library.archivedProjects = fields.archivedProjects;
    library.unavailableProjects = fields.unavailableProjects;
    library.archivedPhotoIdsByProject = fields.archivedPhotoIdsByProject;
    library.archivedFolderIdsByProject = fields.archivedFolderIdsByProject;
    library.fromCache = fields.fromCache;
    library.loadIssue = fields.loadIssue;
    return library;
}

} // namespace

CloudInboxController::CloudInboxController(
    KorvaneViewerPage &page, Sources sources, ViewerCloudInboxSources::Listing listing)
    : m_page(&page)
    , m_sources(std::move(sources))
    , m_listing(std::move(listing))
{
    if (!m_sources) {
        // The lambda holds its own copy of the guarded pointer, so once the page is destroyed the
        // lookup gives null.
        m_sources = [page = m_page]() -> ViewerCloudInboxSources * {
            return page ? viewerCloudInboxSourcesOf(*page) : nullptr;
        };
    }
    if (!m_listing) {
        m_listing = [page = m_page] { return pageLibraryOf(page); };
    }
}

// The sources the inbox's own refresh and a settled move reload through this part.
ViewerCloudInboxSources *CloudInboxController::attachedSources()
{
    ViewerCloudInboxSources *sources = m_sources();
    if (sources) {
        // Set at each call, which covers a lookup that returns another object than before. The
        // account is read when the reloader runs, so after an account switch it asks for the new
        // one.
        sources->setReloader([this, page = m_page] {
            if (page && page->account()) {
                refreshCloudInbox(page->account()->id);
            }
        });
    }
    return sources;
}

void CloudInboxController::refreshCloudInbox(const QString &accountId)
{
    // A request for an account that is no longer the page's is dropped here.
    if (!m_page || !m_page->inputs().cloudService || !m_page->account()
        || m_page->account()->id != accountId) {
        return;
    }
    ViewerCloudInboxSources *sources = attachedSources();
    if (!sources) {
        return;
    }
    // Nobody waits for the inbox: an unexpected failure ends here.
    whenFinished(sources, sources->refresh(accountId, m_listing), [](QFuture<void> done) {
        try {
            done.waitForFinished();
        } catch (const std::exception &failure) {
            qCWarning(inboxLog) << "inbox refresh failed:" << failure.what();
        } catch (...) {
            qCWarning(inboxLog) << "inbox refresh failed";
        }
    });
}

void CloudInboxController::clearCloudInbox()
{
    if (ViewerCloudInboxSources *sources = attachedSources()) {
        sources->clear();
    }
}

bool CloudInboxController::failedForSignIn() const
{
    // Asks the lookup directly, so a mere query installs no reloader.
    const ViewerCloudInboxSources *sources = m_sources();
    return sources && sources->state().failedForSignIn;
}

QFuture<void> CloudInboxController::closeInactiveCaptureMoveTabs(
    const QString &ownerId, const QSet<QString> &projectIds)
{
    if (!m_page) {
        return QtFuture::makeReadyFuture();
    }
    // The window's move flow also ends the move's notice and reloads the inbox first.
    if (ViewerPendingMoveSource *moves = ViewerPagePendingMoves::sourceOf(*m_page)) {
        return moves->closeSettledTabs(ownerId, projectIds);
    }
    // The qualifier is needed: a plain name would find this two-argument member and not compile.
    return korvane::closeInactiveCaptureMoveTabs(*m_page, ownerId, projectIds);
}

} // namespace korvane
