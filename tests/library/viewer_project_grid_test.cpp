/*
 * Drives the whole project grid widget much as a user would and checks what reaches its owner.
 * inputsFor() turns the grid's callbacks into entries of a Calls record; shown() builds the grid,
 * lets the event queue run and makes the tiles, and then mouse and key events are sent straight to
 * widgets found by object name. The grid may rebuild its widgets, so a test settles, and often
 * syncs the tiles, before it looks one up. The Gallery tests instead render prepared states to
 * pictures and wait while photos decode.
 */
#include "library/viewer_folder_contents_drop_target.h"
#include "library/viewer_grid_capture_tile.h"
#include "library/viewer_grid_drag_pictures.h"
#include "library/viewer_grid_folder_element.h"
#include "library/viewer_project_grid.h"
#include "library/viewer_project_grid_header.h"
#include "look/accessibility_settings.h"
#include "look/viewer_downward_menu.h"
#include "look/viewer_tarnel_backdrop.h"
#include "look/viewer_theme_scope.h"
#include "project_grid_fixtures.h"
#include "support/gallery.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QVBoxLayout>

using namespace korvane;
using korvane::testing::GridPackageBuilder;
using namespace Qt::StringLiterals;

namespace viewer_project_grid_test {
namespace {

// Holds what the grid reported, in call order. Tests compare sizes as well as contents, which
// catches a callback made twice.
struct Calls
{
    QStringList opened;
    QList<std::pair<QStringList, std::optional<QString>>> movedToFolder;
    QList<std::pair<QString, std::optional<QString>>> movedFolders;
    QList<std::pair<QStringList, QString>> exported;
    QList<QStringList> deleted;
    QStringList renamed;
    QList<std::optional<QString>> created;
};

// The lambdas keep a reference to calls, so it must outlive the grid. The fixture holds it as a
// member while grids are locals of the tests. Callbacks with an empty body are given but leave no
// trace, so no test can check them through Calls.
ViewerProjectGridInputs inputsFor(std::shared_ptr<const ViewerProjectPackage> package, Calls &calls)
{
    return { .package = std::move(package),
        .onOpenCapture = [&calls](const ViewerCapture &c) { calls.opened.append(c.capture.id); },
        .canMoveCaptures = true,
        .canMoveToProject = true,
        .onMoveCapturesToFolder =
            [&calls](const ViewerCaptureIdSet &ids, const std::optional<QString> &folder) {
                calls.movedToFolder.append({ ids, folder });
            },
        .onMoveCapturesToProject = [](const ViewerCaptureIdSet &) {},
        .onCaptureSortChanged = [](ViewerCaptureSort) {},
        .canEditFolders = true,
        .onRenameFolder = [&calls](const KorvaneFolder &f) { calls.renamed.append(f.id); },
        .onCreateFolder =
            [&calls](const std::optional<QString> &parent) { calls.created.append(parent); },
        .onDeleteFolder = [](const KorvaneFolder &) {},
        .onMoveFolder =
            [&calls](const QString &id, const std::optional<QString> &parent) {
                calls.movedFolders.append({ id, parent });
            },
        .onFolderLayoutChanged = [](ViewerFolderLayout) {},
        .onExportCaptures =
            [&calls](const ViewerCaptureIdSet &ids, const QString &format) {
                calls.exported.append({ ids, format });
            },
        .onDeleteCaptures = [&calls](
                                const ViewerCaptureIdSet &ids) { calls.deleted.append(ids); } };
}

// Returned by value so that each test can extend its own copy. kuhinja has two photos and shramba
// below it a third, so a branch action on kuhinja gives p1, p2 and p3. Levels are not in the
// folder list: the root is folders[0] and kuhinja folders[1]. p5 has no folder.
GridPackageBuilder housePackage()
{
    return GridPackageBuilder()
        .root()
        .level(u"l1"_s, u"Pritličje"_s, 1)
        .level(u"l2"_s, u"Nadstropje"_s, 2)
        .folder(u"kuhinja"_s, u"Kuhinja"_s, u"root"_s, u"l1"_s)
        .folder(u"shramba"_s, u"Shramba"_s, u"kuhinja"_s)
        .folder(u"dnevna"_s, u"Dnevna soba"_s, std::nullopt, u"l1"_s)
        .folder(u"garaza"_s, u"Garaža"_s)
        .photo(u"p1"_s, u"kuhinja"_s, u"Kuhinja 1"_s)
        .photo(u"p2"_s, u"kuhinja"_s, u"Kuhinja 2"_s)
        .photo(u"p3"_s, u"shramba"_s, u"Shramba"_s)
        .photo(u"p4"_s, u"dnevna"_s, u"Dnevna 1"_s)
        .photo(u"p5"_s, std::nullopt, u"Fasada"_s)
        .photo(u"p6"_s, u"garaza"_s, u"Garaža"_s);
}

template <typename T = QWidget>
T *find(QWidget &root, const QString &name)
{
    return root.findChild<T *>(name);
}

// processEvents() leaves deferred deletions alone when no event loop is running, so they are sent
// by hand. Handling one event can post another, such as a layout after a rebuild, hence several
// rounds.
void settle()
{
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Delivers the event at once, without the queue. button is the one that changed and buttons those
// still held: a drag move has none and left, a release left and none. The global point comes from
// the widget's place, so the widget must already be laid out.
void sendMouse(QWidget *widget, QEvent::Type type, QPoint local, Qt::MouseButton button,
    Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(
        type, QPointF(local), widget->mapToGlobal(QPointF(local)), button, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

// Press and release fall on one point, so no drag begins. settle() may delete the widget when the
// click rebuilds the grid, so look it up again by name before another use.
void clickOn(QWidget *widget, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPoint at = widget->rect().center();
    sendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
    sendMouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
    settle();
}

// Moves the pointer of a running drag to a point of `over` (events go to the source, as with
// a grabbed mouse).
void dragTo(QWidget *source, QWidget *over, QPoint local)
{
    // The point may lie outside the source and even be negative; only its global position has to
    // fall on over.
    const QPoint sourceLocal = source->mapFromGlobal(over->mapToGlobal(local));
    sendMouse(source, QEvent::MouseMove, sourceLocal, Qt::NoButton, Qt::LeftButton);
}

// The accessibility flags sit in a shared instance, so each test sets them and takes the override
// away afterwards; otherwise they would reach later suites. The theme is applied to the
// application once for the suite.
class ProjectGridTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }
    void SetUp() override
    {
        AccessibilitySettings::instance()->setFlags(AccessibilityFlags{ true, false });
        ASSERT_TRUE(m_photos.isValid());
    }
    void TearDown() override { AccessibilitySettings::instance()->setFlags(std::nullopt); }

    // The first settle gives the grid its final size, on which the set of tiles depends, so
    // syncTiles() has to come after it. A test that steps time passes its own clock.
    std::unique_ptr<ViewerProjectGrid> shown(
        ViewerProjectGridInputs inputs, QSize size = { 1000, 700 }, ViewerGridClock clock = {})
    {
        auto grid =
            std::make_unique<ViewerProjectGrid>(std::move(inputs), nullptr, std::move(clock));
        grid->resize(size);
        grid->show();
        settle();
        grid->syncTiles();
        return grid;
    }

    QTemporaryDir m_photos;
    Calls m_calls;
};

} // namespace

TEST_F(ProjectGridTest, HeaderIsOneLineFrom800AndFrom1050InSelectionMode)
{
    auto grid = shown(inputsFor(housePackage().shared(), m_calls), { 800, 600 });
    EXPECT_TRUE(grid->header()->isOneLine());
    grid->resize(799, 600);
    settle();
    EXPECT_FALSE(grid->header()->isOneLine());
    // 1049 is wide enough for the ordinary header but one pixel short for selection mode, so the
    // select() below changes the result without a resize.
    grid->resize(1049, 600);
    settle();
    EXPECT_TRUE(grid->header()->isOneLine());
    grid->select(u"p5"_s, Qt::ControlModifier);
    settle();
    EXPECT_FALSE(grid->header()->isOneLine());
    grid->resize(1050, 600);
    settle();
    EXPECT_TRUE(grid->header()->isOneLine());
    EXPECT_EQ(grid->titleText(), u"Izbrano: 1"_s);
}

TEST_F(ProjectGridTest, NewFolderIsDisabledAt200FoldersWithTheRootCounted)
{
    GridPackageBuilder builder = GridPackageBuilder().root();
    // 198 folders and the root make 199, which leaves room for one. f198 fills the 200th place.
    for (int i = 0; i < 198; ++i) {
        builder.folder(u"f%1"_s.arg(i), u"Mapa %1"_s.arg(i));
    }
    auto grid = shown(inputsFor(builder.shared(), m_calls));
    auto *create = find<QPushButton>(*grid, u"viewer-grid-create-folder"_s);
    ASSERT_TRUE(create);
    EXPECT_TRUE(create->isEnabled());
    builder.folder(u"f198"_s, u"Mapa 198"_s);
    ViewerProjectGridInputs inputs = inputsFor(builder.shared(), m_calls);
    grid->setInputs(inputs);
    EXPECT_FALSE(create->isEnabled());
}

TEST_F(ProjectGridTest, ClicksOpenOrSelectAndEscapeEndsSelection)
{
    auto grid = shown(inputsFor(housePackage().withPhotoFiles(m_photos).shared(), m_calls));
    auto *tile = find(*grid, u"viewer-project-grid-open-p5"_s);
    ASSERT_TRUE(tile);
    clickOn(tile);
    EXPECT_EQ(m_calls.opened, QStringList{ u"p5"_s });
    clickOn(find(*grid, u"viewer-project-grid-open-p5"_s), Qt::ControlModifier);
    EXPECT_TRUE(grid->selection().isActive());
    EXPECT_EQ(grid->selection().ids(), QStringList{ u"p5"_s });
    // Still one: a control click selects and does not open.
    EXPECT_EQ(m_calls.opened.size(), 1);
    auto *check = find<QCheckBox>(*grid, u"viewer-grid-checkbox-p5"_s);
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->isVisible());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(grid.get(), &escape);
    settle();
    EXPECT_FALSE(grid->selection().isActive());
}

TEST_F(ProjectGridTest, NewInputsRetainAndANewScopeClearsEverything)
{
    GridPackageBuilder builder = housePackage();
    auto grid = shown(inputsFor(builder.shared(), m_calls));
    grid->activateFolder(u"kuhinja"_s);
    grid->select(u"p1"_s, Qt::ControlModifier);
    grid->select(u"p5"_s, Qt::ControlModifier);
    ViewerProjectPackage fewer = builder.package();
    // Removing from the back keeps index 4 on p5.
    fewer.captures.removeLast(); // p6
    fewer.captures.removeAt(4); // p5
    // sha256 is unchanged, so the grid treats this as the same package: the missing p5 leaves the
    // selection and the expanded folder stays.
    grid->setInputs(inputsFor(std::make_shared<const ViewerProjectPackage>(fewer), m_calls));
    EXPECT_EQ(grid->selection().ids(), QStringList{ u"p1"_s });
    EXPECT_TRUE(grid->expandedFolderIds().contains(u"kuhinja"_s));
    ViewerProjectPackage other = fewer;
    // The content stays as it was; the new hash alone makes the grid drop selection and expansion.
    other.sha256 = u"c3d4"_s;
    grid->setInputs(inputsFor(std::make_shared<const ViewerProjectPackage>(other), m_calls));
    EXPECT_FALSE(grid->selection().isActive());
    EXPECT_TRUE(grid->selection().isEmpty());
    EXPECT_TRUE(grid->expandedFolderIds().isEmpty());
    EXPECT_FALSE(grid->drag().isActive());
}

// The box stands for the whole branch, so p3 in the collapsed shramba belongs to it. One of three
// gives the partial state; a click completes it and the next empties it.
TEST_F(ProjectGridTest, FolderCheckboxIsThreeState)
{
    auto grid = shown(inputsFor(housePackage().shared(), m_calls));
    grid->select(u"p1"_s, Qt::ControlModifier);
    settle();
    auto *check = find<QCheckBox>(*grid, u"viewer-grid-folder-select-kuhinja"_s);
    ASSERT_TRUE(check);
    EXPECT_EQ(check->checkState(), Qt::PartiallyChecked);
    check->click();
    EXPECT_EQ(grid->selection().ids(), (QStringList{ u"p1"_s, u"p2"_s, u"p3"_s }));
    EXPECT_EQ(check->checkState(), Qt::Checked);
    check->click();
    EXPECT_TRUE(grid->selection().isEmpty());
}

TEST_F(ProjectGridTest, SelectedPhotosDroppedOnAFolderRowMoveOnce)
{
    // The extra height leaves room for the p5 tile and the garaza row at once, since tiles exist
    // only near the visible part.
    auto grid =
        shown(inputsFor(housePackage().withPhotoFiles(m_photos).shared(), m_calls), { 1000, 1400 });
    grid->activateFolder(u"kuhinja"_s);
    settle();
    grid->syncTiles();
    grid->select(u"p1"_s, Qt::ControlModifier);
    grid->select(u"p5"_s, Qt::ControlModifier);
    settle();
    grid->syncTiles();
    QWidget *tile = find(*grid, u"viewer-project-grid-open-p5"_s);
    QWidget *row = find(*grid, u"viewer-project-grid-folder-garaza"_s);
    ASSERT_TRUE(tile && row);
    sendMouse(tile, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
    // 40 pixels each way is far enough to start a drag. p5 is part of the selection, so p1 travels
    // with it.
    sendMouse(tile, QEvent::MouseMove, QPoint(60, 60), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(grid->drag().isActive());
    EXPECT_EQ(grid->draggingCaptureIds(), (QSet<QString>{ u"p1"_s, u"p5"_s }));
    dragTo(tile, row, row->rect().center());
    EXPECT_TRUE(grid->drag().target());
    sendMouse(tile, QEvent::MouseButtonRelease,
        tile->mapFromGlobal(row->mapToGlobal(row->rect().center())), Qt::LeftButton, Qt::NoButton);
    settle();
    ASSERT_EQ(m_calls.movedToFolder.size(), 1);
    EXPECT_EQ(m_calls.movedToFolder[0].first, (QStringList{ u"p1"_s, u"p5"_s }));
    EXPECT_EQ(m_calls.movedToFolder[0].second, u"garaza"_s);
    EXPECT_FALSE(grid->drag().isActive());
    EXPECT_TRUE(grid->draggingCaptureIds().isEmpty());
}

TEST_F(ProjectGridTest, RestingOnACollapsedRowExpandsItAndTheEdgeScrolls)
{
    // Time moves only when the test moves it, so the 650 threshold can be met exactly without
    // waiting.
    qint64 now = 0;
    GridPackageBuilder builder = housePackage().withPhotoFiles(m_photos);
    // These photos have no folder and make the content taller than the body, so that there is
    // something to scroll.
    for (int i = 0; i < 40; ++i) {
        builder.photo(u"r%1"_s.arg(i));
    }
    auto grid = shown(inputsFor(builder.shared(), m_calls), { 1000, 700 }, [&now] { return now; });
    // A folder dragged onto another, collapsed one.
    QWidget *row = find(*grid, u"viewer-project-grid-folder-kuhinja"_s);
    QWidget *tile = find(*grid, u"viewer-project-grid-folder-dnevna"_s);
    ASSERT_TRUE(row && tile);
    // The margin of 120 pixels keeps the row clear of the 64-pixel edge zone, where the content
    // would scroll away under the pointer.
    grid->body()->ensureWidgetVisible(row, 0, 120);
    settle();
    ASSERT_GT(grid->body()->verticalScrollBar()->value(), 0);
    sendMouse(tile, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
    sendMouse(tile, QEvent::MouseMove, QPoint(60, 30), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(grid->drag().isActive());
    dragTo(tile, row, row->rect().center());
    ASSERT_TRUE(grid->drag().target());
    // At 649 the row is still closed; one more unit makes 650 and opens it. tick() is called by
    // hand in place of the timer.
    now += 649;
    grid->drag().tick();
    EXPECT_FALSE(grid->expandedFolderIds().contains(u"kuhinja"_s));
    now += 1;
    grid->drag().tick();
    EXPECT_TRUE(grid->expandedFolderIds().contains(u"kuhinja"_s));
    settle();
    // Leaves room above, so that an upward step is not cut off at 0.
    grid->body()->verticalScrollBar()->setValue(500);

    QWidget *viewport = grid->body()->viewport();
    dragTo(grid.get(), viewport, QPoint(100, 10)); // the source row went with the rebuild
    // 10 pixels below the upper edge: -18 × (1 - 10/64) = -15.1875.
    EXPECT_DOUBLE_EQ(grid->drag().step(), -15.1875);
    EXPECT_TRUE(grid->drag().isTimerRunning());
    const qreal before = grid->body()->verticalScrollBar()->value();
    grid->drag().tick();
    // A scroll bar holds whole numbers, so the fraction is checked on the controller's own offset.
    EXPECT_NEAR(grid->drag().scrollOffset(), before - 15.1875, 1e-9);
    grid->drag().stop();
    EXPECT_FALSE(grid->drag().isTimerRunning());
}

TEST_F(ProjectGridTest, TwoThousandCapturesMakeOnlyTheTilesOnScreen)
{
    GridPackageBuilder builder;
    for (int i = 0; i < 2000; ++i) {
        builder.photo(u"c%1"_s.arg(i, 4, 10, QChar(u'0')));
    }
    auto grid = shown(inputsFor(builder.shared(), m_calls), { 1000, 700 });
    // 1000 px give four columns of 1.18-shaped tiles (about 190 px high with the gap), so
    // two screens of the body hold at most 4 × 2 × 4 rows.
    const int twoScreens = 4 * 2 * (grid->body()->viewport()->height() / 190 + 2);
    EXPECT_GT(grid->tileCount(), 0);
    EXPECT_LE(grid->tileCount(), twoScreens);
    grid->body()->verticalScrollBar()->setValue(grid->body()->verticalScrollBar()->maximum() / 2);
    settle();
    settle();
    // Counts the widgets themselves rather than asking the grid, so tiles that scrolled away must
    // really have been deleted.
    EXPECT_LE(int(grid->findChildren<QWidget *>(QRegularExpression(u"^viewer-project-grid-open-"_s))
                      .size()),
        twoScreens);
}

// Three photos lie in one row of a wide body and fit it: nothing scrolls, although the row's
// size hint (its height at 600 px, two rows) is taller than the body.
TEST_F(ProjectGridTest, PhotosThatFitTheBodyLeaveNothingToScroll)
{
    GridPackageBuilder builder;
    builder.photo(u"c1"_s).photo(u"c2"_s).photo(u"c3"_s);
    auto grid = shown(inputsFor(builder.shared(), m_calls), { 1240, 480 });
    const QScrollArea *body = grid->body();
    ASSERT_EQ(grid->tileCount(), 3);
    EXPECT_EQ(body->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(body->verticalScrollBar()->isVisible());
}

TEST_F(ProjectGridTest, MenusCallTheOwnerAndDropStaleChoices)
{
    GridPackageBuilder builder = housePackage();
    auto grid = shown(inputsFor(builder.shared(), m_calls));
    grid->select(u"p1"_s, Qt::ControlModifier);
    grid->select(u"p2"_s, Qt::ControlModifier);
    grid->select(u"p5"_s, Qt::ControlModifier);
    // p6 is not selected; opening its menu adds it, and the action then covers all four photos.
    grid->openPhotoMenu(u"p6"_s, QPoint(40, 40));
    ASSERT_TRUE(grid->openMenu());
    grid->openMenu()->finish(u"delete"_s);
    settle();
    ASSERT_EQ(m_calls.deleted.size(), 1);
    EXPECT_EQ(m_calls.deleted[0], (QStringList{ u"p1"_s, u"p2"_s, u"p5"_s, u"p6"_s }));

    // Export asks for a format in a menu, so the call to the owner comes only after png is chosen.
    // It gets the whole branch, with p3 from shramba.
    grid->folderAction(builder.package().folders[1], u"export"_s, QPoint(40, 40));
    ASSERT_TRUE(grid->openMenu());
    grid->openMenu()->finish(u"png"_s);
    settle();
    ASSERT_EQ(m_calls.exported.size(), 1);
    EXPECT_EQ(m_calls.exported[0].first, (QStringList{ u"p1"_s, u"p2"_s, u"p3"_s }));
    EXPECT_EQ(m_calls.exported[0].second, u"png"_s);

    // A choice made after the package changed calls nothing.
    grid->openFolderMenu(u"kuhinja"_s, QPoint(40, 40));
    ASSERT_TRUE(grid->openMenu());
    ViewerProjectPackage changed = builder.package();
    changed.sha256 = u"ffff"_s;
    grid->setInputs(inputsFor(std::make_shared<const ViewerProjectPackage>(changed), m_calls));
    // The menu is still open, but it was made for the old hash, so its choice is dropped.
    grid->openMenu()->finish(u"rename"_s);
    settle();
    EXPECT_TRUE(m_calls.renamed.isEmpty());
    // A menu opened after the change works again, and create passes the folder itself as the
    // parent.
    grid->openFolderMenu(u"kuhinja"_s, QPoint(40, 40));
    grid->openMenu()->finish(u"create"_s);
    settle();
    EXPECT_EQ(m_calls.created, QList<std::optional<QString>>{ u"kuhinja"_s });
}

TEST_F(ProjectGridTest, FloorHeadingWithoutPlanShowsAMessage)
{
    // Only l1 has a plan, which opens like any other capture. l2 has none, so its heading sets a
    // message instead.
    GridPackageBuilder builder = housePackage().floorPlan(u"plan1"_s, u"l1"_s, 3);
    auto grid = shown(inputsFor(builder.shared(), m_calls));
    auto *first = find<QPushButton>(*grid, u"viewer-project-grid-floor-l1"_s);
    auto *second = find<QPushButton>(*grid, u"viewer-project-grid-floor-l2"_s);
    ASSERT_TRUE(first && second);
    first->click();
    EXPECT_EQ(m_calls.opened, QStringList{ u"plan1"_s });
    second->click();
    EXPECT_EQ(
        grid->transientMessage(), u"Tloris za etažo »Nadstropje« še ni na voljo v tem projektu."_s);
}

// Makes pictures to look at and expects nothing; the steps must leave each state standing, so the
// drags are never released.
TEST_F(ProjectGridTest, Gallery)
{
    // Takes the inputs by value, so the same package can be shown many times. act puts the grid
    // into the wanted state after the tiles exist and may return a popup; if it gives null, the
    // grid's open menu is drawn.
    const auto shoot = [this](ViewerProjectGridInputs inputs, const QString &name,
                           const std::function<QWidget *(ViewerProjectGrid &)> &act = {},
                           QSize size = { 1100, 720 }) {
        ViewerTarnelBackdrop backdrop;
        auto *grid = new ViewerProjectGrid(std::move(inputs));
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        column->setContentsMargins(24, 24, 24, 24);
        column->addWidget(grid);
        backdrop.setChild(holder);
        backdrop.resize(size);
        backdrop.show();
        settle();
        grid->syncTiles();
        QWidget *popup = act ? act(*grid) : nullptr;
        // 25 rounds of 20 ms wait about half a second; settle() inside lets finished pictures
        // reach the widgets.
        for (int i = 0; i < 25; ++i) {
            QThread::msleep(20); // the photos decode in the background
            settle();
        }
        if (!popup) {
            popup = grid->openMenu();
        }
        korvane::testing::saveGalleryImage(
            korvane::testing::renderWithPopup(backdrop, popup), name, u"library"_s);
        // Closes the menu without a choice while the grid still exists.
        if (grid->openMenu()) {
            grid->openMenu()->finish(std::nullopt);
            settle();
        }
        grid->drag().stop();
    };
    const auto house = housePackage().withPhotoFiles(m_photos).shared();
    shoot(inputsFor(house, m_calls), u"project-grid-sections"_s, [](ViewerProjectGrid &grid) {
        grid.activateFolder(u"kuhinja"_s);
        settle();
        grid.syncTiles();
        return nullptr;
    });
    ViewerProjectGridInputs cards = inputsFor(house, m_calls);
    cards.folderLayout = ViewerFolderLayout::cards;
    shoot(cards, u"project-grid-cards-top"_s);
    cards.initialFolderId = u"kuhinja"_s;
    shoot(cards, u"project-grid-cards-folder"_s);
    shoot(inputsFor(house, m_calls), u"project-grid-selection"_s, [](ViewerProjectGrid &grid) {
        grid.activateFolder(u"kuhinja"_s);
        grid.select(u"p1"_s, Qt::ControlModifier);
        grid.select(u"p5"_s, Qt::ControlModifier);
        settle();
        grid.syncTiles();
        return nullptr;
    });
    shoot(inputsFor(GridPackageBuilder().shared(), m_calls), u"project-grid-empty"_s);
    shoot(inputsFor(house, m_calls), u"project-grid-drop-hover"_s, [](ViewerProjectGrid &grid) {
        QWidget *tile = grid.findChild<QWidget *>(u"viewer-project-grid-open-p5"_s);
        QWidget *row = grid.findChild<QWidget *>(u"viewer-project-grid-folder-garaza"_s);
        sendMouse(tile, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
        sendMouse(tile, QEvent::MouseMove, QPoint(60, 60), Qt::NoButton, Qt::LeftButton);
        dragTo(tile, row, row->rect().center());
        if (auto *target = grid.drag().target()) {
            // The first call gets the clock and the second reads it. 300 later is partway to the
            // 650 at which a rested row opens, so the picture shows the hover with the row still
            // closed.
            target->hoverTick(viewerGridSystemClock()() + 300);
        }
        return nullptr;
    });
    shoot(inputsFor(house, m_calls), u"project-grid-folder-drag"_s, [](ViewerProjectGrid &grid) {
        QWidget *row = grid.findChild<QWidget *>(u"viewer-project-grid-folder-garaza"_s);
        QWidget *target = grid.findChild<QWidget *>(u"viewer-project-grid-folder-dnevna"_s);
        sendMouse(row, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
        sendMouse(row, QEvent::MouseMove, QPoint(60, 30), Qt::NoButton, Qt::LeftButton);
        dragTo(row, target, target->rect().center());
        return nullptr;
    });
    shoot(inputsFor(house, m_calls), u"project-grid-photo-menu"_s, [](ViewerProjectGrid &grid) {
        QWidget *tile = grid.findChild<QWidget *>(u"viewer-project-grid-open-p5"_s);
        // The menu position is given in window coordinates, so the tile's centre is mapped up to
        // its window.
        grid.openPhotoMenu(u"p5"_s, tile->mapTo(tile->window(), tile->rect().center()));
        return nullptr;
    });
    shoot(inputsFor(house, m_calls), u"project-grid-folder-menu"_s, [](ViewerProjectGrid &grid) {
        QWidget *row = grid.findChild<QWidget *>(u"viewer-project-grid-folder-kuhinja"_s);
        grid.openFolderMenu(u"kuhinja"_s, row->mapTo(row->window(), QPoint(300, 30)));
        return nullptr;
    });
}

TEST(ProjectGridPictures, Gallery)
{
    // Declared first and so deleted last, after the backdrop that shows its photos.
    QTemporaryDir photos;
    const ViewerProjectPackage package = GridPackageBuilder()
                                             .withPhotoFiles(photos)
                                             .photo(u"a"_s)
                                             .photo(u"b"_s)
                                             .photo(u"c"_s)
                                             .photo(u"d"_s)
                                             .package();
    ViewerTarnelBackdrop backdrop;
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    auto *photo = new ViewerPhotoDragFeedback(package.captures);
    row->addWidget(photo);
    KorvaneFolder folder;
    folder.id = u"f"_s;
    folder.name = u"Kopalnica v mansardi"_s;
    row->addWidget(new ViewerFolderDragPicture(folder));
    backdrop.setChild(holder);
    backdrop.resize(560, 240);
    backdrop.show();
    for (int i = 0; i < 20; ++i) {
        QThread::msleep(20);
        settle();
    }
    EXPECT_EQ(ViewerPhotoDragFeedback::badgeText(1), u"1 slika"_s);
    EXPECT_EQ(ViewerPhotoDragFeedback::badgeText(4), u"4 slik"_s);
    korvane::testing::saveGallery(backdrop, u"project-grid-drag-pictures"_s, u"library"_s);
}

} // namespace viewer_project_grid_test
