/*
 * Adapts a page's pending photo moves and the following of a project's head to two interfaces of
 * the cloud synchronisation. Both adapters hold the page by QPointer and look up what they work
 * with at each call, so they may outlive the page: the one then settles nothing, the other returns
 * a finished future.
 */
#include "sync/viewer_cloud_sync_parts.h"

#include "cloud/viewer_cloud_service.h"
#include "shell/page/korvane_viewer_page.h"
#include "sync/cloud_sync_parts.h"
#include "transfer/viewer_cloud_head_follow.h"
#include "transfer/viewer_page_pending_moves.h"

#include <QPointer>

namespace korvane {

namespace {

ViewerPendingMoveSource *pendingMovesOf(const QPointer<KorvaneViewerPage> &page)
{
    return page ? ViewerPagePendingMoves::sourceOf(*page) : nullptr;
}

class WindowPendingMoves : public CloudPendingMoves
{
public:
    explicit WindowPendingMoves(KorvaneViewerPage &page)
        : m_page(&page)
    {
    }

    std::optional<ViewerPendingCaptureMove> settle(
        const QString &ownerId, const ViewerCloudLibrary &library, quint64 passGeneration) override
    {
        // Asked for at each call instead of being kept, so that no pointer into a page that has
        // gone is used. Without a source the pass gets no move.
        ViewerPendingMoveSource *moves = pendingMovesOf(m_page);
        return moves ? moves->settlePendingMove(ownerId, library, passGeneration) : std::nullopt;
    }

private:
    QPointer<KorvaneViewerPage> m_page;
};

class FollowingHeadRefresh : public CloudHeadRefresh
{
public:
    FollowingHeadRefresh(KorvaneViewerPage &page, ViewerCloudServiceHandle cloud)
        : m_page(&page)
        , m_cloud(std::move(cloud))
    {
    }

    // The head is followed for the page's signed-in account, which the follow checks itself.
    QFuture<void> refreshOpenCloudHead(
        const ViewerCloudProject &project, const ViewerCloudAccount &) override
    {
        ViewerCloudService *service = m_cloud.service();
        // A disposed service counts as none; its downloads are not asked for.
        ViewerCloudRevisionDownloads *downloads =
            service && !service->isDisposed() ? service->revisionDownloads() : nullptr;
        // Nothing to follow is no failure: the caller's wait simply ends at once.
        if (!m_page || !downloads) {
            return QtFuture::makeReadyFuture();
        }
        return followViewerCloudHead(*m_page, *downloads, project);
    }

private:
    QPointer<KorvaneViewerPage> m_page;
    ViewerCloudServiceHandle m_cloud;
};

} // namespace

std::shared_ptr<CloudPendingMoves> viewerPendingMovesOf(KorvaneViewerPage &page)
{
    return std::make_shared<WindowPendingMoves>(page);
}

std::shared_ptr<CloudHeadRefresh> viewerHeadRefreshOf(
    KorvaneViewerPage &page, ViewerCloudServiceHandle cloud)
{
    return std::make_shared<FollowingHeadRefresh>(page, std::move(cloud));
}

} // namespace korvane
