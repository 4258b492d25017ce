/*
 * Builds the project tree widget from the sample house package, drives it through its methods and
 * through synthetic Qt events, and checks what it shows and which callbacks it runs. The callbacks
 * of the sample inputs write short lines into a shared call log, so most actions are checked by
 * comparing that log. Changes reach a live tree through setInputs, which a test calls with an
 * altered copy of the inputs. Geometry checks need a shown tree and processed events, because
 * positions are known only after layout. The last tests call the menu and information functions
 * directly, without a tree.
 */
#include "shell/tree/korvane_project_tree.h"

#include "look/viewer_theme_scope.h"
#include "shell/page/korvane_project_tree_controller.h"
#include "shell/tree/capture_information.h"
#include "shell/tree/project_tree_capture_tile.h"
#include "shell/tree/project_tree_floor_switcher.h"
#include "shell/tree/project_tree_menus.h"
#include "shell/tree/project_tree_order.h"
#include "shell/tree/project_tree_section.h"
#include "tree_fixture.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace korvane {
namespace {

using namespace korvane::testing;
using namespace Qt::StringLiterals;

// Runs the event loop by hand so that work waiting on events can go on. There is no time limit: a
// future that never finishes hangs the test.
void waitFor(const QFuture<void> &future)
{
    while (!future.isFinished()) {
        QApplication::processEvents();
    }
}

class ProjectTreeTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, so the theme is in place before a tree is
    // built and measured.
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }

    // Showing the tree and processing events lets the layout settle before a test reads sizes or
    // positions. A small height makes the column scroll.
    std::unique_ptr<KorvaneProjectTree> shownTree(KorvaneProjectTreeInputs inputs, int height = 900)
    {
        auto tree = std::make_unique<KorvaneProjectTree>(std::move(inputs));
        tree->resize(150, height);
        tree->show();
        QApplication::processEvents();
        return tree;
    }

    // GoogleTest makes a new fixture for each test, so the log starts empty there. Within a test
    // it only grows, so a test clears it before checking a later step alone.
    TreeCalls calls;
};

TEST_F(ProjectTreeTest, floorSwitcherOrItsFirstFloorButton)
{
    KorvaneProjectTreeInputs inputs = houseTreeInputs(calls);
    // Without floor levels there is nothing to switch between, so a button for adding the first
    // floor stands in place of the switcher.
    inputs.package.project.floorLevels.clear();
    auto tree = shownTree(inputs);
    EXPECT_EQ(tree->findChild<ProjectTreeFloorSwitcher *>(), nullptr);
    auto *first = tree->findChild<QToolButton *>(u"viewer-first-floor-plan"_s);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->toolTip(), u"Dodaj etažo in tloris"_s);
    first->click();
    EXPECT_EQ(calls.log, QStringList{ u"import plan"_s });

    inputs.canManageFloorLevels = false;
    tree->setInputs(inputs);
    // No events are processed after setInputs, so the old button must have left the tree by the
    // time that call returns.
    EXPECT_EQ(tree->findChild<QWidget *>(u"viewer-first-floor-plan"_s), nullptr);
}

TEST_F(ProjectTreeTest, toolbarOffersWhatTheRightsAllow)
{
    // The drop target is no QToolButton, so the loop doesn't find it and it is looked up apart and
    // put first. The other keys follow the order in which Qt returns the children.
    const auto toolbarKeys = [](const KorvaneProjectTree &tree) {
        QStringList keys;
        const QWidget *toolbar = tree.findChild<QWidget *>(u"viewer-project-tree-toolbar"_s);
        for (const QToolButton *button : toolbar->findChildren<QToolButton *>()) {
            keys.append(button->objectName());
        }
        if (toolbar->findChild<QWidget *>(u"project-photo-drop-target"_s)) {
            keys.prepend(u"project-photo-drop-target"_s);
        }
        return keys;
    };
    KorvaneProjectTreeInputs inputs = houseTreeInputs(calls);
    auto tree = shownTree(inputs);
    EXPECT_EQ(toolbarKeys(*tree),
        (QStringList{ u"project-photo-drop-target"_s, u"viewer-show-floor-plan"_s,
            u"viewer-manage-floor-levels"_s, u"viewer-import-floor-plan"_s,
            u"viewer-create-folder"_s, u"cloud-photo-drop-hint"_s }));
    tree->findChild<QToolButton *>(u"viewer-create-folder"_s)->click();
    tree->findChild<QToolButton *>(u"viewer-show-floor-plan"_s)->click();
    // The plan button goes through the ordinary selection callback, with the id of the floor plan
    // capture.
    EXPECT_EQ(calls.log, (QStringList{ u"create top"_s, u"select plan"_s }));

    // The second argument false gives inputs without editing rights. Only showing the plan
    // remains, since that changes nothing in the project.
    KorvaneProjectTreeInputs readOnly = houseTreeInputs(calls, false);
    tree->setInputs(readOnly);
    EXPECT_EQ(toolbarKeys(*tree), QStringList{ u"viewer-show-floor-plan"_s });
    readOnly.archivedCaptureIds.insert(u"plan"_s); // no floor plan left to show
    tree->setInputs(readOnly);
    EXPECT_TRUE(toolbarKeys(*tree).isEmpty()); // only a small gap
}

TEST_F(ProjectTreeTest, unassignedButtonCountsArchivedCaptures)
{
    KorvaneProjectTreeInputs inputs = houseTreeInputs(calls);
    // Giving loose a real floor leaves the archived old as the capture without one. Its floor id
    // names no floor of the project, which counts the same as having none, so the button must
    // still appear.
    for (ViewerCapture &capture : inputs.package.captures) {
        if (capture.capture.id == u"loose"_s) {
            capture.capture.floorLevelId = u"ground"_s;
        }
        if (capture.capture.id == u"old"_s) {
            capture.capture.floorLevelId = u"no-such-floor"_s; // archived, without a floor
        }
    }
    auto tree = shownTree(inputs);
    auto *unassigned = tree->findChild<ProjectTreeFloorButton *>(u"viewer-floor-__unassigned__"_s);
    ASSERT_NE(unassigned, nullptr);
    EXPECT_EQ(unassigned->text(), u"Brez"_s);
    EXPECT_EQ(unassigned->toolTip(), u"Brez etaže"_s);
    auto *ground = tree->findChild<ProjectTreeFloorButton *>(u"viewer-floor-ground"_s);
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->text(), u"P"_s);
    EXPECT_FALSE(ground->isMarked()); // all floors at start
}

TEST_F(ProjectTreeTest, choosingFloorsSelectsTheirOverviewCapture)
{
    auto tree = shownTree(houseTreeInputs(calls));
    // The ground floor has a floor plan, so choosing the floor also selects that plan through the
    // callback.
    tree->selectFloor(u"ground"_s);
    EXPECT_EQ(calls.log, QStringList{ u"select plan"_s });
    EXPECT_EQ(tree->floorFilter(), (ProjectTreeFloorFilter{ u"ground"_s, false }));
    EXPECT_EQ(tree->tileFor(u"kitchen-1"_s), nullptr); // upper floor hidden
    calls.log.clear();
    tree->selectFloor(unassignedFloorId());
    // Choosing the captures without a floor changes the filter but selects nothing.
    EXPECT_TRUE(calls.log.isEmpty());
    // An empty floor id with the second field false stands for captures without a floor. It is a
    // different filter from the default one, which shows all floors.
    EXPECT_EQ(tree->floorFilter(), (ProjectTreeFloorFilter{ std::nullopt, false }));
    ASSERT_NE(tree->tileFor(u"loose"_s), nullptr);
}

// Walks one tree through four changes of inputs; each step starts from the filter the previous one
// left, so their order matters.
TEST_F(ProjectTreeTest, filterResetsOnlyForAnotherPackageOrRevision)
{
    KorvaneProjectTreeInputs inputs = houseTreeInputs(calls);
    auto tree = shownTree(inputs);
    tree->selectFloor(u"upper"_s);
    inputs.linkedCaptureId = u"kitchen-1"_s; // same package, same selection
    tree->setInputs(inputs);
    EXPECT_EQ(tree->floorFilter(), (ProjectTreeFloorFilter{ u"upper"_s, false }));

    // The hash tells one revision of the package from another. A new one drops the chosen floor
    // and goes back to all floors, although the project is the same.
    inputs.package.sha256 = u"second revision"_s;
    tree->setInputs(inputs);
    EXPECT_EQ(tree->floorFilter(), ProjectTreeFloorFilter{});

    tree->selectFloor(u"upper"_s);
    // A selection that moves to a capture on another floor pulls the filter along, here from upper
    // to ground, so the selected tile isn't hidden.
    inputs.selectedCaptureId = u"garage-1"_s; // selected elsewhere, on the ground floor
    tree->setInputs(inputs);
    EXPECT_EQ(tree->floorFilter(), (ProjectTreeFloorFilter{ u"ground"_s, false }));

    // The new project still comes with garage-1 selected, so the filter ends on its floor and not
    // on all floors.
    inputs.package.project.id = u"another project"_s;
    tree->setInputs(inputs);
    EXPECT_EQ(tree->floorFilter(), (ProjectTreeFloorFilter{ u"ground"_s, false }));
}

TEST_F(ProjectTreeTest, revealSwitchesTheFloorAndTheLastRevealWins)
{
    // The low window leaves little room, so revealing a capture has to scroll as well as open its
    // section.
    auto tree = shownTree(houseTreeInputs(calls), 220);
    tree->selectFloor(u"ground"_s);
    calls.log.clear();
    // Both reveals start before any event is processed, so the second overtakes the first. The
    // first future must still finish, or the wait below would never end.
    const QFuture<void> first = tree->revealCapture(u"kitchen-2"_s);
    const QFuture<void> second = tree->revealCapture(u"loose"_s);
    waitFor(first);
    waitFor(second);
    EXPECT_EQ(tree->floorFilter(), (ProjectTreeFloorFilter{ std::nullopt, false }));
    EXPECT_TRUE(tree->sectionFor(u"folder-managed"_s)->isOpen());
    // Under the final filter the kitchen section may not exist at all, so a null section counts as
    // not open.
    EXPECT_FALSE(
        tree->sectionFor(u"folder-kitchen"_s) && tree->sectionFor(u"folder-kitchen"_s)->isOpen());
    EXPECT_TRUE(tree->captureThumbnailBounds(u"loose"_s).has_value());
    // Revealing switches the floor without selecting a capture, unlike selectFloor.
    EXPECT_TRUE(calls.log.isEmpty());
}

TEST_F(ProjectTreeTest, photoDropTargets)
{
    KorvaneProjectTreeInputs inputs = houseTreeInputs(calls);
    auto tree = shownTree(inputs);
    QWidget *title = tree->sectionFor(u"folder-kitchen"_s)->titleRow();
    // A known title height makes the distances below exact; the events then let the layout take it
    // up before positions are read.
    title->setFixedHeight(20);
    QApplication::processEvents();
    const QPointF titleCentre = title->mapTo(tree->window(), QPointF(title->rect().center()));
    const qreal left = tree->scrollArea()->mapTo(tree->window(), QPointF(0, 0)).x();
    const KorvaneProjectPhotoDropTarget kitchen{ u"kitchen-space"_s };
    // The target is taller than the title row. A 20 pixel row covers y 0 to 19 and its integer
    // centre is 9, so the points tested lie at -14 and 32, which hit, and at 34, which misses. The
    // x values near both edges show that it spans the width of the column.
    EXPECT_EQ(tree->photoDropTargetAt({ left + 1, titleCentre.y() - 23 }), kitchen);
    EXPECT_EQ(tree->photoDropTargetAt({ left + 140, titleCentre.y() + 23 }), kitchen);
    EXPECT_NE(tree->photoDropTargetAt({ left + 1, titleCentre.y() + 25 }), kitchen);

    QWidget *projectTile = tree->findChild<QWidget *>(u"project-photo-drop-target"_s);
    ASSERT_NE(projectTile, nullptr);
    const QPointF onProject = projectTile->mapTo(tree->window(), QPointF(5, 5));
    // A target without a space id means the project itself, whereas nullopt, checked at the end,
    // means that a photo can't be dropped there.
    EXPECT_EQ(tree->photoDropTargetAt(onProject), KorvaneProjectPhotoDropTarget{});

    // The garage's rows stay built while its section is closed, but give nothing.
    QWidget *garageTile = tree->tileFor(u"garage-1"_s);
    ASSERT_NE(garageTile, nullptr);
    EXPECT_FALSE(garageTile->isVisibleTo(tree.get()));
    QWidget *garageTitle = tree->sectionFor(u"space-garage"_s)->titleRow();
    const QPointF onGarage = garageTitle->mapTo(tree->window(), QPointF(5, 5));
    EXPECT_EQ(tree->photoDropTargetAt(onGarage), KorvaneProjectPhotoDropTarget{ u"garage"_s });
    // The point started 5 pixels into the title, so this one lies 15 pixels below its bottom edge,
    // where the rows would be if the section were open.
    const QPointF belowGarage = onGarage + QPointF(0, garageTitle->height() + 10);
    EXPECT_NE(tree->photoDropTargetAt(belowGarage), KorvaneProjectPhotoDropTarget{ u"garage"_s });

    inputs.canDropPhotos = false;
    tree->setInputs(inputs);
    // Same point as before: without the right to drop, even the project tile gives no target.
    EXPECT_EQ(tree->photoDropTargetAt(onProject), std::nullopt);
}

TEST_F(ProjectTreeTest, thumbnailBounds)
{
    KorvaneProjectTreeInputs inputs = houseTreeInputs(calls);
    KorvaneProjectTreeController controller;
    EXPECT_EQ(controller.captureThumbnailBounds(u"plan"_s), std::nullopt); // never attached
    // This tree is never shown, so there is no place on screen to report even though the capture
    // exists.
    KorvaneProjectTree unshown(inputs);
    EXPECT_EQ(unshown.captureThumbnailBounds(u"plan"_s), std::nullopt);

    // Handing the controller in with the inputs attaches it to the tree, after which it answers
    // with the tree's own bounds.
    inputs.controller = &controller;
    // The low window gives the scroll bar enough range to push the thumbnail out at the top; a
    // scroll bar clamps values beyond its maximum.
    auto tree = shownTree(inputs, 260);
    const QWidget *thumb = tree->tileFor(u"plan"_s)->thumbnail();
    const std::optional<QRectF> whole = tree->captureThumbnailBounds(u"plan"_s);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->size(), QSizeF(thumb->size()));
    EXPECT_EQ(controller.captureThumbnailBounds(u"plan"_s), whole);

    QScrollBar *bar = tree->scrollArea()->verticalScrollBar();
    // Measured against the scrolled content and not the viewport, so the value stays right
    // whatever the scroll position.
    const int thumbTop = thumb->mapTo(tree->scrollArea()->widget(), QPoint(0, 0)).y();
    // Scrolls half the thumbnail out of view. With a top of 40 and a height of 72, for example,
    // the bar goes to 76 and 36 pixels remain visible.
    bar->setValue(thumbTop + thumb->height() / 2);
    QApplication::processEvents();
    const std::optional<QRectF> half = tree->captureThumbnailBounds(u"plan"_s);
    ASSERT_TRUE(half.has_value());
    // The bounds are clipped to the visible part. The tolerance of one pixel allows for the
    // integer division above when the height is odd.
    EXPECT_NEAR(half->height(), thumb->height() / 2.0, 1.0);
    // Five pixels past the bottom edge nothing of the thumbnail is visible, and the answer is
    // nullopt rather than an empty rectangle.
    bar->setValue(thumbTop + thumb->height() + 5);
    QApplication::processEvents();
    EXPECT_EQ(tree->captureThumbnailBounds(u"plan"_s), std::nullopt);
    bar->setValue(0);

    EXPECT_EQ(tree->captureThumbnailBounds(u"garage-1"_s), std::nullopt); // closed section
    tree->setSectionOpen(u"space-garage"_s, true);
    QApplication::processEvents();
    // An open section alone isn't enough in so low a window: the tile must also be scrolled into
    // view before it has bounds.
    tree->scrollArea()->ensureWidgetVisible(tree->tileFor(u"garage-1"_s));
    QApplication::processEvents();
    EXPECT_TRUE(tree->captureThumbnailBounds(u"garage-1"_s).has_value());
    tree->selectFloor(u"upper"_s);
    EXPECT_EQ(tree->captureThumbnailBounds(u"garage-1"_s), std::nullopt); // other floor
}

// However many sections are open, every tile keeps the height it asks for and the column
// scrolls: a squeezed tile would cut its name away.
TEST_F(ProjectTreeTest, openSectionsScrollTheColumnRatherThanSqueezeTheTiles)
{
    // Without floors and rights the tree has no rows whose height follows their width.
    KorvaneProjectTreeInputs inputs = houseTreeInputs(calls, false);
    inputs.package.project.floorLevels.clear();
    for (ViewerCapture &capture : inputs.package.captures) {
        // Captures must lose their floor ids along with the floors, so that none points to a floor
        // that is gone.
        capture.capture.floorLevelId.reset();
    }
    for (const bool compact : { false, true }) {
        SCOPED_TRACE(compact ? "compact" : "full");
        inputs.compact = compact;
        auto tree = shownTree(inputs, 220);
        tree->setSectionOpen(u"space-garage"_s, true);
        tree->setSectionOpen(ProjectTreeNodeIds::archive(), true);
        QApplication::processEvents();
        int shown = 0;
        for (ProjectTreeCaptureTile *tile : tree->findChildren<ProjectTreeCaptureTile *>()) {
            // Closed sections keep their tiles built but hidden, and findChildren returns those
            // too. Only tiles that would show with the tree are measured.
            if (tile->isVisibleTo(tree.get())) {
                SCOPED_TRACE(tile->objectName().toStdString());
                EXPECT_EQ(tile->size(), tile->sizeHint());
                ++shown;
            }
        }
        // Guards against an empty loop, which would pass without having measured a tile.
        EXPECT_GE(shown, 3);
        // A maximum above zero means that the content is taller than the viewport, so the column
        // really scrolls.
        EXPECT_GT(tree->scrollArea()->verticalScrollBar()->maximum(), 0);
    }
}

TEST_F(ProjectTreeTest, selectionAndHoverKeepTheThumbnails)
{
    KorvaneProjectTreeInputs inputs = houseTreeInputs(calls);
    inputs.selectedCaptureId = u"garage-1"_s; // the floor stays when the selection moves on it
    auto tree = shownTree(inputs);
    ProjectTreeCaptureTile *tile = tree->tileFor(u"linked"_s);
    // Taken before the changes, the count shows that selection and hover update the existing tiles
    // instead of building new ones.
    const int builds = tree->buildCount();
    inputs.selectedCaptureId = u"linked"_s;
    tree->setInputs(inputs);
    tree->setCaptureHover(*inputs.package.captureById(u"plan"_s), QPointF(3, 3));
    EXPECT_EQ(tree->buildCount(), builds);
    EXPECT_EQ(tree->tileFor(u"linked"_s), tile);
    // One load in total: the first build loaded the picture, and neither the selection nor the
    // hover loaded it again.
    EXPECT_EQ(tile->thumbnailLoads(), 1);
    EXPECT_TRUE(tile->state().selected);
    EXPECT_TRUE(tree->tileFor(u"plan"_s)->state().highlighted);
    EXPECT_TRUE(tile->state().linked);

    inputs.compact = true;
    tree->setInputs(inputs);
    // Compact mode resizes the same tile and scales what it already has, so the load count stays
    // at one.
    EXPECT_EQ(tree->tileFor(u"linked"_s), tile);
    EXPECT_EQ(tile->thumbnail()->size(), QSize(72, 72));
    EXPECT_EQ(tile->thumbnailLoads(), 1);
}

TEST_F(ProjectTreeTest, dragIntoTheSameFolderIsRefused)
{
    auto tree = shownTree(houseTreeInputs(calls));
    ProjectTreeSection *kitchen = tree->sectionFor(u"folder-kitchen"_s);
    ASSERT_NE(kitchen, nullptr);
    EXPECT_TRUE(kitchen->acceptDrops());
    // A drag event only points to its mime data and doesn't own it. The returned pointer must
    // therefore live until the last event that uses it has been sent.
    const auto dragged = [](const QString &captureId) {
        auto *data = new QMimeData;
        data->setData(projectTreeCaptureMimeType(), captureId.toUtf8());
        return std::unique_ptr<QMimeData>(data);
    };
    const QPoint inside = kitchen->rect().center();
    // The capture kitchen-1 is already in the kitchen folder, so moving it there would change
    // nothing.
    const auto enter = dragged(u"kitchen-1"_s);
    QDragEnterEvent enterSame(inside, Qt::MoveAction, enter.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(kitchen, &enterSame);
    EXPECT_EQ(tree->dragOverFolderId(), u"kitchen"_s); // marked while over it
    EXPECT_TRUE(tree->sectionFor(u"folder-kitchen"_s)->isMarked());
    // The folder is marked while the drag is over it, yet the drop action is ignore, which tells
    // Qt that nothing would be moved.
    EXPECT_EQ(enterSame.dropAction(), Qt::IgnoreAction);
    QDropEvent dropSame(
        QPointF(inside), Qt::MoveAction, enter.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(kitchen, &dropSame);
    // Even a refused drop has to clear the mark, or the folder would stay highlighted after the
    // drag.
    EXPECT_EQ(tree->dragOverFolderId(), std::nullopt);
    EXPECT_TRUE(calls.log.isEmpty());

    const auto other = dragged(u"garage-1"_s);
    QDragEnterEvent enterOther(inside, Qt::MoveAction, other.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(kitchen, &enterOther);
    // Leaving clears the mark without a move. The capture is then dragged in again, so the drop
    // that follows has an enter before it, as in a real drag.
    QDragLeaveEvent leave;
    QApplication::sendEvent(kitchen, &leave);
    EXPECT_EQ(tree->dragOverFolderId(), std::nullopt);
    QApplication::sendEvent(kitchen, &enterOther);
    QDropEvent drop(QPointF(inside), Qt::MoveAction, other.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(kitchen, &drop);
    EXPECT_EQ(calls.log, QStringList{ u"move garage-1 to kitchen"_s });

    KorvaneProjectTreeInputs readOnly = houseTreeInputs(calls, false);
    tree->setInputs(readOnly);
    // Without editing rights the section doesn't take drops at all, so Qt wouldn't offer it a
    // drag.
    EXPECT_FALSE(tree->sectionFor(u"folder-kitchen"_s)->acceptDrops());
}

TEST_F(ProjectTreeTest, archiveSectionCountsTheChosenFloor)
{
    auto tree = shownTree(houseTreeInputs(calls));
    // Looks the section up afresh on each call, so no pointer is kept across a change of floor
    // that might replace it.
    const auto archiveTitle = [&] {
        return tree->sectionFor(u"archive"_s)->findChild<ProjectTreeSectionLabel *>()->toolTip();
    };
    EXPECT_EQ(archiveTitle(), u"Arhiv (1)"_s);
    tree->selectFloor(u"ground"_s);
    // The one archived capture isn't on the ground floor. The section stays with a count of zero
    // instead of going away.
    EXPECT_EQ(archiveTitle(), u"Arhiv (0)"_s);
    // The id used to find the section and its object name differ; both are relied on here.
    EXPECT_EQ(tree->sectionFor(u"archive"_s)->objectName(), u"cloud-archived-captures"_s);
}

TEST_F(ProjectTreeTest, badgesOnTheTiles)
{
    KorvaneProjectTreeInputs inputs = houseTreeInputs(calls);
    for (ViewerCapture &capture : inputs.package.captures) {
        if (capture.capture.id == u"garage-1"_s) {
            // The measurement badge is read from the photo name: the leading M3 becomes the label,
            // and the rest of the name is left out.
            capture.capture.photoName = u"M3 vrata"_s;
        }
    }
    auto tree = shownTree(inputs);
    using Badge = ProjectTreeCaptureTile::CornerBadge;
    EXPECT_EQ(tree->tileFor(u"plan"_s)->cornerBadge(), Badge::floorPlan);
    EXPECT_EQ(tree->tileFor(u"linked"_s)->cornerBadge(), Badge::linked);
    ProjectTreeCaptureTile *garage = tree->tileFor(u"garage-1"_s);
    // The corner badge and the measurement badge are separate, so a tile can have one without the
    // other.
    EXPECT_EQ(garage->cornerBadge(), Badge::none);
    EXPECT_EQ(garage->measurementBadge()->objectName(), u"capture-measurement-label-garage-1"_s);
    // The garage section starts closed, so isVisible would be false whatever the badge does.
    // isHidden looks only at the badge's own state.
    EXPECT_FALSE(garage->measurementBadge()->isHidden());
    EXPECT_EQ(garage->measurementBadge()->toolTip(), u"Meritev M3"_s);
    EXPECT_TRUE(tree->tileFor(u"linked"_s)->measurementBadge()->isHidden());
}

TEST_F(ProjectTreeTest, tilesAndFloorButtonsWorkFromTheKeyboard)
{
    auto tree = shownTree(houseTreeInputs(calls));
    // Sends press and release straight to the widget, whether or not it has focus. Both are needed
    // because Qt buttons answer Space on the release.
    const auto press = [](QWidget *target, int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    };
    ProjectTreeCaptureTile *tile = tree->tileFor(u"linked"_s);
    EXPECT_EQ(tile->focusPolicy(), Qt::StrongFocus);
    press(tile, Qt::Key_Return);
    press(tile, Qt::Key_Space);
    // Return and Space each select once, so neither the press nor the release is counted twice.
    EXPECT_EQ(calls.log, (QStringList{ u"select linked"_s, u"select linked"_s }));
    calls.log.clear();
    press(tree->findChild<ProjectTreeFloorButton *>(u"viewer-floor-upper"_s), Qt::Key_Return);
    EXPECT_EQ(tree->floorFilter(), (ProjectTreeFloorFilter{ u"upper"_s, false }));
    // The upper floor's overview capture is kitchen-1, so the keyboard takes the same path as
    // selectFloor.
    EXPECT_EQ(calls.log, QStringList{ u"select kitchen-1"_s });
    QWidget *title = tree->sectionFor(u"folder-managed"_s)->titleRow();
    press(title, Qt::Key_Space);
    EXPECT_TRUE(tree->sectionFor(u"folder-managed"_s)->isOpen());
}

// What the tree calls may give it new inputs at once, as the page does when it selects or moves:
// another revision rebuilds the tree, deleting the title or the section that called and giving
// the tiles new captures. The action keeps what it holds, and what it was handed, until it returns.
TEST_F(ProjectTreeTest, anActionKeepsWhatItWasHandedWhileTheTreeIsRebuiltUnderIt)
{
    enum class Trigger { tile, space, drop, floor };
    const struct
    {
        const char *name;
        Trigger trigger;
        // What the action must read after the rebuild. The names lack the suffix that the new
        // inputs add, so reading from the new captures would show up here.
        QString seen;
    } rows[] = {
        { "a tile chosen", Trigger::tile, u"select linked Vhod"_s },
        { "a space chosen", Trigger::space, u"space garage Garaža"_s },
        { "a photo dropped on a folder", Trigger::drop,
            u"move garage-1 Garaža vrata to kitchen"_s },
        { "a floor chosen", Trigger::floor, u"select kitchen-1 Kuhinja 1"_s },
    };
    // Lives on the test's stack: the actions reach it through a pointer copied at their entry,
    // since their closures may be what the rebuild frees.
    struct Probe
    {
        KorvaneProjectTree *tree = nullptr;
        KorvaneProjectTreeInputs next;
        std::weak_ptr<int> watched;
        // Set while the action is still running, since the witness may be freed properly once the
        // action has returned.
        bool held = false;
        QString seen;

        // Replaces the inputs from within the running action, then at once notes whether the
        // closure that called it is still alive.
        void rebuild()
        {
            tree->setInputs(next);
            held = !watched.expired();
        }
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The new inputs log here and not into the fixture's log. It is declared before the tree,
        // so it outlives the callbacks that refer to it.
        TreeCalls later;
        Probe probe;
        probe.next = houseTreeInputs(later);
        probe.next.package.sha256 = u"second"_s; // another revision: the tree is built anew
        for (ViewerCapture &capture : probe.next.package.captures) {
            // Marks each new capture, so that for example Vhod becomes Vhod (2) and old and new
            // can be told apart.
            capture.capture.photoName = capture.capture.displayPhotoName() + u" (2)"_s;
        }
        for (KorvaneSpace &space : probe.next.package.spaces) {
            space.name += u" (2)"_s;
        }
        // Each closure holds a copy of this pointer. The weak pointer in the probe thus expires
        // exactly when the last copy of the closures is gone.
        auto witness = std::make_shared<int>(0);
        probe.watched = witness;
        KorvaneProjectTreeInputs inputs = houseTreeInputs(calls);
        Probe *shared = &probe;
        inputs.onCaptureSelected = [shared, witness](const ViewerCapture &capture) {
            Probe *at = shared;
            at->rebuild();
            // Reads the capture only after the rebuild, which is the point: the reference must
            // still lead to the old capture.
            at->seen =
                u"select "_s + capture.capture.id + u' ' + capture.capture.displayPhotoName();
        };
        inputs.onSpaceSelected = [shared, witness](const KorvaneSpace &space) {
            Probe *at = shared;
            at->rebuild();
            at->seen = u"space "_s + space.id + u' ' + space.name;
        };
        // Both the capture and the folder id are references, so each has to survive the rebuild.
        inputs.onMoveCaptureToFolder = [shared, witness](
                                           const ViewerCapture &capture, const QString &folder) {
            Probe *at = shared;
            at->rebuild();
            at->seen = u"move "_s + capture.capture.id + u' ' + capture.capture.displayPhotoName()
                + u" to "_s + folder;
        };
        // Drops the test's own share, leaving the closures as the only owners. Without this the
        // witness would never expire.
        witness.reset();
        // Moved and not copied, because closures left behind in the local inputs would keep the
        // witness alive.
        auto tree = shownTree(std::move(inputs));
        probe.tree = tree.get();
        const auto press = [](QWidget *target) {
            // An ASSERT in a lambda leaves only the lambda. If the widget is missing, the loop
            // goes on and the check of the seen text fails too.
            ASSERT_NE(target, nullptr);
            QKeyEvent event(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(target, &event);
        };
        switch (row.trigger) {
        case Trigger::tile:
            press(tree->tileFor(u"linked"_s));
            break;
        case Trigger::space:
            press(tree->findChild<QWidget *>(u"select-space-garage"_s));
            break;
        case Trigger::drop: {
            ProjectTreeSection *kitchen = tree->sectionFor(u"folder-kitchen"_s);
            ASSERT_NE(kitchen, nullptr);
            QMimeData data;
            data.setData(projectTreeCaptureMimeType(), "garage-1");
            const QPoint inside = kitchen->rect().center();
            QDragEnterEvent enter(inside, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(kitchen, &enter);
            QDropEvent drop(QPointF(inside), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            // The drop may delete the section through the rebuild, so its pointer isn't used after
            // this line.
            QApplication::sendEvent(kitchen, &drop);
            break;
        }
        case Trigger::floor: {
            auto *upper = tree->findChild<ProjectTreeFloorButton *>(u"viewer-floor-upper"_s);
            ASSERT_NE(upper, nullptr);
            // Choosing a floor reaches the selection callback indirectly, by way of the floor's
            // overview capture, kitchen-1.
            upper->click();
            break;
        }
        }
        EXPECT_EQ(probe.seen, row.seen);
        // This and the last check bound the lifetime from both sides: the closure lives through
        // the call, but no copy of it outlasts the tree.
        EXPECT_TRUE(probe.held) << "the running action was destroyed with the tree's inputs";
        EXPECT_EQ(tree->inputs().package.sha256, u"second"_s);
        tree.reset();
        EXPECT_TRUE(probe.watched.expired()) << "nothing keeps the replaced action";
    }
}

// Entries without a key, such as plain notes, are listed by their text, so that they too show up
// in the expected order.
QStringList keysOf(const auto &entries)
{
    QStringList keys;
    for (const auto &entry : entries) {
        keys.append(entry.key.isEmpty() ? entry.text : entry.key);
    }
    return keys;
}

TEST_F(ProjectTreeTest, captureMenuEntries)
{
    const KorvaneProjectTreeInputs edit = houseTreeInputs(calls);
    KorvaneProjectTreeInputs readOnly = houseTreeInputs(calls, false);
    // With this callback set the menu offers the move to a measurement, but for an archived photo
    // it is left out again.
    readOnly.onMoveToMeasurement = [](const ViewerCapture &) {};
    const ViewerCapture photo = *edit.package.captureById(u"linked"_s);
    EXPECT_EQ(keysOf(captureMenuEntries(edit, photo, false)),
        (QStringList{ u"capture-information-linked"_s, u"cloud-photo-download-linked"_s,
            u"cloud-photo-archive-linked"_s }));
    EXPECT_EQ(keysOf(captureMenuEntries(edit, photo, true)),
        (QStringList{ u"capture-information-linked"_s, u"cloud-photo-download-linked"_s,
            u"cloud-photo-restore-linked"_s }));
    EXPECT_EQ(keysOf(captureMenuEntries(readOnly, photo, false)),
        (QStringList{ u"capture-information-linked"_s, u"capture-move-measurement-linked"_s,
            u"cloud-photo-download-linked"_s }));
    EXPECT_EQ(keysOf(captureMenuEntries(readOnly, photo, true)),
        (QStringList{ u"capture-information-linked"_s, u"cloud-photo-download-linked"_s }));

    // One action serves both ways: the last argument says that the photo is archived, so toggling
    // restores it.
    runCaptureMenuAction(edit, CloudCaptureContextAction::toggleArchive, photo, true);
    // Running the action without the right does nothing. The right is checked here as well, not
    // only when the entries are listed.
    runCaptureMenuAction(readOnly, CloudCaptureContextAction::toggleArchive, photo, false);
    EXPECT_EQ(calls.log, QStringList{ u"restore linked"_s });
}

TEST_F(ProjectTreeTest, folderMenuEntries)
{
    const KorvaneProjectTreeInputs edit = houseTreeInputs(calls);
    const KorvaneProjectTreeInputs readOnly = houseTreeInputs(calls, false);
    const ViewerProjectPackage &package = edit.package;
    // A copy of the kitchen folder that differs only in its origin. In the table below that costs
    // it the delete entry and nothing else.
    KorvaneFolder fromTarnel = package.folders.at(1);
    fromTarnel.storedOrigin = KorvaneFolderOrigin::tarnel;
    struct Row
    {
        const char *name;
        // A reference, so the inputs must outlive the rows; both are locals declared before the
        // table.
        const KorvaneProjectTreeInputs &inputs;
        KorvaneFolder folder;
        QStringList keys;
    };
    // The root can be neither renamed, archived nor deleted. A managed folder has a note in place
    // of renaming, and without rights only export and that note are left. The archive entry has no
    // key and is therefore compared by its text.
    const QList<Row> rows{
        { "root", edit, package.folders.at(0),
            { u"folder-create-root"_s, u"folder-export-root"_s } },
        { "plain", edit, package.folders.at(1),
            { u"folder-create-kitchen"_s, u"folder-rename-kitchen"_s, u"folder-export-kitchen"_s,
                u"Arhiviraj"_s, u"folder-delete-kitchen"_s } },
        { "from the sibling program", edit, fromTarnel,
            { u"folder-create-kitchen"_s, u"folder-rename-kitchen"_s, u"folder-export-kitchen"_s,
                u"Arhiviraj"_s } },
        { "managed", edit, package.folders.at(2),
            { u"folder-create-managed"_s, u"folder-export-managed"_s,
                u"Ime in strukturo uredi v Tarnelu"_s, u"Arhiviraj"_s } },
        { "read-only", readOnly, package.folders.at(2),
            { u"folder-export-managed"_s, u"Ime in strukturo uredi v Tarnelu"_s } },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(keysOf(folderMenuEntries(row.inputs, row.folder)), row.keys);
    }
    // The same action is worded differently: a new folder at the root, a subfolder below it.
    EXPECT_EQ(folderMenuEntries(edit, package.folders.at(0)).first().text, u"Nova mapa"_s);
    EXPECT_EQ(folderMenuEntries(edit, package.folders.at(1)).first().text, u"Nova podmapa"_s);
    runFolderMenuAction(edit, FolderContextAction::create, package.folders.at(0));
    runFolderMenuAction(edit, FolderContextAction::create, package.folders.at(1));
    // Refused for lack of rights, so it adds nothing to the log.
    runFolderMenuAction(readOnly, FolderContextAction::remove, package.folders.at(1));
    EXPECT_EQ(calls.log, (QStringList{ u"create top"_s, u"create kitchen"_s }));
}

TEST_F(ProjectTreeTest, informationLeavesOutWhatIsNotThere)
{
    ViewerProjectPackage package = houseTreePackage();
    // Collects only the labels, in order, so a missing or misplaced field fails the comparison.
    // The package is captured by reference.
    const auto labelsOf = [&](const ViewerCapture &capture, bool archived) {
        QStringList labels;
        for (const CaptureInformationField &field :
            captureInformationFields(package, capture, archived)) {
            labels.append(field.label);
        }
        return labels;
    };
    ViewerCapture inRoot = *package.captureById(u"linked"_s);
    // A room name of blanks alone counts as missing, and so does a floor id that the package
    // doesn't know. Neither gets a field.
    inRoot.capture.roomName = u"   "_s;
    inRoot.capture.floorLevelId = u"gone"_s;
    EXPECT_EQ(labelsOf(inRoot, false),
        (QStringList{ u"Opis"_s, u"Projekt"_s, u"Datoteka"_s, u"Velikost"_s, u"Sloji"_s,
            u"Elementi"_s, u"Ustvarjeno"_s }));
    ViewerCapture inKitchen = *package.captureById(u"kitchen-1"_s);
    inKitchen.capture.roomName = u"Kuhinja"_s;
    // Compared with the capture above, this one gains the folder, room and floor fields, and a
    // state field at the end because it is passed as archived.
    EXPECT_EQ(labelsOf(inKitchen, true),
        (QStringList{ u"Opis"_s, u"Projekt"_s, u"Mapa"_s, u"Prostor"_s, u"Etaža"_s, u"Datoteka"_s,
            u"Velikost"_s, u"Sloji"_s, u"Elementi"_s, u"Ustvarjeno"_s, u"Stanje"_s }));
    const QList<CaptureInformationField> fields = captureInformationFields(package, inRoot, false);
    // The indexes follow the label list checked above: 0 is the description, 3 the size and 5 the
    // elements.
    EXPECT_EQ(fields.at(0).value, u"Povezana fotografija · klikni oznako na tlorisu"_s);
    EXPECT_EQ(fields.at(3).value, u"4032 × 3024 px"_s);
    EXPECT_EQ(fields.at(5).value, u"0 črt · 0 površin · 0 opomb · 0 oznak"_s);
    // For a floor plan the description says what it is, instead of telling how the photo is
    // linked.
    EXPECT_EQ(captureInformationFields(package, *package.captureById(u"plan"_s), false).at(0).value,
        u"Tloris"_s);
    // Checks only that a time of day is part of the text, without fixing the rest of its format.
    EXPECT_TRUE(captureCreatedText(minutesAfterStart(0)).contains(u':'));
}

} // namespace
} // namespace korvane
