/*
 * Drives the photo area widget over the fixture's page and checks what becomes visible, what a
 * drag does and how long child widgets live. Tests change page or workspace state, call rebuild()
 * and then inspect the area; drag events are sent to it directly, with no real pointer. Points on
 * the photo exist only once the widget is laid out and the picture decoded, so such tests show the
 * area and wait. The parameterised part saves pictures of the main states in both brightnesses.
 * The fixture is declared before the widgets, so they are destroyed before the workspace they
 * refer to.
 */
#include "workspace/composition/workspace_photo_area.h"

#include "canvas/viewer_canvas.h"
#include "look/viewer_theme_scope.h"
#include "shell/controls/controls_test_support.h"
#include "shell/controls/photo_arrow.h"
#include "shell/controls/photo_link_hover_overlay.h"
#include "shell/controls/viewer_photo_navigation.h"
#include "shell/tree/project_tree_capture_tile.h"
#include "shell/viewer_loading_bar.h"
#include "support/event_waits.h"
#include "support/gallery.h"
#include "workspace/composition/workspace_empty_state_panel.h"
#include "workspace/composition/workspace_empty_state_rules.h"
#include "workspace/composition/workspace_floor_plan_drop_hint.h"
#include "workspace/composition/workspace_photo_link_hover_layer.h"

#include "workspace/composition/composition_fixture.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

const QString kFolder = u"workspace-photo-area"_s;

// A photo with something to see: a gradient with a window-like block.
QByteArray scenicPng(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient wall(0, 0, width, height);
    wall.setColorAt(0, QColor(0xB9, 0xA8, 0x8E));
    wall.setColorAt(1, QColor(0x6E, 0x76, 0x80));
    painter.fillRect(image.rect(), wall);
    // Integer thirds, fifths and halves of the size: at 600 by 400 the block starts at (200, 80)
    // and measures 200 by 200.
    painter.fillRect(QRect(width / 3, height / 5, width / 3, height / 2), QColor(0xDC, 0xE8, 0xF0));
    // Ends painting before the image is read for saving, so that the painter no longer holds it.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The capture id travels as UTF-8 under the tree's own MIME type. Drag events keep only a pointer
// to the data, so the caller must hold the result until the events are sent.
std::unique_ptr<QMimeData> treeDragOf(const QString &captureId)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(projectTreeCaptureMimeType(), captureId.toUtf8());
    return data;
}

void dragEnter(QWidget *area, const QMimeData &data, QPoint at = QPoint(200, 150))
{
    QDragEnterEvent event(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Delivered synchronously, so the event may live on the stack.
    QApplication::sendEvent(area, &event);
}

// Sends only the drop itself. As in a real drag, the area should have had its enter event first.
bool drop(QWidget *area, const QMimeData &data, QPoint at)
{
    QDropEvent event(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &event);
    return event.isAccepted();
}

// Under reduced motion, so the drop border shows its end at once.
class PhotoAreaTest : public ControlsTest<>
{
protected:
    void SetUp() override { reduceMotion(true); }

    // A floor plan of an owned cloud project with a photo, the plan shown.
    void showFloorPlan(CompositionFixture &f)
    {
        f.open({ plan, photo, otherPlan });
        f.ownCloudProject();
        f.show(plan);
        // After show(), which would otherwise replace the scenic picture with its plain one.
        f.page->viewState.photoBytes = scenicPng(600, 400);
    }

    const ViewerCapture plan = floorPlanOf(u"plan"_s);
    const ViewerCapture otherPlan = floorPlanOf(u"other-plan"_s);
    // Named, because the hint shows the display name of the dragged photo and not its id.
    const ViewerCapture photo = [] {
        ViewerCapture capture = captureOf(u"photo"_s);
        capture.capture.photoName = u"Dnevna soba"_s;
        return capture;
    }();
};

TEST_F(PhotoAreaTest, OnePhotoViewLivesAcrossRebuilds)
{
    CompositionFixture f;
    const ViewerCapture first = captureOf(u"a"_s);
    const ViewerCapture second = captureOf(u"b"_s);
    f.open({ first, second });
    WorkspacePhotoArea area(*f.workspace);
    area.rebuild();
    // Nothing is selected yet. Asking for visibility relative to the area works although the area
    // itself is never shown in this test.
    EXPECT_TRUE(area.emptyState()->isVisibleTo(&area));
    EXPECT_FALSE(area.canvas()->isVisibleTo(&area));

    KorvaneViewerCanvas *canvas = area.canvas();
    f.show(first);
    area.rebuild();
    f.show(second);
    area.rebuild();
    // Compares addresses: rebuilding must feed new inputs to the same photo view, not create
    // another.
    EXPECT_EQ(area.canvas(), canvas);
    EXPECT_EQ(canvas->inputs().captureId, u"b"_s);
    EXPECT_FALSE(area.emptyState()->isVisibleTo(&area));
    EXPECT_TRUE(area.navigation()->isVisibleTo(&area));
    // The label gives position, count and name; this capture was given no photo name and appears
    // as "b".
    EXPECT_EQ(area.navigation()->labelText(), u"2 / 2 · b"_s);
    // The composition refers to the area's own photo view, so both sides work on one object.
    EXPECT_EQ(&*f.composition().canvas(), canvas);
}

TEST_F(PhotoAreaTest, TheEditorToolbarShowsOnlyWhileAnEditorIsActive)
{
    CompositionFixture f;
    const ViewerCapture only = captureOf(u"a"_s);
    f.open({ only });
    f.show(only);
    // With the editor prepared up front, edit mode is the only thing that changes between the two
    // checks.
    f.workspace->selection().ensureEditorFor(only);
    WorkspacePhotoArea area(*f.workspace);
    // Created without a parent. The area adopts it, as the last check shows, and so deletes it
    // with its other children.
    auto *toolbar = new QWidget;
    area.setEditorToolbar(toolbar);
    area.rebuild();
    EXPECT_FALSE(toolbar->isVisibleTo(&area));
    f.page->viewState.editMode = true;
    area.rebuild();
    EXPECT_TRUE(toolbar->isVisibleTo(&area));
    EXPECT_EQ(toolbar->parentWidget(), &area);
}

TEST_F(PhotoAreaTest, ATreeDragChangesTheHintAndBordersOnlyAPhoto)
{
    CompositionFixture f;
    showFloorPlan(f);
    WorkspacePhotoArea area(*f.workspace);
    area.rebuild();
    auto *hint = static_cast<WorkspaceFloorPlanDropHint *>(area.dropHint());
    ASSERT_TRUE(hint->isVisibleTo(&area));
    EXPECT_EQ(hint->text(), u"Spusti novo ali obstoječo fotografijo na tloris"_s);

    struct Case
    {
        ViewerCapture dragged;
        bool bordered;
    };
    // A photo, another plan, and the very plan that is shown. The hint names each of them while it
    // is dragged, but only the photo can be anchored and gets the border.
    const Case cases[] = { { photo, true }, { otherPlan, false }, { plan, false } };
    for (const Case &c : cases) {
        // The hint follows this state and the border follows the enter event, so each row has to
        // supply both.
        f.workspace->state().treeDragCapture = c.dragged;
        area.rebuild();
        const auto data = treeDragOf(c.dragged.capture.id);
        dragEnter(&area, *data);
        EXPECT_EQ(hint->text(),
            u"Zasidraj »"_s + c.dragged.capture.displayPhotoName() + u"« na tloris"_s);
        EXPECT_EQ(area.isDropHovered(), c.bordered) << c.dragged.capture.id.toStdString();
        // The strength is at its end value at once only because SetUp() reduces motion.
        EXPECT_EQ(area.dropBorderStrength(), c.bordered ? 1 : 0);
        // Ends the hover, so that the next row starts without a border left over from this one.
        QDragLeaveEvent leave;
        QApplication::sendEvent(&area, &leave);
        EXPECT_FALSE(area.isDropHovered());
    }
}

TEST_F(PhotoAreaTest, OnlyDragsOfThisWindowsTreeAreTaken)
{
    CompositionFixture f;
    showFloorPlan(f);
    WorkspacePhotoArea area(*f.workspace);
    // The data is that of a genuine tree drag, but without a drag capture in the workspace state
    // it could come from another window's tree.
    area.rebuild(); // the page knows of no tree drag
    const auto data = treeDragOf(photo.capture.id);
    dragEnter(&area, *data);
    EXPECT_FALSE(area.isDropHovered());

    f.workspace->state().treeDragCapture = photo;
    area.rebuild();
    // The reverse case: a drag is known to the workspace, but the id in the data belongs to no
    // capture of the package.
    const auto unknown = treeDragOf(u"not-in-package"_s);
    dragEnter(&area, *unknown);
    EXPECT_FALSE(area.isDropHovered());
}

TEST_F(PhotoAreaTest, ADropLinksThePhotoAtItsPointAndOffThePhotoLinksNothing)
{
    CompositionFixture f;
    showFloorPlan(f);
    f.workspace->state().treeDragCapture = photo;
    WorkspacePhotoArea area(*f.workspace);
    area.rebuild();
    const auto data = treeDragOf(photo.capture.id);

    // Not laid out: the photo view cannot tell the point.
    dragEnter(&area, *data);
    // With no point to link at, the drop logs nothing, yet it still ends the hover.
    drop(&area, *data, QPoint(200, 150));
    EXPECT_TRUE(f.actions->log.isEmpty());
    EXPECT_FALSE(area.isDropHovered());

    area.resize(600, 400);
    area.show();
    // Decoding takes turns of the event loop, and the photo view can place a point only after it.
    ASSERT_TRUE(runUntil([&] { return area.canvas()->isPhotoDecoded(); }));
    area.canvas()->fit(false);
    // A new enter is needed, since the earlier drop ended the drag. The area is 600 by 400, so
    // after fitting its middle (300, 200) is the middle of the photo, logged as 0.5,0.5.
    dragEnter(&area, *data);
    drop(&area, *data, QPoint(300, 200));
    EXPECT_EQ(f.actions->log, QStringList({ u"link photo at 0.5,0.5"_s }));
}

TEST_F(PhotoAreaTest, TheHoverPreviewIsKeptWhileItsKeyStaysAndRenewedForAnotherCapture)
{
    CompositionFixture f;
    const ViewerCapture shown = captureOf(u"shown"_s);
    f.open({ shown, photo, captureOf(u"third"_s) });
    f.show(shown);
    QWidget workspace;
    workspace.resize(1000, 700);
    // The area and the layer are children of the local workspace widget, which deletes them. That
    // widget comes after the fixture and so goes before the controller.
    auto *area = new WorkspacePhotoArea(*f.workspace, &workspace);
    // Leaves 300 pixels on the left, where the tree would be.
    area->setGeometry(300, 0, 700, 700);
    area->rebuild();
    auto *layer = new WorkspacePhotoLinkHoverLayer(*f.workspace, area, &workspace);
    layer->setGeometry(workspace.rect());
    workspace.show();

    layer->rebuild();
    EXPECT_EQ(layer->preview(), nullptr); // nothing hovered
    EXPECT_FALSE(layer->isVisible()) << "empty, the layer is not painted over the workspace";

    f.workspace->state().treeHoverCapture = photo;
    // The tree reports its pointer in global coordinates, so the local point is mapped before it
    // is stored.
    f.workspace->state().treeHoverPosition = QPointF(workspace.mapToGlobal(QPoint(120, 200)));
    layer->rebuild();
    PhotoLinkHoverOverlay *first = layer->preview();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(layer->isVisible());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(layer->previewKey(), u"photo-link-overlay-photo"_s);
    // Either of the two may carry the attribute. With neither, the preview would take the mouse
    // from what lies under it.
    EXPECT_TRUE(first->testAttribute(Qt::WA_TransparentForMouseEvents)
        || layer->testAttribute(Qt::WA_TransparentForMouseEvents));
    layer->rebuild();
    // The key is the same, so the same overlay must survive. A new one for each rebuild would
    // start over while the pointer rests.
    EXPECT_EQ(layer->preview(), first);

    // A different capture changes the key, and with it the preview.
    f.workspace->state().treeHoverCapture = captureOf(u"third"_s);
    layer->rebuild();
    EXPECT_EQ(layer->previewKey(), u"photo-link-overlay-third"_s);
    f.workspace->state().clearTreeHover();
    layer->rebuild();
    EXPECT_EQ(layer->preview(), nullptr);
    EXPECT_FALSE(layer->isVisible());
}

// The gallery: the photo area at fit with its arrows and the preparing bar, the four empty
// states, and a floor plan with both hint texts, the drop border and the way back.
class PhotoAreaGallery : public PhotoAreaTest, public ::testing::WithParamInterface<Brightness>
{
protected:
    QString suffix() const { return GetParam() == Brightness::dark ? u"-dark"_s : u"-light"_s; }
    // Shows the area built from its page with the photo decoded and fitted.
    bool showFitted(WorkspacePhotoArea &area)
    {
        setThemeBrightness(&area, GetParam());
        area.resize(900, 560);
        area.rebuild();
        area.show();
        // The false result lets callers stop with an assertion instead of saving a picture of an
        // area whose photo has not been decoded.
        if (!runUntil([&] { return area.canvas()->isPhotoDecoded(); })) {
            return false;
        }
        area.canvas()->fit(false);
        return true;
    }
    void save(WorkspacePhotoArea &area, const QString &name)
    {
        // Gives layout and paint events that trigger further events several rounds to settle
        // before the picture is taken.
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
        }
        // The suffix keeps the dark and the light run from writing to the same name.
        saveGallery(area, name + suffix(), kFolder);
    }
};

TEST_P(PhotoAreaGallery, PhotoWithArrowsWhilePreparing)
{
    CompositionFixture f;
    ViewerCapture first = captureOf(u"a"_s, 600, 400);
    first.capture.photoName = u"Dnevna soba"_s;
    ViewerCapture second = captureOf(u"b"_s, 600, 400);
    second.capture.photoName = u"Kuhinja"_s;
    ViewerCapture third = captureOf(u"c"_s, 600, 400);
    third.capture.photoName = u"Spalnica"_s;
    f.open({ first, second, third });
    // The middle of three, so both arrows have a capture to lead to and are enabled.
    f.show(second);
    f.page->viewState.photoBytes = scenicPng(600, 400);
    f.page->statusObject.setPreparingPhoto(true);
    WorkspacePhotoArea area(*f.workspace);
    ASSERT_TRUE(showFitted(area));
    EXPECT_TRUE(area.preparingBar()->isVisible());
    // The bar leaves 64 free on each side, so at a width of 900 it is 772 wide.
    EXPECT_EQ(area.preparingBar()->geometry(), QRect(64, 0, 900 - 128, 2));
    EXPECT_TRUE(area.navigation()->previousArrow()->isEnabled());
    EXPECT_TRUE(area.navigation()->nextArrow()->isEnabled());
    save(area, u"photo-arrows-preparing"_s);
}

TEST_P(PhotoAreaGallery, EmptyStates)
{
    CompositionFixture f;
    WorkspacePhotoArea area(*f.workspace);
    setThemeBrightness(&area, GetParam());
    area.resize(760, 480);
    area.show();
    // Four sets of facts, from an empty space to an empty project with and without editing.
    const std::pair<QString, WorkspaceEmptyFacts> rows[] = {
        { u"empty-space"_s, { .hasPackage = true, .selectedSpaceName = u"Kopalnica"_s } },
        { u"empty-choose"_s, { .hasPackage = true } },
        { u"empty-project-editing"_s,
            { .hasPackage = true,
                .hasCaptures = false,
                .editMode = true,
                .canEdit = true,
                .canMutateCloudProject = true } },
        { u"empty-project"_s, { .hasPackage = true, .hasCaptures = false } },
    };
    for (const auto &[name, facts] : rows) {
        // Hands the area a model with nothing but the empty state, bypassing the page, which here
        // has no package.
        area.apply({ .empty = workspaceEmptyStateFor(facts) });
        // The fact can serve as the expected value only because the one row that sets it is also
        // in edit mode. A row with the right but without edit mode would need a column of its own.
        EXPECT_EQ(
            area.emptyState()->addPhotoButton()->isVisibleTo(&area), facts.canMutateCloudProject);
        save(area, name);
    }
}

TEST_P(PhotoAreaGallery, FloorPlanWithHintsBorderAndBack)
{
    CompositionFixture f;
    showFloorPlan(f);
    // Any entry on the stack brings the back button; here it leads from the plan to the photo.
    f.workspace->state().backStack = { u"photo"_s };
    WorkspacePhotoArea area(*f.workspace);
    ASSERT_TRUE(showFitted(area));
    EXPECT_TRUE(area.backButton()->isVisible());
    EXPECT_EQ(area.backButton()->objectName(), u"floor-plan-navigation-back"_s);
    save(area, u"floor-plan-invitation"_s);

    f.workspace->state().treeDragCapture = photo;
    // Rebuilding first brings the drag into the area, which otherwise would not take the enter
    // event. The second picture then shows the border and the naming hint on the same area.
    area.rebuild();
    const auto data = treeDragOf(photo.capture.id);
    dragEnter(&area, *data);
    ASSERT_TRUE(area.isDropHovered());
    save(area, u"floor-plan-anchoring"_s);
}

INSTANTIATE_TEST_SUITE_P(Brightness, PhotoAreaGallery,
    ::testing::Values(Brightness::light, Brightness::dark),
    [](const ::testing::TestParamInfo<Brightness> &info) {
        // These words end the test names, so a failing run tells its brightness.
        return info.param == Brightness::dark ? std::string("dark") : std::string("light");
    });

} // namespace
