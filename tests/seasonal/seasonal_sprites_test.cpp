#include "seasonal/christmas_sky_painter.h"
#include "seasonal/illustrated_corners.h"
#include "seasonal/launch_decoration_parts.h"
#include "seasonal/seasonal_paint.h"
#include "seasonal/seasonal_sprites.h"
#include "seasonal_fakes.h"
#include "support/image_difference.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

using namespace korvane;
using korvane::testing::maxChannelDifference;

namespace {

// A frame over the ground and a faint flake at device pixel ratio `ratio`.
QImage frame(QSize size, qreal ratio, const std::function<void(QPainter &)> &paint)
{
    return seasonal_testing::frameOnGround(size, ratio, QPointF(40, 30), paint);
}

// The same frame with every sprite drawn directly.
QImage directFrame(QSize size, qreal ratio, const std::function<void(QPainter &)> &paint)
{
    setSeasonalSpritesEnabled(false);
    const QImage image = frame(size, ratio, paint);
    setSeasonalSpritesEnabled(true);
    return image;
}

const SeasonalGlow glow(0x5D5FEF, 15.5, { { 0, 0.7 }, { 0.28, 0.35 }, { 0.63, 0.08 }, { 1, 0 } });

} // namespace

TEST(SeasonalSprites, GlowPutDownMatchesTheGradientDrawnAtItsStrength)
{
    const QSize size(80, 60);
    for (const qreal ratio : { 1.0, 2.0, 1.5 }) {
        for (const QPointF centre :
            { QPointF(40, 30), QPointF(20.37, 11.81), QPointF(61.5, 40.02) }) {
            for (const double strength : { 1.0, 0.43, 0.025 }) {
                SCOPED_TRACE(QStringLiteral("%1 at %2,%3 strength %4")
                                 .arg(ratio)
                                 .arg(centre.x())
                                 .arg(centre.y())
                                 .arg(strength)
                                 .toStdString());
                const auto paint = [&](QPainter &p) {
                    paintSeasonalGlow(p, centre, glow, strength);
                };
                const QImage direct = frame(
                    size, ratio, [&](QPainter &p) { drawSeasonalGlow(p, centre, glow, strength); });
                EXPECT_EQ(directFrame(size, ratio, paint), direct);
                EXPECT_LE(maxChannelDifference(frame(size, ratio, paint), direct), 2);
            }
        }
    }
}

TEST(SeasonalSprites, PicturesAreDrawnAgainForANewScalePositionOrLook)
{
    const QSize size(80, 60);
    const SeasonalGlow other(
        0xD99A42, 15.5, { { 0, 0.52 }, { 0.28, 0.25 }, { 0.63, 0.05 }, { 1, 0 } });
    struct Case
    {
        const SeasonalGlow *glow;
        qreal ratio;
        QPointF centre;
    } cases[] = { { &glow, 1, { 30.3, 30.6 } }, { &glow, 2, { 30.3, 30.6 } },
        { &glow, 1.25, { 30.3, 30.6 } }, { &glow, 1, { 30.8, 30.6 } },
        { &glow, 1, { 30.3, 30.35 } }, { &other, 1, { 30.3, 30.6 } },
        { &glow, 1, { 52.3, 41.6 } } };
    const int before = seasonalSpritesDrawn();
    int added = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ratio * 100 + c.centre.x());
        const auto paint = [&](QPainter &p) { paintSeasonalGlow(p, c.centre, *c.glow, 0.8); };
        const QImage put = frame(size, c.ratio, paint);
        EXPECT_LE(maxChannelDifference(put, directFrame(size, c.ratio, paint)), 2);
        // A whole-pixel move reuses the picture; any other change draws a new one.
        added += c.centre != QPointF(52.3, 41.6);
        EXPECT_EQ(seasonalSpritesDrawn(), before + added);
        EXPECT_EQ(frame(size, c.ratio, paint), put);
        EXPECT_EQ(seasonalSpritesDrawn(), before + added);
    }
}

TEST(SeasonalSprites, TurnedOrBlendedOtherwiseTheGlowIsDrawnDirectly)
{
    const QSize size(80, 60);
    const std::function<void(QPainter &)> setups[] = {
        [](QPainter &p) { p.rotate(10); },
        [](QPainter &p) { p.scale(1.5, 1); },
        [](QPainter &p) { p.setCompositionMode(QPainter::CompositionMode_Plus); },
    };
    for (const auto &setup : setups) {
        const int before = seasonalSpritesDrawn();
        const QImage put = frame(size, 1, [&](QPainter &p) {
            setup(p);
            paintSeasonalGlow(p, QPointF(40, 30), glow, 0.6);
        });
        const QImage direct = frame(size, 1, [&](QPainter &p) {
            setup(p);
            drawSeasonalGlow(p, QPointF(40, 30), glow, 0.6);
        });
        EXPECT_EQ(put, direct);
        EXPECT_EQ(seasonalSpritesDrawn(), before);
    }
}

TEST(SeasonalSprites, SkyAndLaunchLightsMatchTheirDirectPictures)
{
    struct Case
    {
        QSize size;
        qreal ratio;
        bool dark;
        double clock;
    } cases[] = { { { 1280, 168 }, 1, false, 0.11 }, { { 1280, 168 }, 1, true, 0.27 },
        { { 700, 168 }, 2, true, 0.3 }, { { 531, 120 }, 1.5, false, 0.05 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size.width() * 10 + c.ratio);
        const auto sky = [&](QPainter &p) {
            paintChristmasSky(p, c.size, { c.clock, true, false, c.dark, 0.5 });
        };
        // The faint wire goes through a picture of its own: the rounding of its premultiplied
        // colours at low opacity.
        EXPECT_LE(
            maxChannelDifference(frame(c.size, c.ratio, sky), directFrame(c.size, c.ratio, sky)),
            5);
        const QRectF lights(c.size.width() / 2.0 - 150.3, 10.6, 300.5, 140);
        for (const double progress : { 0.45, 0.7 }) {
            const auto launch = [&](QPainter &p) {
                paintTarnelChristmasLaunchLights(p, lights, true, progress, 0.8);
            };
            // The glow's two discs compound their opacities where they overlap: up to 1.3
            // steps more than the rounding.
            EXPECT_LE(maxChannelDifference(
                          frame(c.size, c.ratio, launch), directFrame(c.size, c.ratio, launch)),
                4);
        }
    }
}

TEST(SeasonalSprites, CornerPicturesMatchTheGarlandsDrawnInPlace)
{
    struct Case
    {
        int width;
        qreal ratio;
        bool dark;
        double wind;
    } cases[] = { { 1280, 1, false, 0 }, { 1280, 1, true, 0.37 }, { 1280, 1, false, -1 },
        { 1280, 2, false, 1 }, { 400, 1, true, -0.61 }, { 531, 1.5, false, 0.2 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width * 1000 + c.ratio * 10 + c.wind);
        const QSize size(c.width, 168);
        const auto corners = [&](QPainter &p) { paintIllustratedCorners(p, size, c.dark, c.wind); };
        // The rounding of blending the garland apart, the wind kept to its step, and the right
        // garland's picture the left one's mirrored, whose edges the raster engine covers up to
        // a level otherwise (5 measured).
        EXPECT_LE(maxChannelDifference(
                      frame(size, c.ratio, corners), directFrame(size, c.ratio, corners)),
            5);
    }
}

TEST(SeasonalSprites, CornerPicturesAreDrawnAgainForANewWidthThemeRatioOrWind)
{
    const auto paint = [](int width, bool dark, qreal ratio, double wind) {
        frame(QSize(width, 168), ratio,
            [&](QPainter &p) { paintIllustratedCorners(p, QSize(width, 168), dark, wind); });
        return seasonalSpritesDrawn();
    };
    const int first = paint(1111, false, 1, 0.25);
    EXPECT_EQ(paint(1111, false, 1, 0.25), first);
    // Below a step of the wind, the pictures stay.
    EXPECT_EQ(paint(1111, false, 1, 0.2501), first);
    // Two new pictures for each change: the left garland's at the step of the wind, and at
    // the opposite step, mirrored for the right garland.
    EXPECT_EQ(paint(1111, true, 1, 0.25), first + 2);
    EXPECT_EQ(paint(501, true, 1, 0.25), first + 4);
    EXPECT_EQ(paint(501, true, 2, 0.25), first + 6);
    EXPECT_EQ(paint(501, true, 2, 0.3), first + 8);
    // Only the scale counts, not the width: the right corner's whole-pixel place is the same
    // picture.
    EXPECT_EQ(paint(1112, false, 1, 0.25), first + 8);
}

// The right garland is the left one's mirror image leaning the other way: as the wind swings
// to the other side, the pictures already drawn serve both garlands.
TEST(SeasonalSprites, TheRightGarlandIsTheLeftOnesPictureMirroredAtTheOppositeWind)
{
    const auto paint = [](qreal ratio, double wind) {
        frame(QSize(1111, 168), ratio,
            [&](QPainter &p) { paintIllustratedCorners(p, QSize(1111, 168), false, wind); });
        return seasonalSpritesDrawn();
    };
    for (const qreal ratio : { 1.0, 2.0 }) {
        SCOPED_TRACE(ratio);
        const int first = paint(ratio, 0.43);
        EXPECT_EQ(paint(ratio, -0.43), first);
    }
}

TEST(SeasonalSprites, GarlandsStayWithinTheirBounds)
{
    for (const int width : { 1280, 400 }) {
        for (const double wind : { -1.0, 1.0 }) {
            SCOPED_TRACE(width + wind);
            const QSize size(width, 168);
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            setSeasonalSpritesEnabled(false);
            paintIllustratedCorners(p, size, false, wind);
            setSeasonalSpritesEnabled(true);
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            p.fillRect(illustratedCornerBounds(width, false), Qt::transparent);
            p.fillRect(illustratedCornerBounds(width, true), Qt::transparent);
            p.end();
            int drawn = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    drawn += qAlpha(image.pixel(x, y)) != 0;
                }
            }
            EXPECT_EQ(drawn, 0);
        }
    }
}

// Blended straight into the pixels, a picture is the one the painter puts down: on a painter
// clipped to two rectangles the picture goes through the painter.
TEST(SeasonalSprites, PicturesBlendedIntoThePixelsAreThoseThePainterPutsDown)
{
    const QSize size(80, 60);
    const auto throughPainter = [](QPainter &p) {
        p.setClipRegion(QRegion(0, 0, 40, 2000) + QRegion(40, 0, 2000, 2000));
    };
    for (const qreal ratio : { 1.0, 2.0, 1.5 }) {
        for (const QPointF centre : { QPointF(40, 30), QPointF(20.37, 11.81), QPointF(3.5, 57) }) {
            for (const double strength : { 1.0, 0.43, 0.025 }) {
                SCOPED_TRACE(QStringLiteral("%1 at %2,%3 strength %4")
                                 .arg(ratio)
                                 .arg(centre.x())
                                 .arg(centre.y())
                                 .arg(strength)
                                 .toStdString());
                const auto glowAt = [&](const std::function<void(QPainter &)> &setup) {
                    return frame(size, ratio, [&](QPainter &p) {
                        setup(p);
                        p.setOpacity(0.9);
                        paintSeasonalGlow(p, centre, glow, strength);
                    });
                };
                EXPECT_EQ(glowAt([](QPainter &) {}), glowAt(throughPainter));
            }
        }
        // The right garland is a picture put down mirrored.
        for (const double wind : { 0.0, 0.43 }) {
            SCOPED_TRACE(wind);
            const QSize band(400, 168);
            const auto cornersAt = [&](const std::function<void(QPainter &)> &setup) {
                return frame(band, ratio, [&](QPainter &p) {
                    setup(p);
                    paintIllustratedCorners(p, band, true, wind);
                });
            };
            EXPECT_EQ(
                maxChannelDifference(cornersAt([](QPainter &) {}), cornersAt(throughPainter)), 0);
        }
    }
}

// A shape's picture taken as its cover and filled with a colour gives the pixels of filling
// the shape with the colour through the painter, clipped as the sky's painter is.
TEST(SeasonalSprites, ShapesFilledFromTheirCoverAreTheShapesFilledByThePainter)
{
    const QSize size(80, 60);
    const QRectF oval(-2.9, -3.7, 5.8, 7.4);
    const std::function<void(QPainter &)> shapes[] = {
        [&](QPainter &p) { fillOval(p, oval, Qt::white); },
        [](QPainter &p) { fillDisc(p, QPointF(0, 0), 1.1, Qt::white); },
    };
    const QColor colours[] = { QColor(0xD9, 0x9A, 0x42, 250), QColor(255, 255, 255, 31),
        QColor(0x5D, 0x5F, 0xEF, 255) };
    int filled = 0;
    for (const qreal ratio : { 1.0, 2.0 }) {
        for (const QPointF at : { QPointF(40, 30), QPointF(20.37, 11.81), QPointF(1.2, 58.9) }) {
            for (size_t shape = 0; shape < std::size(shapes); ++shape) {
                for (const QColor &colour : colours) {
                    SCOPED_TRACE(QStringLiteral("%1 at %2,%3 shape %4 colour %5")
                                     .arg(ratio)
                                     .arg(at.x())
                                     .arg(at.y())
                                     .arg(shape)
                                     .arg(colour.name(QColor::HexArgb))
                                     .toStdString());
                    const QImage fromCover = frame(size, ratio, [&](QPainter &p) {
                        p.setClipRect(QRect(QPoint(0, 0), size));
                        const SeasonalSpriteTarget target = SeasonalSpriteTarget::of(p);
                        filled += target.fill(p, at, oval, colour,
                            QStringLiteral("test-shape-%1").arg(shape), shapes[shape]);
                    });
                    const QImage painted = frame(size, ratio, [&](QPainter &p) {
                        p.setClipRect(QRect(QPoint(0, 0), size));
                        if (shape == 0) {
                            fillOval(p, oval.translated(at), colour);
                        } else {
                            fillDisc(p, at, 1.1, colour);
                        }
                    });
                    // The oval's curves flattened from other coordinates: two levels at an
                    // edge pixel (measured).
                    EXPECT_LE(maxChannelDifference(fromCover, painted), 2);
                }
            }
        }
    }
    EXPECT_EQ(filled, 2 * 3 * 2 * 3);
}

// The garlands between the wind's gusts lean within a tenth of the strongest wind, to and fro:
// a gust sweeping through many more steps than the recent pictures hold leaves their pictures
// kept.
TEST(SeasonalSprites, AGustLeavesTheGarlandsPicturesBetweenGustsKept)
{
    const QSize size(1111, 168);
    const auto paint = [&](double wind) {
        frame(size, 1, [&](QPainter &p) { paintIllustratedCorners(p, size, false, wind); });
        return seasonalSpritesDrawn();
    };
    const int steps = illustratedCornersWindStep(size.width(), 1, 1);
    const double calm = 0.08;
    ASSERT_LE(illustratedCornersWindStep(size.width(), 1, calm), steps / 10);
    const int kept = paint(calm);
    for (int step = steps / 10 + 1; step <= steps; ++step) {
        paint(double(step) / steps);
    }
    EXPECT_GT(seasonalSpritesDrawn(), kept + steps / 2);
    const int afterGust = seasonalSpritesDrawn();
    EXPECT_EQ(paint(calm), afterGust);
    EXPECT_EQ(paint(-calm), afterGust);
}
