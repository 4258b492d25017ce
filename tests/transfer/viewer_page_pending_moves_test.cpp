#include "transfer/structure/viewer_page_pending_moves.h"

#include <gtest/gtest.h>

#include <QObject>

using namespace Qt::StringLiterals;

namespace korvane::viewer_page_pending_moves_test {

// A window's moves with one pending move of "owner".
class OneOwnersMoves : public ViewerPendingMoveSource
{
public:
    bool hasPendingMove(const QString &accountId) const override { return accountId == u"owner"_s; }
    std::optional<ViewerPendingCaptureMove> settlePendingMove(
        const QString &, const ViewerCloudLibrary &, quint64) override
    {
        return std::nullopt;
    }
    QFuture<void> closeSettledTabs(const QString &, const QSet<QString> &) override
    {
        return QtFuture::makeReadyFuture();
    }
};

// The structure edits and the refresh cycle ask a page for its photo moves; the page's move
// flow answers while it reports, and a page without one has none.
TEST(ViewerPagePendingMoves, ThePagesMoveFlowAnswersWhileItReports)
{
    QObject page;
    QObject otherPage;
    EXPECT_FALSE(ViewerPagePendingMoves::pendingFor(page, u"owner"_s));
    EXPECT_EQ(ViewerPagePendingMoves::sourceOf(page), nullptr);

    OneOwnersMoves moves;
    ViewerPagePendingMoves &reporter = ViewerPagePendingMoves::of(page);
    EXPECT_EQ(&ViewerPagePendingMoves::of(page), &reporter); // one per page
    reporter.setSource(&moves);
    EXPECT_EQ(ViewerPagePendingMoves::sourceOf(page), &moves);
    EXPECT_TRUE(ViewerPagePendingMoves::pendingFor(page, u"owner"_s));
    EXPECT_FALSE(ViewerPagePendingMoves::pendingFor(page, u"someone-else"_s));
    EXPECT_FALSE(ViewerPagePendingMoves::pendingFor(otherPage, u"owner"_s));

    reporter.setSource(nullptr); // the flow went
    EXPECT_FALSE(ViewerPagePendingMoves::pendingFor(page, u"owner"_s));
}

} // namespace korvane::viewer_page_pending_moves_test
