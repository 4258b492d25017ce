/*
 * Finds a page's move reporter by a fixed object name among the page's direct children. Only `of`
 * creates that child; the static queries take a const page, create nothing, and answer null or
 * false while the child or its source is absent.
 */
#include "transfer/structure/viewer_page_pending_moves.h"

namespace korvane {

namespace {

const char *const kPendingMovesName = "viewer-page-pending-moves";

const ViewerPagePendingMoves *pendingMovesChild(const QObject &page)
{
    return page.findChild<ViewerPagePendingMoves *>(
        QString::fromLatin1(kPendingMovesName), Qt::FindDirectChildrenOnly);
}

} // namespace

ViewerPendingMoveSource::~ViewerPendingMoveSource() = default;

ViewerPagePendingMoves::ViewerPagePendingMoves(QObject *page)
    : QObject(page)
{
    setObjectName(QString::fromLatin1(kPendingMovesName));
}

ViewerPagePendingMoves &ViewerPagePendingMoves::of(QObject &page)
{
    if (const ViewerPagePendingMoves *found = pendingMovesChild(page)) {
        // The cast only takes back the const that the shared lookup added; `page` itself came in
        // non-const.
        return *const_cast<ViewerPagePendingMoves *>(found);
    }
    // The page becomes the parent and deletes the reporter; the name set in the constructor lets
    // the next lookup find it.
    return *new ViewerPagePendingMoves(&page);
}

ViewerPendingMoveSource *ViewerPagePendingMoves::sourceOf(const QObject &page)
{
    const ViewerPagePendingMoves *found = pendingMovesChild(page);
    return found ? found->m_source : nullptr;
}

bool ViewerPagePendingMoves::pendingFor(const QObject &page, const QString &accountId)
{
    const ViewerPendingMoveSource *source = sourceOf(page);
    return source && source->hasPendingMove(accountId);
}

bool ViewerPagePendingMoves::captureMoveEditsFor(const QObject &page, const QString &projectId)
{
    const ViewerPendingMoveSource *source = sourceOf(page);
    return source && source->hasCaptureMoveEdits(projectId);
}

} // namespace korvane
