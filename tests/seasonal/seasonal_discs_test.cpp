#include "seasonal/christmas_sky_painter_p.h"
#include "seasonal/seasonal_discs.h"
#include "seasonal/seasonal_paint.h"
#include "seasonal/seasonal_sprites.h"
#include "seasonal_fakes.h"
#include "support/image_difference.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace korvane;
using korvane::testing::maxChannelDifference;

namespace {

struct Disc
{
    QPointF centre;
    double radius;
    QColor colour;
};

// Faint and strong discs of the snow's radii at sub-pixel places, some overlapping, some
// cut by the edges.
QList<Disc> discs()
{
    QList<Disc> all;
    for (int i = 0; i < 40; ++i) {
        const double radius = i % 9 < 2 ? (i & 3) * 0.52 + 2.5 : (i % 5) * 0.3 + 1.2;
        QColor colour = i % 3 ? QColor(0xFF, 0xFD, 0xF8) : QColor(0x66, 0x7F, 0x92);
        colour.setAlphaF(float(0.05 + 0.95 * std::fmod(0.37 * i, 1.0)));
        all.append({ QPointF(-2.3 + 7.713 * i, -3.1 + std::fmod(13.37 * i, 70)), radius, colour });
    }
    return all;
}

// The centre as the discs put it: on the nearest 1/32 of a device pixel.
QPointF onStep(QPointF centre, qreal ratio)
{
    const auto step = [ratio](double v) { return std::round(v * ratio * 32) / 32 / ratio; };
    return { step(centre.x()), step(centre.y()) };
}

QImage painted(QSize size, qreal ratio, const std::function<void(QPainter &)> &paint)
{
    return seasonal_testing::frameOnGround(size, ratio, QPointF(150, 30), [&](QPainter &p) {
        p.setClipRect(QRectF(3, 2, size.width() - 9, size.height() - 5));
        paint(p);
    });
}

} // namespace

// A disc put down is the disc filled on the nearest 1/32 of a device pixel to its centre,
// pixel for pixel: blended into the image directly, or through the painter where it cannot be
// (on a pixmap), at two device scales, within the painter's clip.
TEST(SeasonalDiscs, ADiscIsTheDiscFilledOnTheNearestThirtySecondOfAPixel)
{
    const QSize size(300, 70);
    for (const qreal ratio : { 1.0, 2.0 }) {
        SCOPED_TRACE(ratio);
        const QImage filled = painted(size, ratio, [&](QPainter &p) {
            for (const Disc &disc : discs()) {
                fillDisc(p, onStep(disc.centre, ratio), disc.radius, disc.colour);
            }
        });
        const auto put = [&](QPainter &p) {
            SeasonalDiscs stamps(p);
            for (const Disc &disc : discs()) {
                stamps.fill(disc.centre, disc.radius, disc.colour);
            }
        };
        EXPECT_TRUE(painted(size, ratio, put) == filled);
        QPixmap pixmap = QPixmap::fromImage(painted(size, ratio, [](QPainter &) {}));
        {
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            p.setClipRect(QRectF(3, 2, size.width() - 9, size.height() - 5));
            put(p);
        }
        EXPECT_TRUE(pixmap.toImage().convertToFormat(filled.format()) == filled);
        // From the place itself, as much as the step of 1/64 of a pixel can move an edge.
        const QImage inPlace = painted(size, ratio, [&](QPainter &p) {
            for (const Disc &disc : discs()) {
                fillDisc(p, disc.centre, disc.radius, disc.colour);
            }
        });
        EXPECT_LE(maxChannelDifference(painted(size, ratio, put), inPlace), 6);
    }
}

// Where the painter does more than move and scale by whole pixels, or the sprites are off, the
// discs are filled in place, and the painter is given back as it was.
TEST(SeasonalDiscs, OtherwiseTheDiscIsFilledInPlace)
{
    const QSize size(300, 70);
    const auto inPlace = [&](const std::function<void(QPainter &)> &setUp) {
        return painted(size, 1, [&](QPainter &p) {
            setUp(p);
            for (const Disc &disc : discs()) {
                fillDisc(p, disc.centre, disc.radius, disc.colour);
            }
        });
    };
    const auto put = [&](const std::function<void(QPainter &)> &setUp) {
        return painted(size, 1, [&](QPainter &p) {
            setUp(p);
            const QTransform before = p.worldTransform();
            {
                SeasonalDiscs stamps(p);
                for (const Disc &disc : discs()) {
                    stamps.fill(disc.centre, disc.radius, disc.colour);
                }
            }
            EXPECT_EQ(p.worldTransform(), before);
        });
    };
    const std::function<void(QPainter &)> setUps[] = {
        [](QPainter &p) { p.translate(0.25, 0); },
        [](QPainter &p) { p.rotate(3); },
        [](QPainter &p) { p.setOpacity(0.5); },
        [](QPainter &p) { p.setCompositionMode(QPainter::CompositionMode_Plus); },
    };
    for (const auto &setUp : setUps) {
        EXPECT_TRUE(put(setUp) == inPlace(setUp));
    }
    setSeasonalSpritesEnabled(false);
    const QImage off = put([](QPainter &) {});
    setSeasonalSpritesEnabled(true);
    EXPECT_TRUE(off == inPlace([](QPainter &) {}));
}

// An outline filled straight into the image is the outline the raster engine fills in place
// up to rounding: the snow's crystals of every size, turned, at sub-pixel places, some cut by
// the clip, at two device scales. Where they differ, at the round ends, the engine flattens
// the curves a little more coarsely and places the corners on its 1/64 of a pixel.
TEST(SeasonalDiscs, AnOutlineIsFilledAsTheRasterEngineFillsIt)
{
    const QSize size(300, 70);
    const QPen pen(Qt::black, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    for (const qreal ratio : { 1.0, 2.0 }) {
        for (const double turn : { 0.0, 0.37, 2.9 }) {
            SCOPED_TRACE(ratio * 100 + turn);
            std::vector<QPainterPath> outlines;
            for (const Disc &disc : discs()) {
                QPainterPathStroker stroker(pen);
                stroker.setWidth(disc.radius > 2 ? 1.3 : 1.05);
                outlines.push_back(stroker.createStroke(
                    ChristmasSkyCrystals::strokes(QPointF(0, 0), disc.radius + 1.7, turn)));
            }
            const QImage inPlace = painted(size, ratio, [&](QPainter &p) {
                for (size_t i = 0; i < outlines.size(); ++i) {
                    p.setBrush(discs()[qsizetype(i)].colour);
                    p.drawPath(outlines[i].translated(discs()[qsizetype(i)].centre));
                }
            });
            const QImage filled = painted(size, ratio, [&](QPainter &p) {
                SeasonalDiscs stamps(p);
                ASSERT_TRUE(stamps.fillsOutlines());
                for (size_t i = 0; i < outlines.size(); ++i) {
                    stamps.fillOutline(SeasonalDiscs::flattenedOutline(outlines[i], ratio),
                        discs()[qsizetype(i)].centre, discs()[qsizetype(i)].colour);
                }
            });
            EXPECT_LE(maxChannelDifference(filled, inPlace), 4);
        }
    }
}

// The snow's crystals filled straight into the image from their own outlines are their strokes
// as the raster engine strokes them in place, up to rounding at the round ends: both sizes,
// turned, at sub-pixel places, some cut by the clip, at two device scales.
TEST(SeasonalDiscs, ACrystalFilledStraightIsItsStrokesInPlace)
{
    const QSize size(300, 70);
    for (const qreal ratio : { 1.0, 2.0 }) {
        for (const double turn : { 0.0, 0.37, 2.9, 21.6 }) {
            SCOPED_TRACE(ratio * 100 + turn);
            const auto arm = [](const Disc &disc) { return disc.radius + 1.7; };
            const auto width = [](const Disc &disc) { return disc.radius > 2 ? 1.3 : 1.05; };
            const QImage stroked = painted(size, ratio, [&](QPainter &p) {
                for (const Disc &disc : discs()) {
                    strokePath(p, ChristmasSkyCrystals::strokes(disc.centre, arm(disc), turn),
                        disc.colour, width(disc));
                }
            });
            const QImage filled = painted(size, ratio, [&](QPainter &p) {
                ChristmasSkyCrystals crystals(turn);
                SeasonalDiscs stamps(p);
                ASSERT_TRUE(stamps.fillsOutlines());
                for (const Disc &disc : discs()) {
                    crystals.paint(p, stamps, disc.centre, arm(disc), width(disc), disc.colour);
                }
            });
            EXPECT_LE(maxChannelDifference(filled, stroked), 4);
        }
    }
}
