#include "seasonal/seasonal_paint.h"
#include "seasonal/seasonal_sprites.h"
#include "seasonal/winter_scene_painter_p.h"
#include "seasonal_fakes.h"
#include "support/image_difference.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <functional>

using namespace korvane;
using korvane::testing::maxChannelDifference;

namespace {

// A plume drawn over a coloured ground, at the scene's `scale` and a fractional offset.
QImage drawn(double scale, const std::function<void(QPainter &)> &draw)
{
    QImage image(int(std::ceil(70 * scale)), int(std::ceil(50 * scale)),
        QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(60, 90, 140));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    painter.translate(-170.3, -0.6);
    draw(painter);
    return image;
}

} // namespace

// The plume from the cover of its outlines, blurred as one, against each of its two shapes
// drawn with QPainter and blurred by itself: within three levels, as measured over these cases
// (the plain drawing rounds its gradient, its covers, each pass of each blur and each blend to
// whole levels; the covers here are blurred unrounded).
TEST(WinterSceneSmoke, ThePlumeIsThePlainDrawingUpToRounding)
{
    for (const double scale : { 1.0, 1.37, 2.0, 2.6 }) {
        for (const double t : { 0.0, 0.31, 0.77 }) {
            for (const int index : { 0, 1 }) {
                for (const bool dark : { false, true }) {
                    SCOPED_TRACE(
                        ::testing::Message() << scale << ' ' << t << ' ' << index << ' ' << dark);
                    const QPainterPath plume = winterScenePlume(index, t, 0.6 * t - 0.2);
                    const QImage plain = drawn(scale, [&](QPainter &painter) {
                        paintWinterScenePlumePlainly(painter, plume, dark);
                    });
                    bool fast = false;
                    const QImage covered = drawn(scale, [&](QPainter &painter) {
                        fast = paintWinterScenePlume(painter, plume, dark);
                    });
                    ASSERT_TRUE(fast);
                    EXPECT_NE(plain, drawn(scale, [](QPainter &) {})); // it draws
                    EXPECT_LE(maxChannelDifference(covered, plain), 3);
                }
            }
        }
    }
}

// The smoke blurs no shape through paintBlurred.
TEST(WinterSceneSmoke, ThePlumeBlursNoPicture)
{
    const int before = seasonalBlursMade();
    drawn(1.5, [](QPainter &painter) {
        paintWinterScenePlume(painter, winterScenePlume(0, 0.4, 0.1), false);
    });
    EXPECT_EQ(seasonalBlursMade(), before);
}

// The bulbs' discs blended from their kept covers, and their glows from the pixels their kept
// blurred pictures laid down once, against QPainter's fills of them and the kept pictures put
// down at each bulb's brightness (the seasonal sprites off), in the scene's two sizes and
// another, on one and two device pixels a unit, twinkling and steady, over the bulbs alone:
// the same pixels.
TEST(WinterSceneDiscs, TheBulbsAreQPaintersFillsOfTheirDiscs)
{
    for (const QSize size : { QSize(380, 150), QSize(320, 116), QSize(517, 203) }) {
        for (const double clock : { 0.1, 0.45, 0.93 }) {
            for (const qreal scale : { 1.0, 2.0 }) {
                SCOPED_TRACE(::testing::Message() << size.width() << ' ' << clock << ' ' << scale);
                const WinterSceneFrame frame{ clock, 12.5, true, false,
                    seasonal_testing::localMoment(2026, 12, 16, 12) };
                const auto painted = [&](bool fast) {
                    setSeasonalSpritesEnabled(fast);
                    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
                    image.setDevicePixelRatio(scale);
                    image.fill(QColor(0xF3, 0xF0, 0xEB));
                    {
                        QPainter painter(&image);
                        paintWinterScene(painter, size, frame);
                    }
                    setSeasonalSpritesEnabled(true);
                    return image;
                };
                const QImage fast = painted(true);
                const QImage plain = painted(false);
                for (int item = 0; item < winterScenePlumeItem; ++item) {
                    const QRect bulb = winterSceneBulbArea(QSizeF(size), item).toAlignedRect();
                    const QRect pixels(bulb.topLeft() * scale, bulb.size() * scale);
                    EXPECT_EQ(fast.copy(pixels), plain.copy(pixels)) << item;
                }
            }
        }
    }
}

// A plume painted again (in another part of a tick) puts down the smoke kept from the first
// time, the same pixels; another scale or theme makes its own.
TEST(WinterSceneSmoke, APlumePaintedAgainIsTheSame)
{
    const QPainterPath plume = winterScenePlume(1, 0.57, 0.3);
    for (const double scale : { 1.1, 2.0 }) {
        for (const bool dark : { false, true }) {
            SCOPED_TRACE(::testing::Message() << scale << ' ' << dark);
            const auto draw = [&](QPainter &painter) {
                paintWinterScenePlume(painter, plume, dark);
            };
            const QImage first = drawn(scale, draw);
            EXPECT_EQ(drawn(scale, draw), first);
            EXPECT_LE(maxChannelDifference(first,
                          drawn(scale,
                              [&](QPainter &painter) {
                                  paintWinterScenePlumePlainly(painter, plume, dark);
                              })),
                3);
        }
    }
}
