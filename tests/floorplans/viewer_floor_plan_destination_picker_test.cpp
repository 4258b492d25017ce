/*
 * Exercises the dialog in which a marker on a floor plan is picked as the destination for a
 * photo's measurement. The fixture prepares two plans that share one picture, and request passes
 * the first one or two of them to the picker. The tests check which plan opens first, that the
 * plan list exists only when there is a choice, and that tapping a marker sets the destination and
 * accepts the dialog. The last test saves pictures of both forms.
 */
#include "floorplans/views/viewer_floor_plan_destination_picker.h"

#include "canvas/viewer_source_image.h"
#include "floor_plan_links_fixture.h"
#include "floor_plan_picture.h"
#include "floorplans/views/viewer_interactive_floor_plan.h"
#include "support/gallery.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;
using namespace Qt::StringLiterals;

namespace viewer_floor_plan_destination_picker_test {
namespace {

const QString kFolder = u"floor-plan-views"_s;

class DestinationPickerTest : public ::testing::Test
{
protected:
    DestinationPickerTest()
    {
        const QString picture = writePlanPicture(m_dir.path());
        for (const char *id : { "plan-a", "plan-b" }) {
            KorvaneCapture plan = planWithSurvey(QString::fromLatin1(id), "d1", {});
            plan.photoName =
                QString::fromLatin1(id) == u"plan-a"_s ? u"Pritličje"_s : u"Nadstropje"_s;
            // Only plan-b has a level, floor-2. The test of the opening plan relies on this to
            // tell a match by level from the fallback to the first plan.
            plan.floorLevelId =
                QString::fromLatin1(id) == u"plan-b"_s ? std::optional(u"floor-2"_s) : std::nullopt;
            // A measure marker that only the plan's own edits hold.
            plan.document = plan.document.copyWith(
                { .floorPlanEdits = FloorPlanEdits::fromJson(Json{ { "schemaVersion", 1 },
                      { "additions", Json::array({ markerJson("m9", "measure", 0.5, 0.6) }) },
                      { "patches", Json::object() }, { "sources", Json::array() } }) });
            ViewerCapture captured = viewerCapture(plan);
            captured.sourcePath = picture;
            m_plans << captured;
        }
        m_window.resize(1100, 900);
    }

    // Takes plans from the front of the list, so 1 gives plan-a alone and 2 gives both.
    ViewerFloorPlanDestinationRequest request(
        int plans, KorvaneCapture photo = linkedPhoto(u"photo"_s))
    {
        photo.photoName = u"Kopalnica 3"_s;
        return { m_plans.mid(0, plans), {}, viewerCapture(photo), {}, {} };
    }

    // sendEvent delivers both events before it returns, so a caller can check the outcome on its
    // next line. The release names no held buttons, as Qt does once the last button is up.
    static void tapAt(QWidget &view, QPointF pos)
    {
        QMouseEvent press(QEvent::MouseButtonPress, pos, view.mapToGlobal(pos), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, pos, view.mapToGlobal(pos), Qt::LeftButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &release);
    }

    // Deletes its folder when destroyed. Being declared first it is destroyed last, after the
    // plans and the window that depend on the picture.
    QTemporaryDir m_dir;
    QList<ViewerCapture> m_plans;
    QWidget m_window;
};

TEST_F(DestinationPickerTest, OpensOnTheRecordedPlanThenTheFloorLevelThenTheFirst)
{
    KorvaneCapture recorded = linkedPhoto(u"photo"_s);
    recorded.floorPlanContext =
        KorvaneFloorPlanContext{ u"plan-b"_s, {}, std::nullopt, std::nullopt };
    EXPECT_EQ(viewerFloorPlanPickerInitialPlanId(request(2, recorded)), u"plan-b"_s);
    EXPECT_EQ(viewerFloorPlanPickerInitialPlanId(request(2, linkedPhoto(u"photo"_s, u"floor-2"_s))),
        u"plan-b"_s);
    EXPECT_EQ(viewerFloorPlanPickerInitialPlanId(request(2)), u"plan-a"_s); // both without a level
    // No plan lies on floor-9, so the choice falls back to the first plan in the request.
    EXPECT_EQ(viewerFloorPlanPickerInitialPlanId(request(2, linkedPhoto(u"photo"_s, u"floor-9"_s))),
        u"plan-a"_s);
}

TEST_F(DestinationPickerTest, ListOnlyWithTwoPlansAndTapsGiveTheDestination)
{
    ViewerFloorPlanDestinationPicker single(request(1), &m_window);
    EXPECT_EQ(single.objectName(), u"viewer-move-measurement-dialog"_s);
    EXPECT_EQ(single.findChild<QWidget *>(u"viewer-move-measurement-plan"_s), nullptr);

    KorvaneCapture recorded = linkedPhoto(u"photo"_s);
    recorded.floorPlanContext =
        KorvaneFloorPlanContext{ u"plan-b"_s, {}, std::nullopt, std::nullopt };
    ViewerFloorPlanDestinationPicker picker(request(2, recorded), &m_window);
    EXPECT_NE(picker.findChild<QWidget *>(u"viewer-move-measurement-plan"_s), nullptr);
    EXPECT_EQ(picker.currentPlan().capture.id, u"plan-b"_s);
    ViewerInteractiveFloorPlan *view = picker.planView();
    ASSERT_EQ(view->objectName(), u"viewer-move-measurement-canvas-plan-b"_s);
    // The size turns relative marker positions into round pixels. m9 at (0.5, 0.6) lies at 800 ×
    // 0.5 = 400 and 600 × 0.6 = 360, and the later tap at (200, 180) is the point (0.25, 0.3),
    // where d1 is expected.
    view->resize(800, 600);
    // The edit-only marker can be neither hovered nor chosen.
    EXPECT_FALSE(view->targetAt(QPointF(400, 360)).has_value());
    tapAt(*view, QPointF(400, 360));
    EXPECT_FALSE(picker.destination().has_value());
    tapAt(*view, QPointF(200, 180));
    ASSERT_TRUE(picker.destination().has_value());
    EXPECT_EQ(picker.destination()->floorPlan.capture.id, u"plan-b"_s);
    EXPECT_EQ(picker.destination()->target.id, u"d1"_s);
    EXPECT_EQ(picker.QDialog::result(), QDialog::Accepted);
}

TEST_F(DestinationPickerTest, Gallery)
{
    for (const int plans : { 1, 2 }) {
        QWidget window;
        window.resize(1100, 900);
        window.show();
        auto *picker = new ViewerFloorPlanDestinationPicker(request(plans), &window);
        picker->show();
        // Gives the picture time to leave the waiting state, for about two seconds at most: 300
        // rounds of up to 5 ms of events and 2 ms of sleep. Events have to be processed here
        // because no event loop is running. If time runs out, the test does not fail but saves
        // what is drawn so far.
        for (int i = 0; i < 300; ++i) {
            const auto *image = picker->findChild<ViewerSourceImage *>();
            if (!image || image->state() != ViewerSourceImage::State::waiting) {
                break;
            }
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
        }
        QApplication::processEvents();
        saveGalleryImage(renderWithPopup(window, picker),
            plans == 1 ? u"picker-one-plan"_s : u"picker-two-plans"_s, kFolder);
        // Deleting the picker removes it from its parent, so the window does not delete it again
        // when it goes out of scope.
        delete picker;
    }
}

} // namespace

} // namespace viewer_floor_plan_destination_picker_test
