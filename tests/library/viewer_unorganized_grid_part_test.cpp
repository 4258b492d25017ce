/*
 * Runs the unorganized grid inside a real WorkspaceScreen that is fed from facts built in memory.
 * The fixture holds one facts object, which the screen receives through apply() and can also read
 * through a callback, so a test edits that object and calls apply() to see the change. Clicks in
 * the grid come back through two recorders: OpeningActions for opened photos and rebuild requests,
 * RecordedMoves for moves and rechecks. Rebuild requests are just counted, so nothing is redrawn
 * until the test applies the facts itself.
 */
#include "library/grid_window/viewer_unorganized_grid_part.h"
#include "library/viewer_unorganized_grid.h"
#include "look/viewer_theme_scope.h"
#include "project_grid_fixtures.h"
#include "project_moves_fixtures.h"
#include "workspace/layout/workspace_centre.h"
#include "workspace/layout/workspace_screen.h"

#include "support/gallery.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

namespace korvane::viewer_unorganized_grid_part_test {
namespace {

using namespace Qt::StringLiterals;
using korvane::testing::GridPackageBuilder;
using korvane::testing::RecordedMoves;

struct OpeningActions : WorkspaceLayoutActions
{
    QStringList opened;
    int rebuilds = 0;

    void openGridCapture(const ViewerCapture &capture) override
    {
        // Keeps the id alone, which is enough to compare which photo was opened and in what order.
        opened.append(capture.capture.id);
    }
    void scheduleRebuild() override { ++rebuilds; }
};

// The owner's inbox: two saved photos, one still unsaved from the phone, one archived.
std::shared_ptr<const ViewerProjectPackage> inboxPackage(const QTemporaryDir &photos)
{
    GridPackageBuilder builder(u"neurejeno-1"_s);
    builder.withPhotoFiles(photos);
    builder.photo(u"kopalnica"_s).photo(u"nesnemljena"_s).photo(u"arhivirana"_s).photo(u"hodnik"_s);
    ViewerProjectPackage package = builder.package();
    package.project.name = u"Neurejeno"_s;
    package.project.isInbox = true;
    for (ViewerCapture &capture : package.captures) {
        // Revision 0 marks the one photo that is not yet saved; the other three get 1. The
        // archived photo looks saved here, because its archive mark comes from the facts in
        // make().
        capture.capture.document.revision = capture.capture.id == u"nesnemljena"_s ? 0 : 1;
    }
    return std::make_shared<const ViewerProjectPackage>(package);
}

class UnorganizedGridPartTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }

    void make(std::shared_ptr<const ViewerProjectPackage> package)
    {
        facts = korvane::testing::ownersInboxPackage(std::move(package));
        // This id must match one in the package. With it left out, the grid would be expected to
        // list three photos instead of two.
        facts.archivedCaptureIds = { u"arhivirana"_s };
        facts.tabs = { WorkspaceTabFacts{
            .id = u"t1"_s, .title = u"Neurejeno"_s, .project = true } };
        facts.activeIndex = 0;
        WorkspaceLayoutParts parts;
        // The part is built with the fixture's own moves object, so a test can set
        // moves->unconfirmed later and the grid sees it on the next apply().
        parts.unorganizedGrid = [this](WorkspaceLayoutActions &given) {
            return makeViewerUnorganizedGridPart(given, moves);
        };
        // The lambda reads the member at the time of the call, so it hands out the facts as last
        // edited and not those of the construction.
        screen = std::make_unique<WorkspaceScreen>(actions, parts, [this] { return facts; });
        screen->resize(1180, 760);
        screen->show();
        apply();
    }

    void apply()
    {
        screen->apply(facts);
        // Runs the events that the new facts have queued, so that layout and visibility are
        // settled before a test looks at them.
        QApplication::processEvents();
    }

    // Looks the grid up afresh on each call, by object name, type and visibility. Hidden grids are
    // passed over, and the result is null when none is shown.
    ViewerUnorganizedGrid *grid() const
    {
        for (QWidget *found : screen->findChildren<QWidget *>(u"viewer-unorganized-grid"_s)) {
            if (auto *real = dynamic_cast<ViewerUnorganizedGrid *>(found);
                real && real->isVisible()) {
                return real;
            }
        }
        return nullptr;
    }

    // Null both when no grid is visible and when the grid has no button of that name, so tests
    // assert on it before the first use.
    QPushButton *button(const QString &key) const
    {
        return grid() ? grid()->findChild<QPushButton *>(key) : nullptr;
    }

    QTemporaryDir photos;
    OpeningActions actions;
    std::shared_ptr<RecordedMoves> moves = std::make_shared<RecordedMoves>();
    WorkspaceLayoutFacts facts;
    // Declared last so that it is destroyed first: the screen holds references to the actions and
    // to this fixture's facts.
    std::unique_ptr<WorkspaceScreen> screen;
};

QStringList idsOf(const QList<ViewerCapture> &photos)
{
    QStringList ids;
    for (const ViewerCapture &photo : photos) {
        ids.append(photo.capture.id);
    }
    // Sorted by id, so a comparison checks which photos are shown without depending on the grid's
    // sort order.
    ids.sort();
    return ids;
}

} // namespace

TEST_F(UnorganizedGridPartTest, InboxPackageShowsItsListedPhotosOpensAndMovesThem)
{
    make(inboxPackage(photos));
    ASSERT_EQ(screen->centre()->shownArea(), ProjectArea::unorganizedGrid);
    ViewerUnorganizedGrid *shown = grid();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->inputs().title, u"Neurejeno"_s);
    EXPECT_EQ(idsOf(shown->displayedPhotos()), (QStringList{ u"hodnik"_s, u"kopalnica"_s }));

    shown->clickTile(u"hodnik"_s, Qt::NoModifier);
    EXPECT_EQ(actions.opened, QStringList{ u"hodnik"_s });

    // Control marks the photo instead of opening it, which brings up the move button. The move
    // then carries the marked id alone, not hodnik, which was merely opened.
    shown->clickTile(u"kopalnica"_s, Qt::ControlModifier);
    ASSERT_NE(button(u"viewer-unorganized-move"_s), nullptr);
    EXPECT_TRUE(button(u"viewer-unorganized-move"_s)->isVisible());
    button(u"viewer-unorganized-move"_s)->click();
    EXPECT_EQ(moves->moved, QList<QStringList>{ QStringList{ u"kopalnica"_s } });

    // The sort stays with the window across rebuilds.
    shown->inputs().onSortChanged(ViewerProjectSort::nameAscending);
    // The new sort is stored and one rebuild is requested; the apply() below plays the part of
    // that rebuild.
    EXPECT_EQ(actions.rebuilds, 1);
    apply();
    EXPECT_EQ(grid()->inputs().sort, ViewerProjectSort::nameAscending);

    // Another account gives the grid a fresh state.
    facts.accountId = u"drugi"_s;
    // Two changes go into one apply(): the new account accounts for the empty selection, the
    // withdrawn permission for canMove being false.
    facts.canMutateCloudProject = false;
    apply();
    ASSERT_NE(grid(), nullptr);
    EXPECT_TRUE(grid()->selection().selection().isEmpty());
    EXPECT_FALSE(grid()->inputs().canMove);
}

TEST_F(UnorganizedGridPartTest, UnknownOutcomeShowsTheNoticeUntilTheMoveSettles)
{
    make(inboxPackage(photos));
    // The button exists from the start and is merely hidden, so the visibility is what tells
    // whether the notice is up.
    ASSERT_NE(button(u"viewer-unorganized-recheck-move"_s), nullptr);
    EXPECT_FALSE(button(u"viewer-unorganized-recheck-move"_s)->isVisible());

    moves->unconfirmed = true;
    apply();
    // This pointer is used again after the next apply(), so the test also relies on the grid
    // keeping the same button when it turns busy.
    QPushButton *recheck = button(u"viewer-unorganized-recheck-move"_s);
    ASSERT_TRUE(recheck->isVisible());
    EXPECT_FALSE(grid()->inputs().canMove);
    EXPECT_TRUE(recheck->isEnabled());
    recheck->click();
    EXPECT_EQ(moves->rechecks, 1);

    facts.busy = true;
    apply();
    EXPECT_FALSE(recheck->isEnabled());
    // A disabled QPushButton ignores click(), so the count stays at 1.
    recheck->click();
    EXPECT_EQ(moves->rechecks, 1);

    // The check settles it; the next rebuild offers moves again.
    facts.busy = false;
    moves->unconfirmed = false;
    apply();
    EXPECT_FALSE(button(u"viewer-unorganized-recheck-move"_s)->isVisible());
    EXPECT_TRUE(grid()->inputs().canMove);
}

TEST_F(UnorganizedGridPartTest, GalleryShowsTheWindowsGridWithTheNotice)
{
    // Set before make(), so the notice is already there in the first build of the grid.
    moves->unconfirmed = true;
    make(inboxPackage(photos));
    // Five rounds of 20 ms give the decoding about 100 ms, and each round also delivers finished
    // work to the widgets.
    for (int i = 0; i < 5; ++i) {
        QThread::msleep(20); // the photos decode in the background
        QApplication::processEvents();
    }
    ASSERT_NE(grid(), nullptr);
    korvane::testing::saveGallery(*screen, u"window-unorganized-grid-notice"_s, u"library"_s);
}

} // namespace korvane::viewer_unorganized_grid_part_test
