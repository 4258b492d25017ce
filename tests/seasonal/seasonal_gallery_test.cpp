/*
 * Paints the winter decorations at chosen moments, on a light and a dark page, and hands each
 * picture to saveGalleryImage for people to look at. The tests share a canvas filled with the page
 * colour and a theme name that goes into the picture's name. They hold no assertions of their own,
 * so a wrong look shows only in the pictures. Moments are fixed numbers, not the running clock,
 * which keeps one run's pictures comparable with the next.
 */
#include "seasonal/card_snow_painters.h"
#include "seasonal/christmas_sky_painter.h"
#include "seasonal/illustrated_corners.h"
#include "seasonal/seasonal_time.h"
#include "seasonal/tarnel_christmas_launch_decoration.h"
#include "seasonal/winter_scene_painter.h"

#include "support/gallery.h"

#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

const QColor lightPage(0xF3, 0xF0, 0xEB);
const QColor darkPage(0x22, 0x21, 0x27);

QImage canvas(QSize size, bool dark)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(dark ? darkPage : lightPage);
    return image;
}

QString themeName(bool dark)
{
    return dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// A whole hour on one fixed day in the season; the sky and the winter scene take their day or
// night from it.
QDateTime at(int hour)
{
    return QDateTime(QDate(2026, 12, 16), QTime(hour, 0));
}

// A plain card on the page, as the library draws one, for the snow to lie on.
void paintCard(QPainter &painter, const QRectF &card, double radius, bool dark)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(dark ? QColor(0x3A, 0x39, 0x40) : QColor(0xDD, 0xD8, 0xD0), 1));
    painter.setBrush(dark ? QColor(0x2C, 0x2B, 0x32) : QColor(0xFF, 0xFF, 0xFF));
    painter.drawRoundedRect(card, radius, radius);
}

} // namespace

TEST(SeasonalGallery, Sky)
{
    struct Shot
    {
        // The name goes into the picture's name, so it has to differ from shot to shot or one
        // picture would take another's place.
        const char *name;
        int hour;
        double seconds;
    };
    const Shot shots[] = { { "noon-sleigh", 12, 24 }, { "night-sleigh", 22, 24 },
        { "night-elf", 22, 49 }, { "night-spark", 22, 50.6 } };
    for (bool dark : { false, true }) {
        for (const Shot &shot : shots) {
            // The canvas is 32 px higher than the 168 px band handed to the painters, which leaves
            // room to see what hangs below the band.
            QImage image = canvas(QSize(1280, 200), dark);
            QPainter painter(&image);
            paintIllustratedCorners(painter, QSizeF(1280, 168), dark, 0.6);
            // The sky's clock is a share of its 180 s cycle, so 24 s becomes 0.133 and 50.6 s
            // becomes 0.281.
            paintChristmasSky(painter, QSizeF(1280, 168),
                { shot.seconds / 180, true, false, dark,
                    tarnelChristmasNightAmount(at(shot.hour)) });
            painter.end();
            korvane::testing::saveGalleryImage(image,
                QStringLiteral("sky-%1-%2").arg(QLatin1String(shot.name), themeName(dark)),
                QStringLiteral("seasonal"));
        }
        QImage still = canvas(QSize(1280, 200), dark);
        QPainter painter(&still);
        paintIllustratedCorners(painter, QSizeF(1280, 168), dark, 0);
        // The sky without animation, at full night: in the dark theme this is the picture with the
        // aurora standing still.
        paintChristmasSky(painter, QSizeF(1280, 168), { 0.3, false, false, dark, 1 });
        painter.end();
        korvane::testing::saveGalleryImage(
            still, QStringLiteral("sky-still-%1").arg(themeName(dark)), QStringLiteral("seasonal"));
    }
}

TEST(SeasonalGallery, Corners)
{
    for (bool dark : { false, true }) {
        // One width where the corners are scaled down and one where they have their full size.
        for (int width : { 400, 600 }) {
            QImage image = canvas(QSize(width, 168), dark);
            QPainter painter(&image);
            paintIllustratedCorners(painter, QSizeF(width, 168), dark, 0);
            painter.end();
            korvane::testing::saveGalleryImage(image,
                QStringLiteral("corners-%1-%2").arg(width).arg(themeName(dark)),
                QStringLiteral("seasonal"));
        }
    }
}

TEST(SeasonalGallery, CardSnow)
{
    struct Shot
    {
        const char *name;
        double snow;
        double fall;
        double bird;
    };
    const Shot shots[] = { { "still", 1, 1, 1 }, { "growing", 0.78, 1, 1 },
        { "mid-spray", 0.3, 0.35, 1 }, { "bird-landing", 1, 1, 0.2 },
        { "bird-chirping", 1, 1, 0.44 }, { "bird-leaving", 1, 1, 0.85 } };
    for (bool dark : { false, true }) {
        // Six columns of 320 px and a 40 px margin: the last card runs from 1640 to 1900 on a
        // canvas 1960 wide.
        QImage image = canvas(QSize(6 * 320 + 40, 360), dark);
        QPainter painter(&image);
        // The count is written out here and in the canvas width, so a new shot needs both changed.
        for (int i = 0; i < 6; ++i) {
            const Shot &shot = shots[i];
            const QRectF card(40 + 320 * i, 120, 260, 180);
            paintCard(painter, card, 16, dark);
            painter.save();
            // The snow painters get only the card's size and paint from the origin, so the origin
            // moves to the card's corner first.
            painter.translate(card.topLeft());
            paintCardSnowCap(painter, card.size(), 16, shot.snow);
            paintCardSnowSpray(painter, card.size(), 16, shot.snow, shot.fall);
            // The bird's box starts cardBirdAbove over the card's top edge and reaches
            // cardBirdBelow under it; this second shift adds to the first.
            painter.translate(0, -cardBirdAbove);
            paintCardBird(painter, QSizeF(card.width(), cardBirdAbove + cardBirdBelow), shot.bird);
            // Back to canvas coordinates, in which the label below is placed.
            painter.restore();
            painter.setPen(dark ? Qt::white : Qt::black);
            // The label's baseline lies 40 px under the card, at 120 + 180 + 40 = 340 of the
            // canvas's 360.
            painter.drawText(card.adjusted(0, 0, 0, 40).bottomLeft(), QLatin1String(shot.name));
        }
        painter.end();
        korvane::testing::saveGalleryImage(
            image, QStringLiteral("card-snow-%1").arg(themeName(dark)), QStringLiteral("seasonal"));
    }
}

TEST(SeasonalGallery, WinterScene)
{
    for (bool dark : { false, true }) {
        for (int hour : { 12, 22 }) {
            QImage image = canvas(QSize(640, 272), dark);
            QPainter painter(&image);
            paintWinterScene(painter, image.size(), { 0.1, 10, true, dark, at(hour) });
            painter.end();
            korvane::testing::saveGalleryImage(image,
                QStringLiteral("scene-%1-%2").arg(hour).arg(themeName(dark)),
                QStringLiteral("seasonal"));
        }
        QImage pictures = canvas(QSize(7 * 200, 200), dark);
        QPainter painter(&pictures);
        for (int index = 0; index < 7; ++index) {
            painter.save();
            // Together with the scale this brings the point (80, 85) of the picture to the cell's
            // top left: 3.5 * 80 cancels the shift. Each 200 px cell then shows about 57 units of
            // the picture each way. The shift comes before the scale, so it counts in canvas
            // pixels.
            painter.translate(200 * index - 3.5 * 80, -3.5 * 85);
            painter.scale(3.5, 3.5);
            paintTarnelChristmasDailySurprise(painter, index);
            painter.restore();
        }
        painter.end();
        korvane::testing::saveGalleryImage(pictures,
            QStringLiteral("daily-pictures-%1").arg(themeName(dark)), QStringLiteral("seasonal"));
    }
}

TEST(SeasonalGallery, Launch)
{
    struct Shot
    {
        double progress;
        bool animated;
    };
    // Progress 0.5 comes twice, moving and still, to set the two side by side.
    const Shot shots[] = { { 0.25, true }, { 0.5, true }, { 0.9, true }, { 0.5, false } };
    for (bool dark : { false, true }) {
        for (QSize size : { QSize(1280, 720), QSize(480, 800) }) {
            for (const Shot &shot : shots) {
                QImage image = canvas(size, dark);
                QPainter painter(&image);
                // At both sizes the 232 limit decides, as 0.78 * 480 is 374 and 0.7 * 720 is 504;
                // the lights are a centred square, at (524, 244) on the wide window.
                const QSizeF lights(
                    qMin(0.78 * size.width(), 232.0), qMin(0.7 * size.height(), 232.0));
                const QRectF lightsRect(QPointF((size.width() - lights.width()) / 2,
                                            (size.height() - lights.height()) / 2),
                    lights);
                TarnelChristmasLaunchDecoration::paintFrame(
                    painter, size, shot.progress, lightsRect, shot.animated);
                painter.end();
                // Size, progress, motion and theme all go into the name, since two shots share the
                // progress 0.5 and would otherwise get the same one.
                korvane::testing::saveGalleryImage(image,
                    QStringLiteral("launch-%1x%2-%3-%4-%5")
                        .arg(size.width())
                        .arg(size.height())
                        .arg(shot.progress)
                        .arg(shot.animated ? QStringLiteral("moving") : QStringLiteral("still"),
                            themeName(dark)),
                    QStringLiteral("seasonal"));
            }
        }
    }
}
