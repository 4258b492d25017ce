/*
 * Checks the seasonal painters by painting into images in memory and comparing pixels, and checks
 * the sizes and counts they are laid out by. Where only the presence of paint matters, painted()
 * starts from a transparent image and isBlank() looks for any alpha left on it. Where a faster way
 * of painting has to match a plain one, both are painted over the same opaque ground, since
 * blending shows differences there as on screen. Some of these comparisons are exact and others
 * allow a few levels for rounding.
 */
#include "seasonal/card_snow_painters.h"
#include "seasonal/christmas_sky_painter.h"
#include "seasonal/christmas_sky_painter_p.h"
#include "seasonal/illustrated_corners.h"
#include "seasonal/launch_decoration_parts.h"
#include "seasonal/seasonal_paint.h"
#include "seasonal/seasonal_sprites.h"
#include "seasonal/tarnel_christmas_launch_decoration.h"
#include "seasonal/winter_scene_painter.h"
#include "seasonal_fakes.h"
#include "support/image_difference.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace korvane;
using korvane::seasonal_testing::localMoment;

namespace {

using Paint = std::function<void(QPainter &)>;

// The image starts fully transparent, so any alpha found later was put there by `paint`. No render
// hints are set, so `paint` has to set those it wants.
QImage painted(QSize size, const Paint &paint)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter);
    return image;
}

// Alpha alone is enough, because a premultiplied pixel without alpha carries no colour. The lines
// are read as 32-bit pixels, so the image must have such a format. An image without pixels counts
// as blank.
bool isBlank(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 0) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

TEST(SeasonalPainters, EmptyOrNonFiniteSizesDrawNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // No width, no height, a negative width, a width that is not a number, and a size that is
    // valid but tiny.
    const QSizeF sizes[] = { { 0, 100 }, { 300, 0 }, { -5, 100 }, { nan, 100 }, { 1, 1 } };
    const ChristmasSkyFrame sky{ 0.2, true, false, true, 1 };
    for (const QSizeF size : sizes) {
        SCOPED_TRACE(size.width());
        const bool tiny = size.width() == 1; // the card snow's limit is 2 wide
        // All painters share one image, so a failure names the width through the trace but not the
        // painter at fault.
        const QImage image = painted(QSize(60, 60), [&](QPainter &p) {
            if (!tiny) {
                paintChristmasSky(p, size, sky);
                paintIllustratedCorners(p, size, true, 0.5);
                paintWinterScene(p, size, { 0.3, 2, true, true, localMoment(2026, 12, 16, 22) });
                paintTarnelChristmasLaunchCorners(p, size, 1);
                paintTarnelChristmasLaunchSleigh(p, size, 0.5);
                TarnelChristmasLaunchDecoration::paintFrame(
                    p, size, 0.5, QRectF(10, 10, 20, 20), true);
            }
            paintCardSnowCap(p, size, 16, 1);
            // Written as a negation so that NaN, for which every comparison is false, gets in too;
            // `width < 2` would leave it out. Of the sizes only 300 by 0 is skipped.
            if (!(size.width() >= 2)) { // the mound needs only the card's width
                paintCardSnowSpray(p, size, 16, 1, 0.5);
            }
            if (!tiny) {
                paintCardBird(p, size, 0.5);
            }
        });
        EXPECT_TRUE(isBlank(image));
    }
}

TEST(SeasonalPainters, LightThemeOrDaylightHasNoAurora)
{
    const QSize size(600, 168);
    // The frame is not animated and its clock stands at 0, so only the theme and the night amount
    // can make two skies differ.
    const auto sky = [&](bool dark, double night) {
        return painted(size, [&](QPainter &p) {
            paintChristmasSky(p, size, { 0, false, false, dark, night });
        });
    };
    // In the light theme even full night changes nothing.
    EXPECT_EQ(sky(false, 1), sky(false, 0));
    // Negative zero has to count as daylight just as zero does.
    EXPECT_EQ(sky(true, 0), painted(size, [&](QPainter &p) {
        paintChristmasSky(p, size, { 0, false, false, true, -0.0 });
    }));
    // Guards the two checks above, which would also pass if the night amount were ignored
    // altogether.
    EXPECT_NE(sky(true, 1), sky(true, 0));
}

TEST(SeasonalPainters, SkyGeometryFollowsTheWidth)
{
    // The bulbs expected fit one for each 34 px begun: 1280 / 34 = 37.6 gives 38 and 200 / 34 =
    // 5.9 gives 6. The flakes run at about one for 5.8 px in the middle of the table (529 gives
    // 91, 1280 gives 221), but 1920 gets 300, not 331. The flight has one scale for the narrow
    // widths up to 529 and another from 920 on.
    const struct
    {
        double width;
        int bulbs;
        int elfBulb;
        int flakes;
        double flightScale;
    } cases[] = { { 1280, 38, 21, 221, 0.8 }, { 200, 6, 3, 36, 0.46 }, { 1920, 57, 31, 300, 0.8 },
        { 529, 16, 8, 91, 0.46 }, { 920, 28, 15, 159, 0.8 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(christmasSkyBulbCount(c.width), c.bulbs);
        EXPECT_EQ(christmasSkyElfBulb(c.width), c.elfBulb);
        EXPECT_EQ(christmasSkyFlakeCount(c.width), c.flakes);
        EXPECT_NEAR(christmasSkyFlightScale(c.width), c.flightScale, 1e-9);
    }
    // Turns the elf's bulb into a place along the band: 34 * 21 + 17 = 731.
    EXPECT_EQ(34 * christmasSkyElfBulb(1280) + 17, 731);
    // The corners shrink on a narrow band, to 0.72 at 400, and have their full size at 600.
    EXPECT_NEAR(illustratedCornersScale(400), 104.0 / 144, 1e-9);
    EXPECT_NEAR(illustratedCornersScale(600), 1, 1e-9);
}

// The sky painted as its still bottom and then what lies over it is the sky painted whole: by
// day, at night with the aurora drifting or standing still, with the sleigh.
TEST(SeasonalPainters, SkyInLayersIsTheSkyWhole)
{
    const QSize band(1280, 168);
    const ChristmasSkyFrame frames[] = { { 24.0 / 180, true, false, false, 0 },
        { 24.0 / 180, true, false, true, 1 }, { 0.3, false, false, true, 1 },
        { 49.0 / 180, true, false, true, 0.5 } };
    for (const ChristmasSkyFrame &frame : frames) {
        // Packs the frame into one number for the failure message: seconds, plus 1000 if animated,
        // plus 10000 if dark, so 11024 is the dark, animated sky at 24 s.
        SCOPED_TRACE(frame.clock * 180 + 1000 * frame.animated + 10000 * frame.dark);
        // Paints the given layers in the order of the list onto one opaque ground. The order
        // matters, because the layers are blended over each other.
        const auto sky = [&](std::initializer_list<ChristmasSkyLayers> layers) {
            QImage image(band, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(0x22, 0x21, 0x27));
            QPainter painter(&image);
            for (const ChristmasSkyLayers layer : layers) {
                paintChristmasSky(painter, band, frame, layer);
            }
            return image;
        };
        // Compared exactly, with no rounding allowed: the two layers must make the same drawing
        // steps in the same order as the whole.
        EXPECT_TRUE(sky({ ChristmasSkyLayers::stillBottom, ChristmasSkyLayers::aboveStillBottom })
            == sky({ ChristmasSkyLayers::all }));
    }
}

// The snow's crystals, outlined once a frame and filled at each place, are the pixels of
// stroking each in place: both sizes, turned, at sub-pixel places, at two device scales.
TEST(SeasonalPainters, SkyCrystalsAreTheirStrokesInPlace)
{
    const QColor flake = seasonalColor(0xFFFDF8, 0.7);
    for (const qreal scale : { 1.0, 2.0 }) {
        for (const double turn : { 0.0, 1.3, 21.6 }) {
            SCOPED_TRACE(scale * 100 + turn);
            const auto draw = [&](bool outlined) {
                QImage image(QSize(300, 80) * scale, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(scale);
                image.fill(QColor(0x22, 0x21, 0x27));
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                // One object serves all 24 crystals of an image, so an outline made for one
                // crystal is used again for later ones at other places.
                ChristmasSkyCrystals crystals(turn);
                for (int i = 0; i < 24; ++i) {
                    // The uneven steps give each crystal another fraction of a pixel, while x
                    // stays below 272 and y between 20 and 60, inside the 300 by 80 image.
                    const QPointF centre(10 + 11.37 * i, 20 + std::fmod(7.77 * i, 40));
                    // Odd crystals get five arm lengths from 2.9 to 4.1, even ones two, 4.2 and
                    // 5.24, so lengths repeat and outlines are shared among crystals.
                    const double arm =
                        i % 2 ? 1.2 + 0.3 * (i % 5) + 1.7 : 2.5 + 0.52 * (i % 4) + 1.7;
                    const double width = i % 2 ? 1.05 : 1.3;
                    if (outlined) {
                        crystals.paint(painter, centre, arm, width, flake);
                    } else {
                        // The plain way to compare with: the same centre, arm, turn, width and
                        // colour, stroked afresh each time.
                        strokePath(painter, ChristmasSkyCrystals::strokes(centre, arm, turn), flake,
                            width);
                    }
                }
                return image;
            };
            EXPECT_TRUE(draw(true) == draw(false));
        }
    }
}

// The sleigh and the reindeer filled from their outlines, flattened once, are the flight
// painted through the painter, up to three levels (measured) where a curve's or a knee's edge
// crosses a pixel: on a wide page, a middling one and a narrow one whose thinnest strokes the
// raster engine draws with its thin-line stroker, at two device scales, moments apart in the gait
// and the crossing, cut by the clip.
TEST(SeasonalPainters, SkyFlightFilledFromOutlinesIsTheFlightPainted)
{
    struct Case
    {
        double width;
        double p;
        double t;
    };
    const Case cases[] = { { 1280, 0.31, 20.1 }, { 1280, 0.62, 23.77 }, { 700, 0.45, 18.9 },
        { 420, 0.7, 26.3 }, { 1280, 0.02, 18.3 } };
    for (const qreal ratio : { 1.0, 2.0 }) {
        for (const Case &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(ratio).arg(c.width).arg(c.p).toStdString());
            const QSizeF size(c.width, 168);
            const auto draw = [&](bool sprites) {
                // This switch is not tied to the painter or the image, so it stays as set after
                // the drawing; it is turned back on below so that later tests do not run without
                // sprites.
                setSeasonalSpritesEnabled(sprites);
                const QImage image = seasonal_testing::frameOnGround(
                    size.toSize(), ratio, QPointF(0.5 * c.width, 90), [&](QPainter &p) {
                        // The clip ends 18 px above the band's bottom, and both ways of painting
                        // have to keep to it.
                        p.setClipRect(QRectF(0, 0, c.width, 150));
                        paintChristmasSkyFlight(p, size, c.p, c.t);
                    });
                setSeasonalSpritesEnabled(true);
                return image;
            };
            const QImage painted = draw(false);
            const QImage filled = draw(true);
            EXPECT_LE(korvane::testing::maxChannelDifference(filled, painted), 3);
            // The same ground and flake with nothing painted over them.
            const QImage ground = seasonal_testing::frameOnGround(
                size.toSize(), ratio, QPointF(0.5 * c.width, 90), [](QPainter &) {});
            // Without this, two frames on which no flight was drawn at all would pass the
            // comparison above.
            EXPECT_GT(korvane::testing::maxChannelDifference(filled, ground), 100);
        }
    }
}

TEST(SeasonalPainters, CardSnowStaysOffTheCorners)
{
    // On the wide card the inset is 0.3 of the radius, 0.3 * 16 = 4.8. On the card only 20 wide
    // that rule would give 6, but 2 is expected, a tenth of the width.
    EXPECT_NEAR(cardSnowInset(300, 16), 4.8, 1e-9);
    EXPECT_NEAR(cardSnowInset(20, 20), 2, 1e-9);
    // Nothing of the cap lies in the outer 4 px of a 300-wide card with radius 16.
    const QImage cap =
        painted(QSize(300, 120), [](QPainter &p) { paintCardSnowCap(p, QSizeF(300, 120), 16, 1); });
    // The cap must be there at all, or the empty edges below would prove nothing.
    EXPECT_FALSE(isBlank(cap));
    // Both strips are 4 px wide and so lie within the 4.8 px inset; the right one covers columns
    // 296 to 299.
    EXPECT_TRUE(isBlank(cap.copy(0, 0, 4, 120)));
    EXPECT_TRUE(isBlank(cap.copy(296, 0, 4, 120)));
}

TEST(SeasonalPainters, LaunchEnvelopeAndCounts)
{
    // The decoration is still hidden at 0.16. The end depends on the second argument: with false
    // it is gone by 0.86, with true it still shows at 0.9 and is gone by 0.995.
    EXPECT_FALSE(TarnelChristmasLaunchDecoration::isShownAt(0.16, true));
    EXPECT_FALSE(TarnelChristmasLaunchDecoration::isShownAt(0.86, false));
    EXPECT_FALSE(TarnelChristmasLaunchDecoration::isShownAt(0.995, true));
    EXPECT_TRUE(TarnelChristmasLaunchDecoration::isShownAt(0.9, true));
    // Just after the start the strength is barely above zero, so the decoration fades in and does
    // not jump; by the middle it is full.
    EXPECT_NEAR(TarnelChristmasLaunchDecoration::strengthAt(0.17), 0.0089, 0.0005);
    EXPECT_DOUBLE_EQ(TarnelChristmasLaunchDecoration::strengthAt(0.5), 1);
    EXPECT_EQ(TarnelChristmasLaunchDecoration::flakeCount(400), 24);
    EXPECT_EQ(TarnelChristmasLaunchDecoration::flakeCount(2000), 58);

    const LaunchLightsLayout lights = launchLightsLayout(QRectF(0, 0, 232, 232));
    EXPECT_NEAR(lights.unit, 232.0 / 440, 1e-9);
    EXPECT_NEAR(lights.cornerRadius, 7.38, 0.01);
    // A little under the square's perimeter of 4 * 232 = 928, because the rounded corners cut the
    // way short.
    EXPECT_NEAR(lights.length, 917, 2);
    EXPECT_EQ(lights.bulbs, 27);
    // A huge and a tiny square reach the limits: 4000 / 440 would be a unit of 9.09 but it stays
    // at 1.15, and the bulbs stay between 8 and 42.
    EXPECT_EQ(launchLightsLayout(QRectF(0, 0, 4000, 4000)).bulbs, 42);
    EXPECT_NEAR(launchLightsLayout(QRectF(0, 0, 4000, 4000)).unit, 1.15, 1e-9);
    EXPECT_EQ(launchLightsLayout(QRectF(0, 0, 20, 20)).bulbs, 8);

    // The sleigh's scale is the width over 1450, so 725 gives 0.5, until it stops at 0.84; 2000
    // would give 1.38. The corners' scale is the width over 1000 on narrow windows, so 500 gives
    // 0.5, but 1200 by 600 stays at 1 and only the larger 2000 by 1300 reaches 1.1.
    const struct
    {
        QSizeF size;
        double corners;
        double sleigh;
    } scales[] = { { { 1000, 600 }, 1, 1000.0 / 1450 }, { { 1200, 600 }, 1, 1200.0 / 1450 },
        { { 500, 600 }, 0.5, 500.0 / 1450 }, { { 2000, 1300 }, 1.1, 0.84 },
        { { 725, 800 }, 0.725, 0.5 } };
    for (const auto &c : scales) {
        SCOPED_TRACE(c.size.width());
        EXPECT_NEAR(launchCornersScale(c.size), c.corners, 1e-9);
        EXPECT_NEAR(launchSleighScale(c.size), c.sleigh, 1e-9);
    }
}

TEST(SeasonalPainters, LaunchTopRightCornerMirrorsTheTopLeft)
{
    // The palettes differ, so compare where something is drawn, not its colour.
    const QSize size(1000, 600);
    const QImage image =
        painted(size, [&](QPainter &p) { paintTarnelChristmasLaunchCorners(p, size, 1); });
    const QImage left = image.copy(0, 0, 200, 140);
    // The right-hand piece starts at 1000 - 200 = 800 and is flipped left to right, so equal
    // places in both pieces are mirrored places on the page.
    const QImage right = image.copy(800, 0, 200, 140).mirrored(true, false);
    int differing = 0;
    int drawn = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const bool l = qAlpha(left.pixel(x, y)) > 0;
            const bool r = qAlpha(right.pixel(x, y)) > 0;
            // Each comparison counts as 0 or 1, so the sums are numbers of pixels.
            drawn += l;
            differing += l != r;
        }
    }
    // At least this much has to be drawn to give the next limit a meaning: with 4001 pixels drawn,
    // at most 39 may differ.
    EXPECT_GT(drawn, 4000);
    EXPECT_LT(differing, drawn / 100); // anti-aliasing at the shapes' edges only
}

TEST(SeasonalPainters, LaunchCornerPicturesMatchTheGarlandsPaintedInPlace)
{
    // Over a ground and a flake, as on screen; small sizes let the corners overlap.
    struct Case
    {
        QSize size;
        double strength;
        qreal ratio;
    } cases[] = { { { 1280, 720 }, 1, 1 }, { { 1280, 720 }, 0.37, 1 }, { { 300, 160 }, 1, 1 },
        { { 1000, 600 }, 0.8, 2 }, { { 1000, 600 }, 1, 1.5 } };
    for (const Case &c : cases) {
        // Width, strength and pixel ratio in one number, which tells the cases apart in a failure
        // message.
        SCOPED_TRACE(c.size.width() * 1000 + c.strength * 100 + c.ratio);
        const auto frame = [&](const std::function<void(QPainter &)> &corners) {
            return seasonal_testing::frameOnGround(c.size, c.ratio, QPointF(40, 40), corners);
        };
        const QImage inPlace =
            frame([&](QPainter &p) { paintTarnelChristmasLaunchCorners(p, c.size, c.strength); });
        // A new object for each case, so its first paint has to make the pictures.
        LaunchCornersPicture picture;
        const QImage pictures = frame([&](QPainter &p) {
            picture.paint(p, c.size, c.strength, c.ratio);
            picture.paint(p, c.size, c.strength, c.ratio); // kept, put down again
        });
        // By now the pictures exist, so this frame is painted from kept ones; it is the one
        // measured against the garlands painted in place.
        const QImage once =
            frame([&](QPainter &p) { picture.paint(p, c.size, c.strength, c.ratio); });
        int worst = 0;
        int changed = 0;
        for (int y = 0; y < inPlace.height(); ++y) {
            for (int x = 0; x < inPlace.width(); ++x) {
                const QRgb a = inPlace.pixel(x, y);
                const QRgb b = once.pixel(x, y);
                // Counts pixels that differ at all, while `worst` keeps the largest difference of
                // a single channel. One limits how far rounding may spread, the other how strong
                // it may be.
                changed += a != b;
                worst = std::max({ worst, std::abs(qRed(a) - qRed(b)),
                    std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)) });
            }
        }
        // The rounding of blending the garland apart, nothing cut off or moved. Below full
        // strength each of the layers that overlap at a pixel is blended at the strength apart,
        // one more rounding each; blending a whole garland at the strength at once instead
        // would differ by tens of levels where its shapes overlap.
        const bool full = c.strength >= 1;
        EXPECT_LE(worst, full ? 3 : 6);
        // At 1280 by 720 and full strength fewer than 46080 of the 921600 pixels may differ; below
        // full strength the limit is 115200.
        EXPECT_LT(changed, inPlace.width() * inPlace.height() / (full ? 20 : 8));
        EXPECT_NE(pictures, once); // the second put-down blends again: the pictures were kept
        // Nothing of a garland lies outside its bounds.
        QImage outside = painted(c.size, [&](QPainter &p) {
            paintTarnelChristmasLaunchCorners(p, c.size, 1);
            // Clear mode wipes the four bounds whatever colour is given, so what is left
            // afterwards was painted outside them.
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            for (int i = 0; i < 4; ++i) {
                p.fillRect(launchCornerBounds(c.size, i), Qt::transparent);
            }
        });
        EXPECT_TRUE(isBlank(outside));
    }
}

TEST(SeasonalPainters, LaunchCornerPicturesAreDrawnOncePerSizeAndPixelRatio)
{
    // The image is left unfilled, because only the redraw counter is read and not the pixels.
    QImage image(QSize(1000, 600), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // Shared by all steps, so their order matters: each expected count adds to those before it.
    LaunchCornersPicture picture;
    struct Step
    {
        QSizeF size;
        double strength;
        qreal ratio;
        int redraws; // after this frame
    } steps[] = { { { 1000, 600 }, 0.2, 1, 1 }, { { 1000, 600 }, 0.55, 1, 1 },
        { { 1000, 600 }, 1, 1, 1 }, { { 1000, 600 }, 0.3, 1, 1 }, { { 900, 600 }, 0.3, 1, 2 },
        { { 900, 600 }, 0.3, 2, 3 }, { { 900, 600 }, 0.9, 2, 3 }, { { 1000, 600 }, 0.9, 2, 4 },
        { { 1000, 600 }, 0, 1, 4 } }; // nothing to paint at strength 0: nothing drawn
    for (const Step &step : steps) {
        SCOPED_TRACE(step.size.width() + step.strength + step.ratio);
        picture.paint(painter, step.size, step.strength, step.ratio);
        EXPECT_EQ(picture.redrawCount(), step.redraws);
    }
}

TEST(SeasonalPainters, LaunchLightsFollowTheirRectangleFromFrameToFrame)
{
    const QSize size(640, 400);
    const auto lights = [&](const QRectF &rect) {
        return painted(
            size, [&](QPainter &p) { paintTarnelChristmasLaunchLights(p, rect, true, 0.6, 1); });
    };
    // The outline kept from the last frame is used only for exactly that rectangle.
    const QRectF a(200, 100, 232, 200);
    // A millionth wider than `a`: close enough that a loose comparison could take the two for the
    // same rectangle.
    const QRectF nearlyA(200, 100, 232.000001, 200);
    const QRectF b(150, 80, 300, 240);
    const QImage first = lights(a);
    const QImage other = lights(b);
    EXPECT_NE(first, other);
    // Back to `a` after `b` was painted, so an outline left over from `b` would show here.
    EXPECT_EQ(lights(a), first);
    EXPECT_EQ(lights(b), other);
    const QImage nearly = lights(nearlyA);
    // The same rectangle twice running, where a kept outline can serve; it has to give the same
    // pixels as the fresh one.
    EXPECT_EQ(lights(nearlyA), nearly);
    // Returns to `a` straight from its near twin, the case in which a wrongly kept outline would
    // be hardest to notice.
    EXPECT_EQ(lights(a), first);
}

TEST(SeasonalPainters, NoLaunchFlakeInTheClearCentre)
{
    for (const QSize size : { QSize(1280, 720), QSize(480, 800) }) {
        for (const double progress : { 0.3, 0.5, 0.7 }) {
            SCOPED_TRACE(progress);
            const QImage image = painted(size, [&](QPainter &p) {
                // The lights get an empty rectangle, since they would otherwise stand in the very
                // centre that is checked.
                TarnelChristmasLaunchDecoration::paintFrame(p, size, progress, QRectF(), true);
            });
            // On the wide window this is 492 by 260, where the fixed limits decide; on the one 480
            // wide it is 374 by 260, where 0.78 of the width does.
            const QSize clear(int(std::min(0.78 * size.width(), 492.0)),
                int(std::min(0.7 * size.height(), 260.0)));
            const QImage centre = image.copy((size.width() - clear.width()) / 2,
                (size.height() - clear.height()) / 2, clear.width(), clear.height());
            // Holds for everything paintFrame puts down at these moments, not for the flakes
            // alone.
            EXPECT_TRUE(isBlank(centre));
        }
    }
}

TEST(SeasonalPainters, WithoutMotionTheLaunchStandsStill)
{
    const QSize size(1280, 720);
    // The 232 px square in the middle of the window: (1280 - 232) / 2 = 524 and (720 - 232) / 2 =
    // 244.
    const QRectF lights(524, 244, 232, 232);
    const auto frame = [&](double progress) {
        return painted(size, [&](QPainter &p) {
            TarnelChristmasLaunchDecoration::paintFrame(p, size, progress, lights, false);
        });
    };
    // Flakes, wire and bulbs stand where they are; only the envelope changes.
    EXPECT_EQ(frame(0.4), frame(0.6));
    // Checks the sleigh by itself: at both ends of its crossing it leaves no pixel on the page.
    EXPECT_TRUE(isBlank(painted(size, [&](QPainter &p) {
        paintTarnelChristmasLaunchSleigh(p, size, 0);
        paintTarnelChristmasLaunchSleigh(p, size, 1);
    })));
}
