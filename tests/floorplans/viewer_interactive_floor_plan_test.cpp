/*
 * Drives the interactive plan view with synthetic Qt mouse and drag events and checks what it
 * reports through its callbacks, its drop target and its zoom. The fixture holds a plan with a
 * picture on disk and a few photos, and inputs() wires the callbacks to them and to a shared log.
 * Events are sent synchronously, so the log can be read as soon as click() or drag() returns. The
 * callbacks point into the fixture, which therefore has to outlive the views.
 */
#include "floorplans/views/viewer_interactive_floor_plan.h"

#include "canvas/viewer_source_image.h"
#include "floor_plan_links_fixture.h"
#include "floor_plan_picture.h"
#include "shell/tree/project_tree_capture_tile.h"
#include "support/gallery.h"

#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;
using namespace Qt::StringLiterals;

namespace {

const QString kFolder = u"floor-plan-views"_s;

class InteractiveFloorPlanTest : public ::testing::Test
{
protected:
    InteractiveFloorPlanTest()
    {
        m_plan = viewerCapture(floorPlan());
        m_plan.sourcePath = writePlanPicture(m_dir.path());
        m_photos = { viewerCapture(linkedPhoto(u"photo"_s)),
            viewerCapture(linkedPhoto(u"other"_s)) };
        // This photo is in m_photos, so draggedCapture finds it; a refused drag then comes from
        // its project and not from an unknown id.
        KorvaneCapture foreign = linkedPhoto(u"foreign"_s);
        foreign.projectId = u"project-2"_s;
        m_photos << viewerCapture(foreign);
    }

    ViewerInteractiveFloorPlanInputs inputs()
    {
        ViewerInteractiveFloorPlanInputs in;
        in.floorPlan = m_plan;
        in.anchors = { { u"d1"_s, u"d1"_s, NormalizedPoint{ 0.25, 0.3 } } };
        in.onTargetTap = [this](
                             const ViewerFloorPlanTarget &target) { log << u"tap "_s + target.id; };
        in.onDrop = [this](const ViewerCapture &photo, const ViewerFloorPlanTarget &target) {
            log << u"drop "_s + photo.capture.id + u" on "_s + target.id;
        };
        // The answer has three states: false vetoes the drop, while std::nullopt leaves the
        // decision to the view, which then lets "photo" land on d1.
        in.canDrop = [](const ViewerCapture &photo, const ViewerFloorPlanTarget &) {
            return photo.capture.id == u"other"_s ? std::optional(false) : std::nullopt;
        };
        // A drag carries just the capture's id in its mime data, so the view needs this lookup to
        // get the photo itself. An id not in m_photos gives std::nullopt.
        in.draggedCapture = [this](const QString &id) -> std::optional<ViewerCapture> {
            for (const ViewerCapture &photo : m_photos) {
                if (photo.capture.id == id) {
                    return photo;
                }
            }
            return std::nullopt;
        };
        return in;
    }

    // The view's point of a plan fraction (the 800 × 600 plan fills an 800 × 600 view).
    static QPointF at(double x, double y) { return { x * 800, y * 600 }; }

    static void click(QWidget &view, QPointF pos)
    {
        QMouseEvent press(QEvent::MouseButtonPress, pos, view.mapToGlobal(pos), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, pos, view.mapToGlobal(pos), Qt::LeftButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &release);
    }

    // Drags the tree's capture `id` to `pos` and drops it there when `drop`.
    static bool drag(QWidget &view, const QString &id, QPointF pos, bool drop)
    {
        // The returned bool says whether the view accepted the drag's entry, not whether a drop
        // took effect; for that, look at the log. After a refused entry no move or drop is sent,
        // as Qt itself would send none to such a widget.
        QMimeData data;
        data.setData(projectTreeCaptureMimeType(), id.toUtf8());
        QDragEnterEvent enter(pos.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &enter);
        if (!enter.isAccepted()) {
            return false;
        }
        QDragMoveEvent move(pos.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &move);
        if (drop) {
            QDropEvent dropEvent(pos, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&view, &dropEvent);
        }
        return true;
    }

    static void settle(ViewerInteractiveFloorPlan &view)
    {
        // Waits for the picture to leave the waiting state, for at most 400 rounds of about 7 ms,
        // or nearly 3 seconds. Running out of rounds is not reported as a failure, and without an
        // image child the loop is skipped. The last processEvents handles what the finished load
        // has queued.
        const auto *image = view.findChild<ViewerSourceImage *>();
        for (int i = 0; i < 400 && image && image->state() == ViewerSourceImage::State::waiting;
             ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
        }
        QApplication::processEvents();
    }

    // Declared first and so destroyed last: the plan's sourcePath points to a file in this
    // directory.
    QTemporaryDir m_dir;
    ViewerCapture m_plan;
    QList<ViewerCapture> m_photos;
    QStringList log;
};

TEST_F(InteractiveFloorPlanTest, TapsHitTargetsAndEmptySpotsCallNothing)
{
    ViewerInteractiveFloorPlan view(inputs());
    view.resize(800, 600);
    click(view, at(0.75, 0.3));
    click(view, at(0.05, 0.05));
    EXPECT_EQ(log, QStringList{ u"tap m1"_s });
    EXPECT_EQ(view.targetAtGlobal(view.mapToGlobal(at(0.25, 0.3))).value().id, u"d1"_s);
    EXPECT_FALSE(view.targetAtGlobal(view.mapToGlobal(QPointF(-5, 10))).has_value());
}

TEST_F(InteractiveFloorPlanTest, DropsGoToTargetsThatTakeThePhoto)
{
    ViewerInteractiveFloorPlan view(inputs());
    view.resize(800, 600);
    EXPECT_FALSE(drag(view, u"foreign"_s, at(0.25, 0.3), true)); // another project's photo
    EXPECT_FALSE(view.dropTarget().has_value());
    // The entry is accepted even over an empty spot, since the pointer may still move on to a
    // target. The drop there must log nothing, and neither must the vetoed one.
    EXPECT_TRUE(drag(view, u"photo"_s, at(0.05, 0.05), true)); // an empty spot
    EXPECT_TRUE(drag(view, u"other"_s, at(0.25, 0.3), true)); // the caller's veto
    EXPECT_TRUE(drag(view, u"photo"_s, at(0.25, 0.3), true));
    EXPECT_EQ(log, QStringList{ u"drop photo on d1"_s });
    EXPECT_FALSE(view.dropTarget().has_value());

    // Without onDrop the view takes no drops at all.
    ViewerInteractiveFloorPlanInputs noDrops = inputs();
    noDrops.onDrop = nullptr;
    view.setInputs(noDrops);
    EXPECT_FALSE(drag(view, u"photo"_s, at(0.25, 0.3), true));
}

TEST_F(InteractiveFloorPlanTest, ResizeOrAnotherPlanResetsZoom)
{
    ViewerInteractiveFloorPlan view(inputs());
    view.resize(800, 600);
    // Qt holds back the resize event of a hidden widget until it is shown, so the view has to be
    // visible for the later resize to reset the zoom at once.
    view.show();
    QApplication::processEvents();
    view.setTransform(QTransform::fromScale(20, 20));
    EXPECT_EQ(view.zoom(), ViewerInteractiveFloorPlan::kMaximumZoom);
    view.resize(700, 500);
    QApplication::processEvents();
    EXPECT_EQ(view.zoom(), 1.0);

    view.setTransform(QTransform::fromScale(3, 3));
    // New inputs for the same plan keep the zoom of 3. Changing just the capture's id makes it
    // another plan and brings the zoom back to 1.
    ViewerInteractiveFloorPlanInputs same = inputs();
    same.measuredMarkerIds = { u"m1"_s };
    view.setInputs(same);
    EXPECT_EQ(view.zoom(), 3.0);
    ViewerInteractiveFloorPlanInputs other = inputs();
    other.floorPlan.capture.id = u"plan-2"_s;
    view.setInputs(other);
    EXPECT_EQ(view.zoom(), 1.0);
}

TEST_F(InteractiveFloorPlanTest, GalleryWithAnchorsAndDropHighlight)
{
    ViewerInteractiveFloorPlanInputs in = inputs();
    in.measuredMarkerIds = { u"m1"_s };
    ViewerInteractiveFloorPlan view(in);
    view.resize(480, 360);
    view.show();
    settle(view);
    QMimeData data;
    data.setData(projectTreeCaptureMimeType(), QByteArrayLiteral("photo"));
    // 480 × 360 has the plan's 4:3 shape, so fractions still map straight to the view: d1 is at
    // (120, 108). The drag enters and neither leaves nor drops, which keeps the highlight on for
    // the saved picture.
    const QPointF door(0.25 * 480, 0.3 * 360);
    QDragEnterEvent enter(door.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    ASSERT_TRUE(view.dropTarget().has_value());
    saveGallery(view, u"interactive-plan-drop"_s, kFolder);
}

} // namespace
