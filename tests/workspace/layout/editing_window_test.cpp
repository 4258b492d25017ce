/*
 * Drives the workspace window in edit mode through real clicks and key presses and checks what
 * reaches the operations behind it. A fixture's SetUp builds the window with counting actions, or
 * with the program's own in the default variant, and openEditing then brings a local project to
 * the point where the toolbar exists. Page changes may take several turns of the event loop, so
 * the tests wait with runUntil and fetch the toolbar anew after a rebuild. The last test checks on
 * bare widgets how a replaced widget is retired.
 */
#include "workspace/layout/main_window_fixture.h"

#include "editing/edit_controller.h"
#include "editing/perspective_editor/perspective_button.h"
#include "editing/perspective_editor/perspective_editor_footer.h"
#include "editing/perspective_editor/viewer_perspective_editor.h"
#include "shell/page/page_status.h"
#include "shell/viewer_animated_side_panel.h"
#include "support/gallery.h"
#include "workspace/composition/workspace_photo_actions.h"
#include "workspace/composition/workspace_photo_area.h"
#include "workspace/editor/editor_panel.h"
#include "workspace/editor/editor_toolbar.h"
#include "workspace/editor/workspace_editor_surfaces.h"
#include "workspace/layout/retired_widget.h"
#include "workspace/layout/surface_plate.h"
#include "workspace/layout/workspace_centre.h"
#include "workspace/window/workspace_editing_window.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using testing::MainWindowFixture;
using testing::runUntil;
using testing::writeProject;

// Counts what reaches the tab's edit operations.
class CountingEditActions : public WorkspaceEditActions
{
public:
    void editPhotoPerspective() override { ++perspectiveSteps; }
    void saveEditsLocally() override { ++localSaves; }

    int perspectiveSteps = 0;
    int localSaves = 0;
};

class EditingWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }
    void SetUp() override
    {
        // The settings are one instance shared by the whole process, so TearDown takes this
        // override back for the tests that follow.
        AccessibilitySettings::instance()->setFlags(
            AccessibilityFlags{ .disableAnimations = true });
        fixture.make(QSize(1280, 800), [this](KorvaneWorkspaceSeams &seams) {
            // The factory hands out the fixture's own object, so the counts read by a test are
            // those of the actions the window calls.
            useWorkspaceEditing(seams, [this](KorvaneWorkspaceController &) { return actions; });
        });
    }
    void TearDown() override { AccessibilitySettings::instance()->setFlags(std::nullopt); }

    // Opens a local project on its first capture with edit mode on.
    void openEditing()
    {
        const QString path =
            writeProject(fixture.dir, u"stanovanje.korvane"_s, u"Stanovanje Koper"_s, 2, 3);
        ASSERT_TRUE(fixture.open(path));
        // The call is a toggle: without the check it would open the grid when the project had
        // opened straight on its capture.
        if (fixture.page->tabs().view().projectGridOpen) {
            fixture.layout().toggleProjectGrid();
        }
        // Edit mode is switched on only once the capture is shown, and the toolbar's appearance
        // then marks the end of the opening.
        ASSERT_TRUE(runUntil([&] { return fixture.layout().facts().captureShown(); }));
        fixture.layout().toggleEditorMode();
        ASSERT_TRUE(runUntil([&] { return toolbar() != nullptr; }));
    }

    WorkspacePhotoArea *photoArea() const
    {
        return dynamic_cast<WorkspacePhotoArea *>(fixture.screen()->photo());
    }
    // Null means that the photo area or its toolbar is not there, which the tests use as the sign
    // that edit mode is off. Fetch it again after a rebuild instead of keeping the pointer.
    EditorToolbar *toolbar() const
    {
        WorkspacePhotoArea *area = photoArea();
        return area ? dynamic_cast<EditorToolbar *>(area->editorToolbar()) : nullptr;
    }
    void pressKeys(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        // The page's shortcuts need the window active; the offscreen platform may drop it
        // between presses.
        fixture.page->activateWindow();
        QApplication::processEvents();
        // As the keyboard gives it to the focused widget, shortcuts first.
        QWidget *target = QApplication::focusWidget();
        // With no focus, or with focus outside the screen, the key goes to the screen itself, so
        // that it still starts inside the workspace.
        if (!target || !fixture.screen()->isAncestorOf(target)) {
            target = fixture.screen();
        }
        QTest::keyClick(target, key, modifiers);
        QApplication::processEvents();
    }

    // Declared before the fixture and so destroyed after it, which keeps the counters alive while
    // the window is taken down.
    std::shared_ptr<CountingEditActions> actions = std::make_shared<CountingEditActions>();
    MainWindowFixture fixture;
};

TEST_F(EditingWindowTest, EditModeShowsTheToolbarOverThePhotoAndThePanelBesideTheRail)
{
    openEditing();
    WorkspaceScreen *screen = fixture.screen();
    EXPECT_TRUE(toolbar()->isVisible());
    EXPECT_TRUE(photoArea()->isAncestorOf(toolbar()));
    SurfacePlate *plate = screen->centre()->editorSurface();
    // The plate fills the panel's place and the editor panel is the plate's content, so the two
    // are checked separately.
    EXPECT_EQ(screen->centre()->rightPanel()->panel(), static_cast<QWidget *>(plate));
    EXPECT_NE(dynamic_cast<EditorPanel *>(plate->content()), nullptr);
    testing::saveGallery(*fixture.page, u"main-window-editing"_s, u"workspace-layout"_s);

    // A rebuild for nothing the surfaces show keeps them (hover and focus stay).
    EditorToolbar *shown = toolbar();
    QWidget *panel = plate->content();
    QWidget *rail = screen->centre()->rightPanel()->rail();
    fixture.layout().rebuild();
    EXPECT_EQ(toolbar(), shown);
    EXPECT_EQ(plate->content(), panel);
    EXPECT_EQ(screen->centre()->rightPanel()->rail(), rail);

    // Closing edit mode hides the toolbar.
    fixture.layout().toggleEditorMode();
    ASSERT_TRUE(runUntil([&] { return toolbar() == nullptr; }));
}

TEST_F(EditingWindowTest, AToolbarPressThatRebuildsThePageLeavesItsButtonToFinish)
{
    openEditing();
    // Select comes last because area is the current tool by then, so that press changes the tool
    // as well and causes a rebuild to wait for.
    const QList<std::pair<QString, ViewerEditorTool>> tools = {
        { u"editor-tool-line"_s, ViewerEditorTool::line },
        { u"editor-tool-area"_s, ViewerEditorTool::area },
        { u"editor-tool-select"_s, ViewerEditorTool::select },
    };
    for (const auto &[key, tool] : tools) {
        SCOPED_TRACE(key.toStdString());
        // The previous press replaced the toolbar, so its button has to be looked up in the
        // current one each time round.
        EditorToolbar *before = toolbar();
        auto *button = qobject_cast<QAbstractButton *>(before->control(key));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        // The toolbar may be absent for a moment during the rebuild, so the wait asks for one that
        // exists and differs from the old one.
        ASSERT_TRUE(runUntil([&] { return toolbar() && toolbar() != before; }));
        // The chosen tool is read from the editor kept for the selected capture, not from the
        // button, so it is shown to outlast the toolbar that set it.
        EXPECT_EQ(fixture.page->tabs()
                      .view()
                      .editors.value(fixture.page->tabs().view().selectedCapture->capture.id)
                      ->tool(),
            tool);
    }
}

TEST_F(EditingWindowTest, TheSaveShortcutsAndButtonsReachTheLocalSave)
{
    openEditing();
    // The open project is a local file, so both key combinations end in the local save and the
    // count goes from 1 to 2. With a cloud project Ctrl+S publishes instead.
    pressKeys(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(actions->localSaves, 1);
    pressKeys(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(actions->localSaves, 2);
    auto *perspective =
        qobject_cast<QAbstractButton *>(toolbar()->control(u"editor-perspective"_s));
    ASSERT_NE(perspective, nullptr);
    QTest::mouseClick(perspective, Qt::LeftButton);
    EXPECT_EQ(actions->perspectiveSteps, 1);
}

// Counts the photos the workspace is asked to add, by the space they go to.
class CountingPhotoActions : public WorkspacePhotoActions
{
public:
    void addPhotoToCloudProject(const std::optional<QString> &spaceId) override
    {
        spaces.append(spaceId);
    }
    // One entry for each call. An empty entry is a call that named no space, while an empty list
    // means there was no call.
    QList<std::optional<QString>> spaces;
};

class PhotoAddingWindowTest : public EditingWindowTest
{
protected:
    // Replaces the base SetUp without calling it, because the window must be made once with both
    // seams set. The animation flags are therefore set again here; the base TearDown still resets
    // them.
    void SetUp() override
    {
        AccessibilitySettings::instance()->setFlags(
            AccessibilityFlags{ .disableAnimations = true });
        fixture.make(QSize(1280, 800), [this](KorvaneWorkspaceSeams &seams) {
            auto photos = std::make_unique<CountingPhotoActions>();
            // The pointer is taken before ownership moves into the seams. It owns nothing and may
            // be used only while the window keeps the object.
            added = photos.get();
            seams.photoActions = std::move(photos);
            useWorkspaceEditing(seams, [this](KorvaneWorkspaceController &) { return actions; });
        });
    }
    CountingPhotoActions *added = nullptr;
};

TEST_F(PhotoAddingWindowTest, TheToolbarsAddPhotoGoesToThePhotoActionsWithoutASpace)
{
    openEditing();
    EXPECT_EQ(toolbar()->control(u"cloud-add-photo-button"_s), nullptr); // a local file
    // The signed-in owner's cloud project offers it.
    PageViewState &view = fixture.page->tabs().view();
    // The ids are written straight into the view state, so the rebuild below is needed before the
    // toolbar can show what follows from them.
    view.cloudProjectId = u"cloud-project"_s;
    view.cloudOwnerId = u"user-1"_s;
    fixture.layout().rebuild();
    ASSERT_TRUE(
        runUntil([&] { return toolbar() && toolbar()->control(u"cloud-add-photo-button"_s); }));
    auto *add = qobject_cast<QAbstractButton *>(toolbar()->control(u"cloud-add-photo-button"_s));
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    // One click must give exactly one request without a space, and the zero counts below show that
    // it did not also reach an edit operation.
    EXPECT_EQ(added->spaces, QList<std::optional<QString>>{ std::nullopt });
    EXPECT_EQ(actions->localSaves, 0);
    EXPECT_EQ(actions->perspectiveSteps, 0);
}

// The program's own edit operations behind the toolbar.
class DefaultEditingWindowTest : public EditingWindowTest
{
protected:
    void SetUp() override
    {
        AccessibilitySettings::instance()->setFlags(
            AccessibilityFlags{ .disableAnimations = true });
        // No factory is passed, so the toolbar works with the default edit operations and the
        // press opens the real dialog.
        fixture.make(
            QSize(1280, 800), [](KorvaneWorkspaceSeams &seams) { useWorkspaceEditing(seams); });
    }
};

TEST_F(DefaultEditingWindowTest, ThePerspectiveButtonOpensTheDialogOverTheBusyPage)
{
    openEditing();
    auto *perspective =
        qobject_cast<QAbstractButton *>(toolbar()->control(u"editor-perspective"_s));
    ASSERT_NE(perspective, nullptr);
    // The press waits until the tab holds the photo's bytes, so the perspective dialog is asked
    // for on a loaded photo.
    ASSERT_TRUE(runUntil([&] { return fixture.page->tabs().view().photoBytes.has_value(); }));
    QTest::mouseClick(perspective, Qt::LeftButton);
    ViewerPerspectiveEditor *dialog = nullptr;
    ASSERT_TRUE(runUntil([&] {
        // The dialog is a window of its own and not a child of the page, so it is searched for
        // among the application's top-level widgets. Hidden ones do not count as opened.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *editor = dynamic_cast<ViewerPerspectiveEditor *>(widget);
                editor && editor->isVisible()) {
                dialog = editor;
            }
        }
        return dialog != nullptr;
    }));
    EXPECT_TRUE(fixture.page->status().isBusy());
    dialog->footer()->cancelButton()->click();
    // The page is busy for as long as the dialog is open, and cancelling must end that too; the
    // wait allows the release to come on a later turn.
    EXPECT_TRUE(runUntil([&] { return !fixture.page->status().isBusy(); }));
}

TEST(RetiredWidgetTest, GoesOnTheNextTurnAndHandsItsFocusToTheHolder)
{
    QWidget window;
    auto *replaced = new QWidget(&window);
    auto *field = new QLineEdit(replaced);
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);

    // The guarded pointer turns null when the widget is deleted, which tells a widget that is only
    // hidden from one that is gone.
    QPointer<QWidget> alive(replaced);
    retireWidget(replaced, &window);
    EXPECT_TRUE(alive); // still there for the handler that replaced it
    EXPECT_FALSE(replaced->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), &window);
    // Delivers the pending deferred deletions at once, which stands for the next turn of the event
    // loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
}

} // namespace
} // namespace korvane
