/*
 * Checks the window's side of moving photos: when a page gets a move object, when its inbox counts
 * as shown, and how tabs, grid and busy flag behave around a move. Two tests ask the factories for
 * the moves of a page, and the others put a PageCaptureMovePage over a fixture's page and call it
 * directly. Tabs are opened through openAsCloudProject, which gives them an owner and a project
 * and returns only when the page is idle, so that later checks don't meet a page still opening.
 */
#include "workspace/layout/main_window_fixture.h"

#include "../../cloud/cloud_project_gateway_fixture.h"
#include "cloud/screens/viewer_cloud_inbox_moves.h"
#include "cloud/screens/viewer_cloud_inbox_sources.h"
#include "shell/page/page_tab.h"
#include "shell/tabs/page_file_opener.h"
#include "shell/tabs/page_open_tabs.h"
#include "transfer/moves/page_capture_move_page.h"
#include "transfer/moves/viewer_capture_moves_window.h"

using namespace Qt::StringLiterals;

namespace korvane::page_capture_move_page_test {
namespace {

using namespace korvane::testing;

// Opens `path` as the owner's cloud project `projectId` and waits until the page is idle.
bool openAsCloudProject(MainWindowFixture &window, const QString &path, const QString &projectId)
{
    // The tests below expect these ids back, the owner from accountId() and the project from
    // openCloudProjectId().
    const QFuture<void> opened = window.page->openTabs().opener().openPath(path,
        { .cloudOwnerId = u"user-1"_s,
            .cloudProjectId = projectId,
            .recentOrigin = ViewerRecentFileOrigin::korvaneCloud });
    // The finished future alone doesn't show that the page is idle, so the busy flag is awaited
    // too. A failed open returns false without that second wait.
    return waitFor(opened) && runUntil([&] { return !window.page->status().isBusy(); });
}

TEST(PageCaptureMovePage, WithoutTheProgramsCloudServiceTheGridOffersNoMove)
{
    MainWindowFixture window;
    window.make();
    auto &workspace = dynamic_cast<KorvaneWorkspaceController &>(window.page->workspace());
    // An empty handle gives a null pointer, not an object that refuses each move, so callers have
    // to test for null.
    EXPECT_EQ(viewerCaptureMoves({})(*window.page, workspace), nullptr);
}

TEST(PageCaptureMovePage, TheGridsAndTheInboxOfAWindowShareOneMoveFlow)
{
    // Declared before the page so that it is destroyed after it, as the page's inputs carry a
    // plain pointer to the service.
    CloudServiceFixture cloud;
    QTemporaryDir dir;
    ViewerPageInputs inputs;
    inputs.cloudService = cloud.service.get();
    KorvaneViewerPage page(inputs, pageServicesIn(dir));
    auto &workspace = dynamic_cast<KorvaneWorkspaceController &>(page.workspace());
    ViewerCloudInboxSources sources(nullptr);
    const ViewerCloudServiceHandle handle(cloud.service.get());

    const std::shared_ptr<ViewerProjectGridProjectMoves> grid =
        viewerCaptureMoves(handle)(page, workspace);
    const std::shared_ptr<ViewerCloudInboxMoves> inbox =
        viewerCloudInboxMoves(handle)(page, workspace, sources);
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(inbox, nullptr);
    // The two pointers have unrelated static types. A dynamic_cast to void* gives the address of
    // the whole object, so equal addresses mean that one object serves both interfaces.
    EXPECT_EQ(dynamic_cast<void *>(grid.get()), dynamic_cast<void *>(inbox.get()));
    // A second request returns the same object, so state such as an unconfirmed move is not split
    // between two flows.
    EXPECT_EQ(viewerCaptureMoves(handle)(page, workspace), grid);
    EXPECT_FALSE(inbox->canMove()) << "signed out";
    EXPECT_FALSE(inbox->hasUnconfirmedMove());
}

TEST(PageCaptureMovePage, TheInboxCountsAsShownOnlyOverTheHomeScreen)
{
    MainWindowFixture window;
    window.make();
    auto &workspace = dynamic_cast<KorvaneWorkspaceController &>(window.page->workspace());
    PageCaptureMovePage page(*window.page, workspace);
    ViewerCloudInboxSources sources(nullptr);
    page.setInbox(&sources);
    // Having the sources is not enough; the layout must also have the inbox open.
    EXPECT_FALSE(page.inboxShown());
    window.layout().setCloudInboxOpen(true);
    EXPECT_TRUE(page.inboxShown());
    // A project without a source gives nullopt, not an empty source.
    EXPECT_EQ(page.inboxSource(u"telefon"_s), std::nullopt);

    const QString project = writeProject(window.dir, u"hisa.korvane"_s, u"Hiša"_s, 1, 3);
    ASSERT_TRUE(openAsCloudProject(window, project, u"hisa"_s));
    EXPECT_FALSE(page.inboxShown()) << "a tab is shown";
}

TEST(PageCaptureMovePage, SettledTabsOfBothProjectsCloseAndTheGridShowsUnderTheMovesBusyFlag)
{
    MainWindowFixture window;
    window.make();
    auto &workspace = dynamic_cast<KorvaneWorkspaceController &>(window.page->workspace());
    PageCaptureMovePage page(*window.page, workspace);
    const QString target = writeProject(window.dir, u"cilj.korvane"_s, u"Cilj"_s, 1, 3);
    const QString other = writeProject(window.dir, u"drugo.korvane"_s, u"Drugo"_s, 1, 5);
    const QString source = writeProject(window.dir, u"izvor.korvane"_s, u"Izvor"_s, 2, 1);
    ASSERT_TRUE(openAsCloudProject(window, target, u"cilj"_s));
    ASSERT_TRUE(openAsCloudProject(window, other, u"drugo"_s));
    // Opened last, so "izvor" is the shown tab that the checks below read.
    ASSERT_TRUE(openAsCloudProject(window, source, u"izvor"_s));
    ASSERT_EQ(window.page->tabs().tabs().size(), 3);
    EXPECT_EQ(page.openCloudProjectId(), u"izvor"_s);
    EXPECT_EQ(page.accountId(), u"user-1"_s);
    EXPECT_FALSE(page.hasUnsentEdits(u"izvor"_s));
    EXPECT_FALSE(page.isUnorganizedPackage());
    EXPECT_FALSE(page.isOpeningCloudProject());

    // Both projects are named, yet being shown keeps "izvor" open, so three tabs become two.
    ASSERT_TRUE(waitFor(page.closeSettledTabs(u"user-1"_s, { u"izvor"_s, u"cilj"_s })));
    // The target's inactive tab went, the other stayed, and so did the shown one.
    QStringList paths;
    for (const auto &tab : window.page->tabs().tabs()) {
        paths.append(QFileInfo(tab->path).fileName());
    }
    EXPECT_EQ(paths, (QStringList{ u"drugo.korvane"_s, u"izvor.korvane"_s }));

    // Busy without a holder keeps the view; a move holding the flag may show the grid.
    window.page->tabs().view().projectGridOpen = false;
    // Sets the flag with no ticket behind it, which is how the page looks while some other
    // operation runs.
    window.page->status().setBusy(true);
    page.showProjectGrid();
    EXPECT_FALSE(window.page->tabs().view().projectGridOpen);
    // Takes over the flag that is already set. The number is the ticket, and the release below
    // passes the same one.
    page.holdBusy(4);
    page.showProjectGrid();
    EXPECT_TRUE(window.page->tabs().view().projectGridOpen);
    page.releaseBusy(4);
    // The flag was raised by setBusy before the hold, and the release still clears it.
    EXPECT_FALSE(page.isBusy());
}

} // namespace
} // namespace korvane::page_capture_move_page_test
