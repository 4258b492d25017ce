/*
 * Tests the floor plan card that floats over a photo, from its stored preferences through the
 * placement geometry to the widget itself. Corner, size and collapsed state go in with the
 * overlay's inputs, and the placement follows from them, the view's size and the space taken at
 * the top. Header drags and resizes arrive as a run of deltas closed by a finish or cancel call.
 * Finished changes come back through onPreferencesChanged, which the fixture collects in m_saved.
 * The geometry functions are tested without a widget, so their cases are plain numbers.
 */
#include "floorplans/views/viewer_floor_plan_overlay.h"

#include "canvas/viewer_source_image.h"
#include "floor_plan_links_fixture.h"
#include "floor_plan_picture.h"
#include "look/viewer_dropdown_button_form_field.h"
#include "support/gallery.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;
using namespace Qt::StringLiterals;

namespace viewer_floor_plan_overlay_test {
namespace {

const QString kFolder = u"floor-plan-views"_s;

ViewerFloorPlanPreferences preferencesAt(
    ViewerFloorPlanCorner corner, double width = 320, double height = 250, bool collapsed = false)
{
    return { .corner = corner, .width = width, .height = height, .collapsed = collapsed };
}

TEST(FloorPlanPreferencesTest, ReadingNeverFails)
{
    struct Case
    {
        const char *name;
        Json json;
        ViewerFloorPlanPreferences expected;
    };
    // Numbers out of range are pulled to the nearest bound, 100 to 220 wide and 180 high, 2000 to
    // 640 wide. A value of the wrong type is not converted but gives the default, so the text
    // "400" does not become a width, and an unknown corner falls back in the same way.
    const std::vector<Case> cases = {
        { "no object", Json(), {} },
        { "a text", Json("topLeft"), {} },
        { "small sizes", Json{ { "width", 100 }, { "height", 100 } },
            { .width = 220, .height = 180 } },
        { "a large width", Json{ { "width", 2000 } }, { .width = 640 } },
        { "a width that is no number", Json{ { "width", "400" } }, {} },
        { "collapsed as text", Json{ { "collapsed", "true" } }, {} },
        { "an unknown corner", Json{ { "corner", "left" } }, {} },
        { "all four",
            Json{ { "corner", "bottomLeft" }, { "width", 300 }, { "height", 200 },
                { "collapsed", true } },
            preferencesAt(ViewerFloorPlanCorner::bottomLeft, 300, 200, true) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ViewerFloorPlanPreferences::fromJson(c.json), c.expected);
    }
    // The last case sets all four fields, so a field lost in toJson() or fromJson() would have to
    // match its default to go unnoticed.
    const ViewerFloorPlanPreferences stored = cases.back().expected;
    EXPECT_EQ(ViewerFloorPlanPreferences::fromJson(stored.toJson()), stored);
}

TEST(FloorPlanCardPlacementTest, CompactNarrowedShortenedAndHidden)
{
    struct Case
    {
        const char *name;
        QSizeF space;
        ViewerFloorPlanPreferences preferences;
        double topInset;
        ViewerFloorPlanCardPlacement expected;
    };
    const ViewerFloorPlanPreferences topRight = preferencesAt(ViewerFloorPlanCorner::topRight);
    // The card keeps 12 from the view's edges, or topInset at the top. At 320 wide in an 800 view
    // its left edge is 800 - 12 - 320 = 468; the compact card of 144 by 38 starts at 644. With an
    // inset of 74, a view 254 high leaves 168 rows and the full card, while 250 leaves 164 and
    // gives the compact one. Narrowing and shortening both follow 300 - 2 * 12 = 276.
    const std::vector<Case> cases = {
        { "too small a view", { 150, 400 }, topRight, 12, {} },
        { "compact under the toolbar", { 800, 250 }, topRight, 74,
            { true, true, QRectF(644, 74, 144, 38), QRectF(644, 74, 144, 38) } },
        { "full from 254 up", { 800, 254 }, topRight, 74,
            { true, false, QRectF(468, 74, 320, 168), QRectF(468, 74, 320, 168) } },
        { "narrowed to the view", { 300, 600 }, topRight, 12,
            { true, false, QRectF(12, 12, 276, 250), QRectF(12, 12, 276, 250) } },
        { "shortened to the view", { 800, 300 },
            preferencesAt(ViewerFloorPlanCorner::bottomLeft, 320, 400), 12,
            { true, false, QRectF(12, 12, 320, 276), QRectF(12, 12, 320, 276) } },
        { "collapsed", { 800, 600 },
            preferencesAt(ViewerFloorPlanCorner::bottomRight, 320, 250, true), 12,
            { true, true, QRectF(644, 550, 144, 38), QRectF(644, 550, 144, 38) } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The drag offset is zero, so the docked and the current rectangle are the same in each
        // case.
        EXPECT_EQ(placeViewerFloorPlanCard(c.space, c.preferences, c.topInset, {}), c.expected);
    }
    // A drag offset moves the card, but never out of the view.
    const auto dragged = placeViewerFloorPlanCard({ 800, 600 }, topRight, 12, { 100, -50 });
    // From (468, 12) the offset leads to (568, -38). The limit is the view's edge, not the 12
    // margin used for docking, so x stops at 800 - 320 = 480 and y at 0.
    EXPECT_EQ(dragged.rect, QRectF(480, 0, 320, 250));
}

// Beside a photo arrow the docked card moves in from the side (and narrows where it must), so
// the arrow can be clicked; where its rows do not meet the arrow's it keeps its corner.
TEST(FloorPlanCardPlacementTest, ACardBesideAPhotoArrowLeavesItFree)
{
    // Each arrow stands 16 from its side, 44 wide and 52 high, centred vertically. With a gap of 8
    // the card has to start 16 + 44 + 8 = 68 from that side.
    const ViewerFloorPlanCardArrows arrows{ 16, QSizeF(44, 52) };
    struct Case
    {
        const char *name;
        QSizeF space;
        ViewerFloorPlanPreferences preferences;
        double topInset;
        QRectF expected;
    };
    // The capture view of a 1280 by 720 window; the arrows' rows with their gap: 192 to 260.
    const QSizeF view(1028, 452);
    // On the right the card moves from 696 to 1028 - 68 - 320 = 640. The one 180 high ends at 12 +
    // 180 = 192, exactly where the arrow's rows begin, and touching is not meeting, so it stays.
    // In the 300 wide view 68 is lost on both sides, which leaves 164.
    const std::vector<Case> cases = {
        { "default card beside the next arrow", view,
            preferencesAt(ViewerFloorPlanCorner::topRight), 12, QRectF(640, 12, 320, 250) },
        { "a shorter card keeps its corner", view,
            preferencesAt(ViewerFloorPlanCorner::topRight, 320, 180), 12,
            QRectF(696, 12, 320, 180) },
        { "beside the previous arrow", view, preferencesAt(ViewerFloorPlanCorner::bottomLeft), 12,
            QRectF(68, 190, 320, 250) },
        { "a collapsed card keeps its corner", view,
            preferencesAt(ViewerFloorPlanCorner::topRight, 320, 250, true), 12,
            QRectF(872, 12, 144, 38) },
        { "under the editing toolbar", view, preferencesAt(ViewerFloorPlanCorner::topRight), 74,
            QRectF(640, 74, 320, 250) },
        { "a narrow view narrows the card between the arrows", { 300, 400 },
            preferencesAt(ViewerFloorPlanCorner::topRight), 12, QRectF(68, 12, 164, 250) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto placement =
            placeViewerFloorPlanCard(c.space, c.preferences, c.topInset, {}, arrows);
        EXPECT_EQ(placement.docked, c.expected);
        EXPECT_EQ(placement.rect, c.expected);
        // Works out both arrows independently of the expected rectangles. In the 1028 wide view
        // the right one starts at 968, 8 past the moved card's edge at 960.
        for (const double x : { 16.0, c.space.width() - 16 - 44 }) {
            const QRectF arrow(x, (c.space.height() - 52) / 2, 44, 52);
            EXPECT_FALSE(placement.rect.intersects(arrow)) << x;
        }
    }
    // Without arrows the card stands in its corner.
    EXPECT_EQ(
        placeViewerFloorPlanCard(view, preferencesAt(ViewerFloorPlanCorner::topRight), 12, {}).rect,
        QRectF(696, 12, 320, 250));
}

TEST(FloorPlanCardPlacementTest, CornersAndResizing)
{
    // A point exactly on the middle line counts as right and bottom: 400 of 800 and 300 of 600.
    // One less on both axes is top left.
    EXPECT_EQ(
        viewerFloorPlanCornerAt({ 400, 300 }, { 800, 600 }), ViewerFloorPlanCorner::bottomRight);
    EXPECT_EQ(viewerFloorPlanCornerAt({ 399, 299 }, { 800, 600 }), ViewerFloorPlanCorner::topLeft);
    // The card grows away from its docked corner, so at the bottom right a move to the left and up
    // enlarges it: 320 + 30 and 250 + 20.
    const auto larger =
        resizeViewerFloorPlanCard(preferencesAt(ViewerFloorPlanCorner::bottomRight), { -30, -20 });
    EXPECT_EQ(larger.width, 350);
    EXPECT_EQ(larger.height, 270);
    // At the top left the signs are reversed, so -1000 shrinks the width and 1000 raises the
    // height. The results stop at 220, the smallest width, and 640, the largest height.
    const auto bounded =
        resizeViewerFloorPlanCard(preferencesAt(ViewerFloorPlanCorner::topLeft), { -1000, 1000 });
    EXPECT_EQ(bounded.width, 220);
    EXPECT_EQ(bounded.height, 640);
}

// Holds two plan contexts for the photo "photo", both backed by one picture file. Each test makes
// its overlay as a local, which is destroyed before the fixture; the saving callback and the
// picture's directory rely on that order.
class FloorPlanOverlayTest : public ::testing::Test
{
protected:
    FloorPlanOverlayTest()
    {
        const QString picture = writePlanPicture(m_dir.path());
        for (const char *id : { "plan-a", "plan-b" }) {
            KorvaneCapture plan = planWithSurvey(QString::fromLatin1(id), "d1", { u"photo"_s });
            // Comparing through string_view compares the characters; two const char pointers would
            // be compared by address.
            plan.photoName = id == std::string_view("plan-a")
                ? u"Pritličje"_s
                : u"Nadstropje s predolgim imenom tlorisa"_s;
            ViewerCapture captured = viewerCapture(plan);
            captured.sourcePath = picture;
            ViewerFloorPlanContext context;
            context.floorPlan = captured;
            // The anchor's position is a fraction of the plan, so it does not depend on the
            // picture's size.
            context.anchors = { { u"d1"_s, u"Vhod"_s, NormalizedPoint{ 0.25, 0.3 } } };
            context.linksMeasurement = true;
            m_contexts << context;
        }
    }

    ViewerFloorPlanOverlayInputs inputs(int contexts, ViewerFloorPlanPreferences preferences = {})
    {
        ViewerFloorPlanOverlayInputs in;
        // Takes the first contexts in order, so one context means plan-a alone and two mean plan-a
        // before plan-b.
        in.contexts = m_contexts.mid(0, contexts);
        in.photoId = u"photo"_s;
        in.preferences = preferences;
        // Appends each reported change, so tests can check how often something was saved as well
        // as what.
        in.onPreferencesChanged = [this](const ViewerFloorPlanPreferences &saved) {
            m_saved << saved;
        };
        in.selectedMeasurement = u"812 mm"_s;
        return in;
    }

    // Waits until no source image below the widget is waiting any more, for at most 300 rounds. It
    // does not ask whether loading succeeded. The images are looked up again in each round, so
    // those created while events are handled count too.
    static void settle(QWidget &widget)
    {
        for (int i = 0; i < 300; ++i) {
            bool waiting = false;
            for (const auto *image : widget.findChildren<ViewerSourceImage *>()) {
                waiting = waiting || image->state() == ViewerSourceImage::State::waiting;
            }
            if (!waiting) {
                break;
            }
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
        }
        QApplication::processEvents();
    }

    QTemporaryDir m_dir;
    QList<ViewerFloorPlanContext> m_contexts;
    QList<ViewerFloorPlanPreferences> m_saved;
};

TEST_F(FloorPlanOverlayTest, DraggingTheHeaderDocksByTheCardsCentreAndSavesOnce)
{
    ViewerFloorPlanOverlay overlay;
    overlay.resize(800, 600);
    overlay.setInputs(inputs(1));
    const QRectF docked = overlay.placement().docked; // top right
    // Carry the centre exactly to the middle of the view.
    overlay.moveHeaderBy({ -100, 0 });
    // Deltas add up. Taking the first one off again makes the sum exactly the way from the docked
    // centre to (400, 300), the middle of the view.
    overlay.moveHeaderBy(QPointF(400, 300) - docked.center() - QPointF(-100, 0));
    EXPECT_TRUE(m_saved.isEmpty());
    overlay.finishHeaderDrag();
    ASSERT_EQ(m_saved.size(), 1);
    // The middle belongs to the bottom right, so this fails if the corner were chosen by the
    // card's top left point or by the pointer. The card then docks at 800 - 12 - 320 = 468 and 600
    // - 12 - 250 = 338.
    EXPECT_EQ(m_saved.front().corner, ViewerFloorPlanCorner::bottomRight);
    EXPECT_EQ(overlay.placement().rect, QRectF(468, 338, 320, 250));

    // A move that would reach the top left, then cancelled: nothing is saved and the corner stays.
    overlay.moveHeaderBy({ -600, -500 });
    overlay.cancelHeaderDrag();
    EXPECT_EQ(m_saved.size(), 1);
    EXPECT_EQ(overlay.preferences().corner, ViewerFloorPlanCorner::bottomRight);

    // Both steps count from the size reached so far: 320 + 10 + 10 = 340 and 250 + 10 + 10 = 270.
    // One save follows, from finishResize().
    overlay.resizeBy({ -10, -10 });
    overlay.resizeBy({ -10, -10 });
    overlay.finishResize();
    ASSERT_EQ(m_saved.size(), 2);
    EXPECT_EQ(m_saved.back().width, 340);
    EXPECT_EQ(m_saved.back().height, 270);
}

TEST_F(FloorPlanOverlayTest, CollapsingKeepsTheSize)
{
    ViewerFloorPlanOverlay overlay;
    overlay.resize(800, 600);
    overlay.setInputs(inputs(1, preferencesAt(ViewerFloorPlanCorner::topLeft, 400, 300)));
    auto *collapse = overlay.findChild<QAbstractButton *>(u"viewer-floor-plan-context-collapse"_s);
    ASSERT_NE(collapse, nullptr);
    EXPECT_EQ(collapse->toolTip(), u"Zmanjšaj tloris"_s);
    // The same button pointer is used before and after, so collapsing must not replace the button.
    collapse->click();
    EXPECT_TRUE(overlay.placement().compact);
    EXPECT_EQ(collapse->toolTip(), u"Pokaži tloris"_s);
    collapse->click();
    // The compact card is drawn smaller, but the saved size stays 400 by 300, which is what lets
    // the second click bring the old card back.
    EXPECT_EQ(m_saved,
        QList<ViewerFloorPlanPreferences>(
            { preferencesAt(ViewerFloorPlanCorner::topLeft, 400, 300, true),
                preferencesAt(ViewerFloorPlanCorner::topLeft, 400, 300, false) }));
}

TEST_F(FloorPlanOverlayTest, PlanListOnlyWithTwoPlansAndForgottenForAnotherPhoto)
{
    ViewerFloorPlanOverlay overlay;
    overlay.resize(800, 600);
    overlay.setInputs(inputs(1));
    EXPECT_EQ(overlay.findChild<QWidget *>(u"viewer-floor-plan-context-selector"_s), nullptr);
    overlay.setInputs(inputs(2));
    // The second call goes to the same overlay, so the list has to appear when inputs change, not
    // just when the widget is first filled.
    EXPECT_NE(overlay.findChild<QWidget *>(u"viewer-floor-plan-context-selector"_s), nullptr);
    EXPECT_NE(overlay.findChild<QWidget *>(u"viewer-floor-plan-mini-plan-a"_s), nullptr);
    overlay.choosePlan(u"plan-b"_s);
    EXPECT_EQ(overlay.shownContext()->floorPlan.capture.id, u"plan-b"_s);
    EXPECT_NE(overlay.findChild<QWidget *>(u"viewer-floor-plan-mini-plan-b"_s), nullptr);
    // The contexts are the same and just the photo id differs, which is enough to drop the choice
    // of plan-b and return to the first plan.
    ViewerFloorPlanOverlayInputs another = inputs(2);
    another.photoId = u"photo-2"_s;
    overlay.setInputs(another);
    EXPECT_EQ(overlay.shownContext()->floorPlan.capture.id, u"plan-a"_s);
}

TEST_F(FloorPlanOverlayTest, EveryPartCarriesItsElementKey)
{
    ViewerFloorPlanOverlay overlay;
    overlay.resize(800, 600);
    // Two contexts are needed here, since the selector is missing with one.
    overlay.setInputs(inputs(2));
    const QStringList keys = { u"viewer-floor-plan-context"_s, u"viewer-floor-plan-context-drag"_s,
        u"viewer-floor-plan-context-open"_s, u"viewer-floor-plan-context-corner"_s,
        u"viewer-floor-plan-context-collapse"_s, u"viewer-floor-plan-context-selector"_s,
        u"viewer-floor-plan-mini-plan-a"_s, u"viewer-floor-plan-context-resize"_s,
        // the interactive plan inside the card
        u"viewer-floor-plan-context-interactive"_s, u"viewer-floor-plan-context-points"_s,
        u"viewer-floor-plan-target-highlight"_s, u"viewer-floor-plan-context-fit"_s };
    for (const QString &key : keys) {
        SCOPED_TRACE(key.toStdString());
        // Asking for exactly one also catches a part left behind when the card is rebuilt, which a
        // plain lookup would miss.
        EXPECT_EQ(overlay.findChildren<QWidget *>(key).size(), 1);
    }
}

TEST_F(FloorPlanOverlayTest, Gallery)
{
    struct Shot
    {
        const char *name;
        ViewerFloorPlanPreferences preferences;
        int contexts;
        QSize space;
        double topInset;
    };
    // The compact shot gets there by lack of room: 250 - 74 - 12 leaves 164 rows, too few for the
    // full card. The collapsed shot has room enough and is small because of its preference.
    const std::vector<Shot> shots = {
        { "card-top-left", preferencesAt(ViewerFloorPlanCorner::topLeft), 1, { 720, 460 }, 12 },
        { "card-top-right", preferencesAt(ViewerFloorPlanCorner::topRight), 1, { 720, 460 }, 12 },
        { "card-bottom-left", preferencesAt(ViewerFloorPlanCorner::bottomLeft), 1, { 720, 460 },
            12 },
        { "card-bottom-right", preferencesAt(ViewerFloorPlanCorner::bottomRight), 1, { 720, 460 },
            12 },
        { "card-compact", preferencesAt(ViewerFloorPlanCorner::topRight), 1, { 720, 250 }, 74 },
        { "card-collapsed", preferencesAt(ViewerFloorPlanCorner::topRight, 320, 250, true), 1,
            { 720, 460 }, 12 },
        { "card-two-plans", preferencesAt(ViewerFloorPlanCorner::topRight, 360, 340), 2,
            { 720, 460 }, 12 },
    };
    for (const Shot &shot : shots) {
        SCOPED_TRACE(shot.name);
        QWidget view;
        view.resize(shot.space);
        QPalette backdrop = view.palette();
        backdrop.setColor(QPalette::Window, QColor(0x8a, 0x90, 0x99));
        view.setPalette(backdrop);
        view.setAutoFillBackground(true);
        // The view owns the overlay and is what gets grabbed, so its grey background appears
        // behind the card in the saved picture.
        auto *overlay = new ViewerFloorPlanOverlay(&view);
        overlay->resize(shot.space);
        ViewerFloorPlanOverlayInputs in = inputs(shot.contexts, shot.preferences);
        in.topInset = shot.topInset;
        overlay->setInputs(in);
        view.show();
        // Waiting on the view reaches the overlay's images as well, since they are its
        // descendants; without it the picture could be taken before the plan is loaded.
        settle(view);
        saveGallery(view, QString::fromLatin1(shot.name), kFolder);
    }
}

} // namespace

} // namespace viewer_floor_plan_overlay_test
