#include "seasonal/seasonal_paint.h"
#include "seasonal/winter_scene_painter.h"
#include "seasonal_fakes.h"
#include "support/image_difference.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace korvane;
using korvane::seasonal_testing::localMoment;
using korvane::testing::maxChannelDifference;

namespace {

const QColor panel(0xF3, 0xF0, 0xEB);

// The scene's area as the window shows it: the panel with the frame over it.
QImage shown(QSize size, const WinterSceneFrame &frame)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(panel);
    QPainter painter(&image);
    paintWinterScene(painter, size, frame);
    return image;
}

struct Step
{
    QSize size;
    bool dark;
    int hour;
    double from; // seconds into the scene's 8-second cycle
    double to;
};

// One tick (a fifteenth of a second) and a longer step, in both forms of the welcome panel,
// both themes, by day and by night, the wind from the sky's clock in a gust.
const Step steps[] = {
    { QSize(380, 150), false, 12, 1.0, 1.0 + 1 / 15.0 },
    { QSize(380, 150), true, 22, 5.3, 5.3 + 1 / 15.0 },
    { QSize(320, 116), false, 17, 7.9, 7.9 + 1 / 15.0 },
    { QSize(380, 150), false, 12, 2.0, 2.5 },
};

WinterSceneFrame frameAt(const Step &step, double seconds)
{
    return { seconds / 8, 100 + seconds, true, step.dark, localMoment(2026, 12, 16, step.hour) };
}

} // namespace

// Two frames of the scene differ only where their changes say: around the bulbs that twinkle
// in either, and the smoke of both.
TEST(WinterSceneChanges, FramesDifferOnlyAroundTwinklingBulbsAndTheSmoke)
{
    for (const Step &step : steps) {
        SCOPED_TRACE(step.from);
        const WinterSceneFrame from = frameAt(step, step.from);
        const WinterSceneFrame to = frameAt(step, step.to);
        QRegion changed;
        for (const QRectF &change : winterSceneChanges(step.size, from, to)) {
            changed += change.toAlignedRect();
        }
        const QImage before = shown(step.size, from);
        const QImage after = shown(step.size, to);
        ASSERT_NE(before, after);
        int outside = 0;
        for (int y = 0; y < step.size.height(); ++y) {
            for (int x = 0; x < step.size.width(); ++x) {
                outside += before.pixel(x, y) != after.pixel(x, y) && !changed.contains({ x, y });
            }
        }
        EXPECT_EQ(outside, 0);
    }
    const WinterSceneFrame still{ 0.3, 0, false, false, localMoment(2026, 12, 16, 12) };
    WinterSceneFrame later = still;
    later.clock = 0.6;
    EXPECT_TRUE(winterSceneChanges(QSize(380, 150), still, later).isEmpty());
}

// Painted where a change needs it, clipped to it, over the panel, the scene gives the pixels of
// the whole frame there: what it leaves out lies elsewhere. So it does tile by tile, up to the
// rounding of a smoothed rectangle that a tile's edge cuts (Qt clips the rectangle first).
TEST(WinterSceneChanges, PaintingOnlyWhereNeededGivesTheWholeFrameThere)
{
    const auto repaint = [](QImage &image, const QRect &part, const WinterSceneFrame &frame) {
        QPainter painter(&image);
        painter.setClipRect(part);
        painter.fillRect(part, panel);
        paintWinterScene(painter, image.size(), frame, part);
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.from);
        const WinterSceneFrame from = frameAt(step, step.from);
        const WinterSceneFrame to = frameAt(step, step.to);
        QImage image = shown(step.size, from);
        for (const QRectF &change : winterSceneChanges(step.size, from, to)) {
            repaint(image, change.toAlignedRect(), to);
        }
        const QImage whole = shown(step.size, to);
        EXPECT_TRUE(image == whole);
        for (int y = 0; y < step.size.height(); y += 23) {
            for (int x = 0; x < step.size.width(); x += 31) {
                repaint(image, QRect(x, y, 31, 23), from);
            }
        }
        EXPECT_LE(maxChannelDifference(image, shown(step.size, from)), 1);
    }
}

// From frame to frame no picture is blurred again: the smoke blurs the covers of its plumes
// itself, and a twinkling bulb puts down its kept glow at its brightness.
TEST(WinterSceneChanges, FromFrameToFrameNoPictureIsBlurred)
{
    const Step &step = steps[0];
    shown(step.size, frameAt(step, 0.5));
    for (int frame = 1; frame <= 10; ++frame) {
        SCOPED_TRACE(frame);
        const int before = seasonalBlursMade();
        shown(step.size, frameAt(step, 0.5 + frame / 15.0));
        EXPECT_EQ(seasonalBlursMade() - before, 0);
    }
}
