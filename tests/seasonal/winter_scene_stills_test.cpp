#include "seasonal/seasonal_sprites.h"
#include "seasonal/winter_scene_painter.h"
#include "seasonal/winter_scene_stills.h"
#include "seasonal_fakes.h"
#include "support/image_difference.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace korvane;
using korvane::seasonal_testing::localMoment;
using korvane::testing::maxChannelDifference;

namespace {

const QColor stillsPanel(0xF3, 0xF0, 0xEB);

QImage panelImage(QSize size, qreal scale)
{
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(stillsPanel);
    return image;
}

// The scene's area as the window shows it: the panel with the whole frame over it.
QImage wholeFrame(QSize size, const WinterSceneFrame &frame, qreal scale = 1)
{
    QImage image = panelImage(size, scale);
    QPainter painter(&image);
    paintWinterScene(painter, size, frame);
    return image;
}

// The panel with the base the ticks start from.
QImage baseImage(QSize size, const WinterSceneFrame &frame, qreal scale = 1)
{
    QImage image = panelImage(size, scale);
    QPainter painter(&image);
    WinterSceneStills::paintBase(painter, size, frame, QRect(QPoint(0, 0), size));
    return image;
}

// Each part of `from` put down over the baseImage and the changes of `frame` painted in it, as a
// putTick puts it into the window.
void putTick(QImage &image, const QImage &start, WinterSceneStills &stills, QSize size,
    const WinterSceneFrame &from, const WinterSceneFrame &frame)
{
    for (const QRectF &change : winterSceneChanges(size, from, frame)) {
        const QRect part = change.toAlignedRect() & QRect(QPoint(0, 0), size);
        const qreal scale = image.devicePixelRatio();
        const QRect pixels(part.topLeft() * scale, part.size() * scale);
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRectF(part), start, pixels);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setClipRect(part);
        stills.paintChanges(painter, size, frame, part);
    }
}

struct SceneLook
{
    QSize size;
    qreal scale;
    bool dark;
    int hour;
};

WinterSceneFrame sceneFrameAt(const SceneLook &look, double seconds)
{
    return { seconds / 8, 100 + seconds, true, look.dark, localMoment(2026, 12, 16, look.hour) };
}

} // namespace

// Tick after tick, the baseImage with the changing items and the kept still parts between them
// gives the frame the scene paints whole, in both forms of the panel, both themes, by day and
// by night, on one and two device pixels a unit: up to one level where two smoothed edges of
// one stretch meet in a pixel.
TEST(WinterSceneStills, TicksGiveTheWholeFrame)
{
    const SceneLook looks[] = {
        { QSize(380, 150), 1, false, 12 },
        { QSize(380, 150), 1, true, 22 },
        { QSize(320, 116), 1, false, 17 },
        { QSize(380, 150), 2, true, 12 },
    };
    for (const SceneLook &look : looks) {
        SCOPED_TRACE(look.size.width() * 100 + look.hour + look.dark * 1000 + look.scale * 10000);
        const QImage start = baseImage(look.size, sceneFrameAt(look, 0), look.scale);
        QImage image = wholeFrame(look.size, sceneFrameAt(look, 0), look.scale);
        WinterSceneStills stills;
        for (int frame = 1; frame <= 45; ++frame) {
            const double seconds = frame * 0.18;
            putTick(image, start, stills, look.size, sceneFrameAt(look, seconds - 0.18),
                sceneFrameAt(look, seconds));
        }
        EXPECT_LE(maxChannelDifference(
                      image, wholeFrame(look.size, sceneFrameAt(look, 45 * 0.18), look.scale)),
            1);
        EXPECT_EQ(stills.drawings(), 1);
        // Everywhere at once, the twinkling bulbs and those that shine steadily.
        QImage whole = start;
        {
            QPainter painter(&whole);
            stills.paintChanges(
                painter, look.size, sceneFrameAt(look, 3.1), QRect(QPoint(0, 0), look.size));
        }
        EXPECT_LE(
            maxChannelDifference(whole, wholeFrame(look.size, sceneFrameAt(look, 3.1), look.scale)),
            1);
    }
}

// The kept still parts follow the scene's look: after a putTick by day, a putTick by night
// (brighter windows), in the other theme or in the other form of the panel puts down pictures drawn
// for it.
TEST(WinterSceneStills, KeptPicturesAreDrawnAgainForANewLook)
{
    const SceneLook day{ QSize(380, 150), 1, false, 12 };
    const SceneLook others[] = {
        { QSize(380, 150), 1, false, 22 },
        { QSize(380, 150), 1, true, 12 },
        { QSize(320, 116), 1, false, 12 },
    };
    for (const SceneLook &other : others) {
        SCOPED_TRACE(other.size.width() * 100 + other.hour + other.dark * 1000);
        WinterSceneStills stills;
        QImage image = baseImage(day.size, sceneFrameAt(day, 0));
        {
            QPainter painter(&image);
            stills.paintChanges(
                painter, day.size, sceneFrameAt(day, 0), QRect(QPoint(0, 0), day.size));
        }
        image = baseImage(other.size, sceneFrameAt(other, 0));
        {
            QPainter painter(&image);
            stills.paintChanges(
                painter, other.size, sceneFrameAt(other, 0), QRect(QPoint(0, 0), other.size));
        }
        EXPECT_EQ(stills.drawings(), 2);
        EXPECT_LE(maxChannelDifference(image, wholeFrame(other.size, sceneFrameAt(other, 0))), 1);
    }
}

// Where the device scale is not whole, nothing is kept: each stretch is painted in place.
TEST(WinterSceneStills, OnAFractionalScaleTheStillPartsArePaintedInPlace)
{
    const SceneLook look{ QSize(380, 150), 1.5, false, 12 };
    WinterSceneStills stills;
    QImage image = baseImage(look.size, sceneFrameAt(look, 2), look.scale);
    {
        QPainter painter(&image);
        stills.paintChanges(
            painter, look.size, sceneFrameAt(look, 2), QRect(QPoint(0, 0), look.size));
    }
    EXPECT_EQ(stills.drawings(), 0);
    EXPECT_LE(
        maxChannelDifference(image, wholeFrame(look.size, sceneFrameAt(look, 2), look.scale)), 1);
}

// The kept pictures blended straight into the pixels, with the bulbs, against the pictures put
// down with QPainter and the bulbs painted with it (the seasonal sprites off), everywhere and in
// a part, on one and two device pixels a unit: the same pixels, but for the smoke (within a few
// levels of its plain drawing, tested by itself).
TEST(WinterSceneStills, KeptPicturesBlendedIntoThePixelsAreThePicturesPutDown)
{
    const QRect smoke(200, 0, 90, 60);
    for (const qreal scale : { 1.0, 2.0 }) {
        const SceneLook look{ QSize(380, 150), scale, false, 12 };
        for (const QRect part : { QRect(QPoint(0, 0), look.size), QRect(37, 52, 61, 47) }) {
            SCOPED_TRACE(::testing::Message() << scale << ' ' << part.x());
            const auto painted = [&](bool fast) {
                setSeasonalSpritesEnabled(fast);
                QImage image = baseImage(look.size, sceneFrameAt(look, 0), scale);
                WinterSceneStills stills;
                {
                    QPainter painter(&image);
                    painter.setClipRect(part);
                    stills.paintChanges(painter, look.size, sceneFrameAt(look, 2.3), part);
                    painter.setClipping(false);
                    painter.fillRect(smoke, Qt::black);
                }
                setSeasonalSpritesEnabled(true);
                return image;
            };
            EXPECT_EQ(painted(true), painted(false));
        }
    }
}
