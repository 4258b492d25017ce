#include "transfer/viewer_page_pending_moves.h"

#include <gtest/gtest.h>

#include <QObject>

using namespace Qt::StringLiterals;

namespace korvane::viewer_page_pending_moves_test {

// The structure edits ask a page whether a photo move of an account still waits for its
// outcome; the page's move flow answers while it lives, and a page without one has none.
TEST(ViewerPagePendingMoves, ThePagesMoveFlowAnswersWhileItReports)
{
    QObject page;
    QObject otherPage;
    EXPECT_FALSE(ViewerPagePendingMoves::pendingFor(page, u"owner"_s));

    ViewerPagePendingMoves &reporter = ViewerPagePendingMoves::of(page);
    EXPECT_EQ(&ViewerPagePendingMoves::of(page), &reporter); // one per page
    reporter.setQuery([](const QString &accountId) { return accountId == u"owner"_s; });
    EXPECT_TRUE(ViewerPagePendingMoves::pendingFor(page, u"owner"_s));
    EXPECT_FALSE(ViewerPagePendingMoves::pendingFor(page, u"someone-else"_s));
    EXPECT_FALSE(ViewerPagePendingMoves::pendingFor(otherPage, u"owner"_s));

    reporter.setQuery({}); // the flow went
    EXPECT_FALSE(ViewerPagePendingMoves::pendingFor(page, u"owner"_s));
}

} // namespace korvane::viewer_page_pending_moves_test
