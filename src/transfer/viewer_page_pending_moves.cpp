/*
 * Keeps one named child object per page as a meeting point: one side stores a query in it, the
 * other finds it by name and asks.
 */
#include "transfer/viewer_page_pending_moves.h"

namespace korvane {

namespace {

const char *const kPendingMovesName = "viewer-page-pending-moves";

} // namespace

ViewerPagePendingMoves::ViewerPagePendingMoves(QObject *page)
    : QObject(page)
{
    setObjectName(QString::fromLatin1(kPendingMovesName));
}

ViewerPagePendingMoves &ViewerPagePendingMoves::of(QObject &page)
{
    if (auto *found = page.findChild<ViewerPagePendingMoves *>(
            QString::fromLatin1(kPendingMovesName), Qt::FindDirectChildrenOnly)) {
        return *found;
    }
    return *new ViewerPagePendingMoves(&page);
}

bool ViewerPagePendingMoves::pendingFor(const QObject &page, const QString &accountId)
{
    const auto *found = page.findChild<ViewerPagePendingMoves *>(
        QString::fromLatin1(kPendingMovesName), Qt::FindDirectChildrenOnly);
    // No reporter or no query set counts as no pending move, and asking never creates a reporter.
    return found && found->m_query && found->m_query(accountId);
}

} // namespace korvane
