/*
 * Builds real workspace screens from layout facts and checks what they show and which actions they
 * call. The fixture keeps the current facts in a member that the screen also reads back through a
 * callback, so a test changes its copy and hands it to apply, which stores it before rebuilding
 * the screen. Clicks and key presses end up as text entries in a logging actions object; taking
 * the log empties it, so each comparison covers only what happened since the last one. Widget
 * pointers kept across a rebuild show whether a part was reused or made anew. The last test needs
 * no screen and checks the project tree's inputs directly.
 */
#include "look/accessibility_settings.h"
#include "look/viewer_theme_scope.h"
#include "shell/tabs/viewer_workspace_tabs.h"
#include "shell/viewer_animated_side_panel.h"
#include "support/event_waits.h"
#include "workspace/layout/capture_grid_stand_in.h"
#include "workspace/layout/elided_text.h"
#include "workspace/layout/layout_facts.h"
#include "workspace/layout/logging_actions.h"
#include "workspace/layout/presentation_view.h"
#include "workspace/layout/project_tree_inputs.h"
#include "workspace/layout/surface_plate.h"
#include "workspace/layout/workspace_centre.h"
#include "workspace/layout/workspace_screen.h"
#include "workspace/layout/workspace_top_bar.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using testing::captureShownFacts;
using testing::LoggingActions;

// A header that is a text field, to type into inside the page.
class FieldHeader : public WorkspacePart
{
public:
    // A screen that never shows the header (one that starts in presentation) leaves the field
    // with the part.
    ~FieldHeader() override
    {
        // A field that was placed in a window belongs to its parent widget and dies with it. Only
        // one without a parent is deleted here, which avoids both a leak and a double delete.
        if (field && !field->parentWidget()) {
            delete field;
        }
    }

    QWidget *update(const WorkspaceLayoutFacts &) override
    {
        // Created once and returned again on later updates, so a rebuild keeps the field's text,
        // focus and undo history.
        if (!field) {
            field = new QLineEdit(u"abc"_s);
            field->setObjectName(u"field"_s);
        }
        return field;
    }
    // A QPointer turns null when the field is destroyed by its parent, so the destructor never
    // looks at a dead widget.
    QPointer<QLineEdit> field;
};

class ScreenTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite and needs the QApplication to exist already.
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }
    void SetUp() override
    {
        // With animations off, sizes and visibility can be checked right after the events are
        // processed instead of part way through a transition.
        AccessibilitySettings::instance()->setFlags(
            AccessibilityFlags{ .disableAnimations = true });
    }
    // The settings object is shared and outlives the fixture, so the flags from SetUp are
    // withdrawn for whatever runs next.
    void TearDown() override { AccessibilitySettings::instance()->setFlags(std::nullopt); }

    // Shows a screen whose project header is the text field above. Calling it again in one test
    // replaces the earlier screen.
    void make(WorkspaceLayoutFacts shown, QSize size = QSize(1280, 800))
    {
        // Stored before the screen exists, because the callback given to the screen reads this
        // member.
        facts = std::move(shown);
        WorkspaceLayoutParts parts;
        parts.projectHeader = [this](WorkspaceLayoutActions &) {
            auto header = std::make_unique<FieldHeader>();
            // The first update creates the field, so its pointer can be kept before the part is
            // handed over. Later updates return the same widget.
            header->update({});
            field = header->field;
            return header;
        };
        screen = std::make_unique<WorkspaceScreen>(actions, parts, [this] { return facts; });
        screen->apply(facts);
        screen->resize(size);
        screen->show();
        // A widget gets keyboard focus only while its window is active, which the key tests depend
        // on.
        screen->activateWindow();
        QApplication::processEvents();
    }

    // Stores the facts first, so that the argument and the callback give the screen the same state
    // during the rebuild.
    void apply(const WorkspaceLayoutFacts &shown)
    {
        facts = shown;
        screen->apply(facts);
        QApplication::processEvents();
    }

    // A screen of the given parts showing a capture, 1280 by 800.
    void makeWithParts(const WorkspaceLayoutParts &parts)
    {
        facts = captureShownFacts();
        screen = std::make_unique<WorkspaceScreen>(actions, parts, [this] { return facts; });
        screen->resize(1280, 800);
        screen->apply(facts);
        screen->show();
        QApplication::processEvents();
    }

    // The screen holds on to these actions and calls back into the facts. Both are declared before
    // it so that they are destroyed after it.
    LoggingActions actions;
    WorkspaceLayoutFacts facts;
    std::unique_ptr<WorkspaceScreen> screen;
    // Set by make through the header factory; makeWithParts leaves it null. The field itself
    // belongs to the header or its parent widget.
    QLineEdit *field = nullptr;
};

WorkspaceLayoutFacts editingFacts()
{
    // Starts from a shown capture and turns on the four edit flags together, so the page's edit
    // keys have something to act on.
    WorkspaceLayoutFacts facts = captureShownFacts();
    facts.canEdit = true;
    facts.editMode = true;
    facts.activeEditor = true;
    facts.isEditing = true;
    return facts;
}

// A band told the facts, as the seasonal sky is.
class BandPart : public WorkspacePart
{
public:
    QWidget *update(const WorkspaceLayoutFacts &facts) override
    {
        // The band is made on the first update and then reused. Nothing here deletes it: the
        // screen becomes its parent.
        if (!band) {
            band = new QWidget;
        }
        // A copy of the latest facts, which lets a test check what the screen passed on.
        seen = facts;
        return band;
    }
    QWidget *band = nullptr;
    WorkspaceLayoutFacts seen;
};

TEST_F(ScreenTest, SeasonalStageLiesOverTheTopBandTakingNoPointer)
{
    BandPart *stage = nullptr;
    WorkspaceLayoutParts parts;
    parts.seasonalStage = [&stage](WorkspaceLayoutActions &) {
        auto part = std::make_unique<BandPart>();
        // The pointer is taken before ownership moves to the screen, so it may be used only while
        // that screen lives.
        stage = part.get();
        return part;
    };
    makeWithParts(parts);
    ASSERT_NE(stage, nullptr);
    ASSERT_EQ(screen->seasonalStage(), stage->band);
    // The band spans the window's width at a fixed height: 1280 by 168 here, and 900 by 168 after
    // the resize below.
    EXPECT_EQ(stage->band->geometry(), QRect(0, 0, 1280, 168));
    EXPECT_TRUE(stage->band->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(stage->seen.captureShown());
    screen->resize(900, 600);
    QApplication::processEvents();
    EXPECT_EQ(stage->band->geometry(), QRect(0, 0, 900, 168));
}

// A band that counts its paints, as the seasonal sky pays for each.
class PaintCountingBand : public WorkspacePart
{
public:
    class Band : public QWidget
    {
    public:
        int paints = 0;

    protected:
        // Counts and draws nothing, so a change in the number means that Qt asked this widget to
        // paint again.
        void paintEvent(QPaintEvent *) override { ++paints; }
    };

    QWidget *update(const WorkspaceLayoutFacts &) override
    {
        if (!band) {
            band = new Band;
        }
        return band;
    }
    Band *band = nullptr;
};

// The page rebuilds its screen whenever something it shows may have changed (a review poll does
// every few seconds); a rebuild that changes nothing repaints nothing under the stage.
TEST_F(ScreenTest, ARebuildThatChangesNothingRepaintsNoStageAndKeepsTheLayersInOrder)
{
    PaintCountingBand *stage = nullptr;
    BandPart *overlay = nullptr;
    WorkspaceLayoutParts parts;
    parts.seasonalStage = [&stage](WorkspaceLayoutActions &) {
        auto part = std::make_unique<PaintCountingBand>();
        stage = part.get();
        return part;
    };
    // The hover preview's layer lies over the stage, both placed again by every rebuild.
    parts.hoverOverlay = [&overlay](WorkspaceLayoutActions &) {
        auto part = std::make_unique<BandPart>();
        overlay = part.get();
        return part;
    };
    makeWithParts(parts);
    // The first paint comes some time after show, so the test waits for it before it takes a
    // baseline.
    ASSERT_TRUE(testing::runUntil([&] { return stage && stage->band->paints > 0; }));
    // Paints still queued from showing the window must land before the baseline, or they would be
    // blamed on the rebuilds.
    QApplication::processEvents();
    const int painted = stage->band->paints;

    for (int rebuild = 0; rebuild < 3; ++rebuild) {
        apply(facts);
    }
    QApplication::processEvents();
    EXPECT_EQ(stage->band->paints, painted);
    QWidget *top = nullptr;
    // Qt keeps child widgets in stacking order, so the last one found is the topmost. Children
    // that are not widgets, such as a layout, are skipped by the cast.
    for (QObject *child : screen->children()) {
        if (auto *widget = qobject_cast<QWidget *>(child)) {
            top = widget;
        }
    }
    EXPECT_EQ(top, overlay->band);
    const QObjectList &layers = screen->children();
    EXPECT_LT(layers.indexOf(stage->band), layers.indexOf(overlay->band));
}

TEST_F(ScreenTest, TextFieldsKeepTheKeysTheyUse)
{
    make(editingFacts());
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->setCursorPosition(0);
    // Deleting at position 0 turns "abc" into "bc". Undo and redo then move between the two texts,
    // and the empty log shows that the page saw none of these keys.
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_EQ(field->text(), u"bc"_s);
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), u"abc"_s);
    QTest::keyClick(field, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(field->text(), u"bc"_s);
    EXPECT_TRUE(actions.log.isEmpty()) << actions.log.join(u", "_s).toStdString();
    // Keys the field does not use still reach the page.
    QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(actions.take(), QStringList{ u"save locally"_s });

    // Elsewhere in the page the same keys edit the document.
    QWidget *tree = screen->findChild<QListWidget *>(u"viewer-project-tree"_s);
    ASSERT_NE(tree, nullptr);
    // Moving the focus out of the text field is what hands the same keys to the page.
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Delete);
    QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(tree, Qt::Key_Y, Qt::ControlModifier);
    // With Shift held as well, the shortcut logs the same local save as plain Ctrl+S did above.
    QTest::keyClick(tree, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(
        actions.take(), (QStringList{ u"remove"_s, u"undo"_s, u"redo"_s, u"save locally"_s }));
    QTest::keyClick(tree, Qt::Key_F11);
    QTest::keyClick(tree, Qt::Key_Escape);
    EXPECT_EQ(actions.take(), (QStringList{ u"toggle presentation"_s, u"cancel draft"_s }));
}

TEST_F(ScreenTest, PresentationReplacesTheWorkspaceAndItsExitWorksWhileBusy)
{
    // Busy is set along with presentation mode because the way out must keep working during
    // blocking work.
    WorkspaceLayoutFacts presenting = captureShownFacts();
    presenting.presentationMode = true;
    presenting.busy = true;
    make(presenting);
    EXPECT_TRUE(screen->showsPresentation());
    // The photo view itself sits inside the presentation, rather than a second view of the same
    // photo.
    EXPECT_TRUE(screen->presentation()->isAncestorOf(screen->photo()));
    const QList<QToolButton *> buttons = screen->presentation()->actionButtons();
    ASSERT_EQ(buttons.size(), 5);
    for (QToolButton *button : buttons) {
        EXPECT_TRUE(button->isEnabled());
        button->click();
    }
    // The log follows the button order. Zooming out is the inverse of zooming in: 1 / 1.12 gives
    // 0.892857…, so one click of each returns to the starting scale.
    EXPECT_EQ(actions.take(),
        (QStringList{ u"zoom 0.8928571428571428"_s, u"zoom 1.12"_s, u"fit"_s, u"rotate"_s,
            u"presentation off"_s }));
    EXPECT_EQ(buttons.last()->toolTip(), u"Zapri predstavitev (F11 ali Escape)"_s);

    // Going home keeps presentation mode on but shows the workspace; a capture brings it back.
    presenting.showingHome = true;
    apply(presenting);
    EXPECT_FALSE(screen->showsPresentation());
    EXPECT_TRUE(screen->topBar()->isVisible());
    presenting.showingHome = false;
    apply(presenting);
    EXPECT_TRUE(screen->showsPresentation());
}

TEST_F(ScreenTest, PresentationTitleBoxNeedsAWideWindow)
{
    WorkspaceLayoutFacts presenting = captureShownFacts();
    presenting.presentationMode = true;
    auto named = *presenting.selectedCapture;
    // 120 letters are far too wide for the box, so the shown title has to end in an ellipsis.
    named.capture.photoName = QString(120, u'x');
    presenting.selectedCapture = named;
    // 720 is the widest window without a title box; one pixel more, at 721 below, shows it.
    make(presenting, QSize(720, 600));
    PresentationView *view = screen->presentation();
    EXPECT_FALSE(view->titleBox()->isVisible());
    screen->resize(721, 600);
    QApplication::processEvents();
    EXPECT_TRUE(view->titleBox()->isVisible());
    EXPECT_EQ(view->titleBox()->width(), 391);
    EXPECT_EQ(view->titleBox()->pos(), QPoint(18, 20));
    EXPECT_TRUE(view->title()->shownText().endsWith(u'…'));
    // QRect::right() is the last column inside the rectangle. A margin of 16 in a window 721 wide
    // therefore puts it at 721 - 16 - 1 = 704.
    EXPECT_EQ(view->toolbar()->geometry().right(), 721 - 16 - 1);
    EXPECT_EQ(view->toolbar()->geometry().top(), 16);
}

// A title with the room for it is shown whole: its box is as wide as the text measured by the
// rule it is cut by.
TEST_F(ScreenTest, APresentationTitleThatFitsIsShownWhole)
{
    for (const char *name : { "Dnevna soba", "Kopalnica", "Kuhinja", "Otroška soba", "Spalnica",
             "Terasa in balkon", "Delovna soba", "Garderoba", "Shramba", "Hodnik" }) {
        SCOPED_TRACE(name);
        WorkspaceLayoutFacts presenting = captureShownFacts();
        presenting.presentationMode = true;
        auto named = *presenting.selectedCapture;
        // Names such as "Otroška soba" hold letters outside ASCII, so the bytes are decoded as
        // UTF-8 explicitly.
        named.capture.photoName = QString::fromUtf8(name);
        presenting.selectedCapture = named;
        make(presenting, QSize(1280, 720));
        EXPECT_EQ(screen->presentation()->title()->shownText(), QString::fromUtf8(name));
    }
}

// The buttons' shadows fade out in the bar's padding: no flat plate with hard top and bottom
// edges lies behind the row of buttons.
TEST_F(ScreenTest, TopBarButtonShadowsFadeWithoutAPlateBehindThem)
{
    make(captureShownFacts(), QSize(1280, 720));
    WorkspaceTopBar *bar = screen->topBar();
    const QWidget *zoomOut = bar->buttonFor(TopBarAction::zoomOut);
    const QWidget *zoomIn = bar->buttonFor(TopBarAction::zoomIn);
    ASSERT_NE(zoomOut, nullptr);
    ASSERT_NE(zoomIn, nullptr);
    const QImage image = bar->grab().toImage();
    // The buttons' common parent, mapped into the bar's coordinates. They serve as pixel positions
    // in the grabbed image, which holds at a device pixel ratio of 1.
    const QRect row(
        zoomOut->parentWidget()->mapTo(bar, QPoint(0, 0)), zoomOut->parentWidget()->size());
    // Largest change in any colour channel between a pixel and the one below it: (240, 240, 240)
    // above (236, 239, 240) gives 4.
    const auto step = [&](int x, int y) {
        const QColor a = image.pixelColor(x, y);
        const QColor b = image.pixelColor(x, y + 1);
        return std::max({ std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
            std::abs(a.blue() - b.blue()) });
    };
    // In the gap between two buttons and beside the first one, across the row's top and bottom.
    const int gap = (zoomOut->mapTo(bar, QPoint(zoomOut->width(), 0)).x()
                        + zoomIn->mapTo(bar, QPoint(0, 0)).x())
        / 2;
    // Four pixels left of the first button, where its shadow falls but no button covers the
    // background.
    const int beside = zoomOut->mapTo(bar, QPoint(0, 0)).x() - 4;
    for (const int x : { gap, beside }) {
        SCOPED_TRACE(x);
        // Compares the last line above the row with the row's first line, and below the last line
        // inside with the first outside. A plate's edge would jump there, while a fading shadow
        // changes by 2 at most.
        EXPECT_LE(step(x, row.top() - 1), 2);
        EXPECT_LE(step(x, row.bottom()), 2);
    }
}

TEST_F(ScreenTest, ABackgroundMoveKeepsTheGridsUsable)
{
    WorkspaceLayoutFacts grid = captureShownFacts();
    grid.projectGridShown = true;
    grid.busy = true;
    // This flag tells a move running in the background from blocking work: busy is true in both
    // halves of the test, and only the flag changes.
    grid.gridOperationRunning = true;
    make(grid);
    WorkspaceCentre *centre = screen->centre();
    EXPECT_EQ(centre->shownArea(), ProjectArea::projectGrid);
    EXPECT_TRUE(centre->backgroundLine()->isVisible());
    ASSERT_EQ(centre->projectGrid()->tileCount(), 3);
    // Tiles count from 0, so tile 1 is capture c2.
    centre->projectGrid()->openTile(1);
    EXPECT_EQ(actions.take(), QStringList{ u"open c2"_s });
    // Blocking work: the grid only shows.
    grid.gridOperationRunning = false;
    apply(grid);
    EXPECT_FALSE(centre->backgroundLine()->isVisible());
    centre->projectGrid()->openTile(1);
    EXPECT_TRUE(actions.take().isEmpty());
}

TEST_F(ScreenTest, GridsStartAfreshOnANewIdentityAndSurviveOtherRebuilds)
{
    WorkspaceLayoutFacts grid = captureShownFacts();
    grid.projectGridShown = true;
    make(grid);
    CaptureGridStandIn *projectGrid = screen->centre()->projectGrid();
    // The tile's address stands for its identity: the same pointer after a rebuild means the grid
    // kept its tiles.
    QWidget *tile = projectGrid->tileAt(0);
    grid.busy = true; // a status change
    grid.selectedCapture = grid.package->captures.at(1); // hover and selection changes
    apply(grid);
    EXPECT_EQ(projectGrid->tileAt(0), tile);
    // A new generation makes the grid build its tiles again, which busy and selection changes did
    // not.
    grid.gridGeneration = 1;
    apply(grid);
    EXPECT_NE(projectGrid->tileAt(0), tile);

    // The unorganized grid follows the signed-in account.
    grid.unorganizedPackage = true;
    apply(grid);
    CaptureGridStandIn *unorganized = screen->centre()->unorganizedGrid();
    EXPECT_EQ(screen->centre()->shownArea(), ProjectArea::unorganizedGrid);
    tile = unorganized->tileAt(0);
    grid.accountId = u"user-1"_s;
    apply(grid);
    EXPECT_NE(unorganized->tileAt(0), tile);
}

TEST_F(ScreenTest, ThePhotoViewAndTreeSurviveRebuilds)
{
    WorkspaceLayoutFacts shown = captureShownFacts();
    make(shown);
    // Both widgets must be the same objects afterwards; new ones would lose the state the user
    // left in them.
    QWidget *photo = screen->photo();
    QWidget *tree = screen->findChild<QListWidget *>(u"viewer-project-tree"_s);
    shown.busy = true;
    shown.linkedCaptureId = u"c2"_s;
    apply(shown);
    shown.busy = false;
    apply(shown);
    EXPECT_EQ(screen->photo(), photo);
    EXPECT_EQ(screen->findChild<QListWidget *>(u"viewer-project-tree"_s), tree);
    EXPECT_TRUE(photo->isVisible());
}

TEST_F(ScreenTest, TheTabStripFollowsTheTabsAndHome)
{
    WorkspaceLayoutFacts shown = captureShownFacts();
    // The starting facts already hold one tab, so this one gets index 1.
    shown.tabs.append({ u"b"_s, u"Vila"_s, true, false });
    make(shown);
    EXPECT_TRUE(screen->tabs()->isVisible());
    EXPECT_EQ(screen->tabs()->count(), 2);
    // The click is only logged. The facts stay as they were, so both tabs are still there when
    // home is shown next.
    screen->tabs()->entryAt(1)->closeButton()->click();
    EXPECT_EQ(actions.take(), QStringList{ u"close 1"_s });
    shown.showingHome = true;
    apply(shown);
    EXPECT_FALSE(screen->tabs()->isVisible());
    EXPECT_EQ(screen->centre()->shownRow(), CentreRow::home);
    // Default facts hold no tabs, the other case in which the strip hides.
    shown = WorkspaceLayoutFacts{};
    apply(shown);
    EXPECT_FALSE(screen->tabs()->isVisible());
}

TEST_F(ScreenTest, TheEditorPanelOpensWithTheEditTools)
{
    WorkspaceLayoutFacts shown = captureShownFacts();
    make(shown);
    ViewerAnimatedSidePanel *panel = screen->centre()->rightPanel();
    // The side panel holds nothing until editing is both allowed and switched on.
    EXPECT_EQ(panel->panel(), nullptr);
    auto *editor = new QWidget;
    screen->centre()->setEditorPanel(editor);
    shown.canEdit = true;
    shown.editMode = true;
    apply(shown);
    // The cast to QWidget gives both sides of the comparison the same pointer type.
    EXPECT_EQ(panel->panel(), static_cast<QWidget *>(screen->centre()->editorSurface()));
    EXPECT_TRUE(editor->isVisible());
    // Edit mode stays on here, so the missing right alone is enough to take the panel away.
    shown.canEdit = false; // no rights: edit tools are not allowed
    apply(shown);
    EXPECT_EQ(panel->panel(), nullptr);
}

TEST(ProjectTreeInputs, NoSavingOrArchivingWithoutACloudProjectOrRights)
{
    LoggingActions actions;
    WorkspaceLayoutFacts facts = captureShownFacts();
    KorvaneProjectTreeInputs inputs =
        projectTreeInputs(facts, actions, nullptr, ViewerCaptureSort::nameAscending, false);
    // An empty function tests false, which is how the inputs say that an action is not offered.
    EXPECT_FALSE(inputs.onSaveCloudPhotoLocally);
    EXPECT_FALSE(inputs.onArchiveCapture);
    EXPECT_FALSE(inputs.onRestoreCapture);
    EXPECT_FALSE(inputs.canEditStructure);
    EXPECT_EQ(inputs.selectedCaptureId, u"c1"_s);

    facts.cloudProjectId = u"cloud-1"_s;
    facts.canEdit = true;
    facts.editMode = true;
    inputs = projectTreeInputs(facts, actions, nullptr, ViewerCaptureSort::nameAscending, false);
    EXPECT_TRUE(inputs.onSaveCloudPhotoLocally);
    EXPECT_FALSE(inputs.onArchiveCapture); // the cloud project may not be changed here

    facts.canMutateCloudProject = true;
    inputs = projectTreeInputs(facts, actions, nullptr, ViewerCaptureSort::nameAscending, true);
    ASSERT_TRUE(inputs.onArchiveCapture);
    EXPECT_TRUE(inputs.canEditStructure && inputs.canDropPhotos && inputs.canManageFloorLevels);
    EXPECT_TRUE(inputs.compact);
    // Calling the functions directly shows that each is tied to the right action and passes on the
    // capture it was given.
    inputs.onArchiveCapture(facts.package->captures.first());
    inputs.onCaptureSelected(facts.package->captures.at(1));
    EXPECT_EQ(actions.take(), (QStringList{ u"archive c1"_s, u"tree c2"_s }));
}

} // namespace
} // namespace korvane
