/*
 * Opens an inbox package from disk in the program's main window and checks that the real
 * unorganized grid shows it. The moves are replaced by a RecordedMoves object shared between the
 * test and the window, so the test can change the outcome of a move and count the rechecks. After
 * such a change the page must be rebuilt and its frame actions run before the grid shows the
 * notice.
 */
#include "workspace/layout/main_window_fixture.h"

#include "library/grid_window/viewer_project_grid_part.h"
#include "library/viewer_unorganized_grid.h"
#include "project_moves_fixtures.h"
#include "workspace/layout/workspace_centre.h"
#include "workspace/workspace_page.h"

#include <QPushButton>

namespace korvane::viewer_unorganized_grid_window_test {
namespace {

using namespace Qt::StringLiterals;
using korvane::testing::MainWindowFixture;
using korvane::testing::RecordedMoves;
using korvane::testing::runUntil;

// The inbox package of unorganized photos: three photos, the second one not yet saved.
QString writeInboxPackage(const QTemporaryDir &dir)
{
    // The loop below indexes three captures, so the sample must hold at least that many.
    korvane::testing::PackageFixture fixture = korvane::testing::PackageFixture::sample(3);
    fixture.project.name = u"Neurejeno"_s;
    fixture.project.isInbox = true;
    for (int i = 0; i < 3; ++i) {
        fixture.captures[i].photo = korvane::testing::photoJpeg(i + 3);
        fixture.captures[i].capture.imageWidth = 640;
        fixture.captures[i].capture.imageHeight = 480;
        // The middle capture gets revision 0 and counts as not saved, which is why the test
        // expects capture-0 and capture-2 but not capture-1.
        fixture.captures[i].capture.document.revision = i == 1 ? 0 : 1;
    }
    return fixture.writeTo(dir.filePath(u"neurejeno.korvane"_s));
}

// Returns the first grid that is really visible, or null. The name alone is not enough, since a
// hidden widget may carry it too.
ViewerUnorganizedGrid *shownUnorganizedGrid(QWidget &window)
{
    for (QWidget *found : window.findChildren<QWidget *>(u"viewer-unorganized-grid"_s)) {
        if (auto *grid = dynamic_cast<ViewerUnorganizedGrid *>(found); grid && grid->isVisible()) {
            return grid;
        }
    }
    return nullptr;
}

} // namespace

TEST(UnorganizedGridWindow, TheProgramsWindowShowsTheInboxPackageInTheRealGrid)
{
    applyViewerTheme(*qApp);
    auto moves = std::make_shared<RecordedMoves>();
    MainWindowFixture fixture;
    // The replacement goes in through the seams while the window is being made. Both lambdas copy
    // the shared pointer, so the object lives as long as either side needs it.
    fixture.make(QSize(1280, 800), [moves](KorvaneWorkspaceSeams &seams) {
        useViewerProjectGridMoves(
            seams, [moves](KorvaneViewerPage &, KorvaneWorkspaceController &) { return moves; });
    });
    ASSERT_TRUE(fixture.open(writeInboxPackage(fixture.dir)));
    EXPECT_EQ(fixture.screen()->centre()->shownArea(), ProjectArea::unorganizedGrid);
    ViewerUnorganizedGrid *grid = shownUnorganizedGrid(*fixture.page);
    ASSERT_NE(grid, nullptr);
    QStringList shown;
    for (const ViewerCapture &photo : grid->displayedPhotos()) {
        shown.append(photo.capture.id);
    }
    shown.sort();
    EXPECT_EQ(shown, (QStringList{ u"capture-0"_s, u"capture-2"_s }));

    // A move whose outcome became unknown shows the notice on the page's next rebuild.
    moves->unconfirmed = true;
    // The cast to a reference throws if the workspace is of another type, which ends the test
    // instead of going on with a null pointer.
    dynamic_cast<KorvaneWorkspaceController &>(fixture.page->workspace()).page().rebuild();
    // Frame actions are run by hand on each try until the button shows. The grid pointer from
    // above is used again, so the grid has to survive the rebuild.
    ASSERT_TRUE(runUntil([&] {
        fixture.page->liveness().runFrameActions();
        const QPushButton *recheck =
            grid->findChild<QPushButton *>(u"viewer-unorganized-recheck-move"_s);
        return recheck && recheck->isVisible();
    }));
    grid->findChild<QPushButton *>(u"viewer-unorganized-recheck-move"_s)->click();
    EXPECT_EQ(moves->rechecks, 1);
}

} // namespace korvane::viewer_unorganized_grid_window_test
