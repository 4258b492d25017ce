#include "look/box_shadow/box_shadow.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace korvane {
namespace {

struct ShadowCase
{
    const char *name;
    QSizeF boxSize;
    qreal radius;
    qreal blurRadius;
};

// The shadow of a box drawn alone into a transparent image at pixel ratio 2, with room for the
// whole shadow and a margin beyond it.
QImage drawnShadow(const ShadowCase &shadowCase, const BoxShadow &shadow, QRectF &box)
{
    constexpr qreal kPixelRatio = 2;
    const qreal margin = std::ceil(shadowReach(shadow)) + 8;
    box = QRectF(QPointF(margin, margin), shadowCase.boxSize);
    const QSizeF logicalSize = shadowCase.boxSize + QSizeF(2 * margin, 2 * margin);
    QImage image((logicalSize * kPixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kPixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintBoxShadow(painter, box, shadowCase.radius, shadow);
    return image;
}

QRgb pixelAt(const QImage &image, QPointF logical)
{
    const QPointF device = logical * image.devicePixelRatio();
    return image.pixel(int(device.x()), int(device.y()));
}

// A shadow is its colour under the box, fades across the box's edge and leaves the far
// corners clear, whether its blurred piece stays in the cache or is dearer than the cache's
// whole budget (a large rounded box at pixel ratio 2: the cache deletes such a piece as it is
// handed over, so it must never be read afterwards). Drawing it again, from the cache or
// blurred anew, gives the same pixels.
TEST(BoxShadowTest, ShadowsDrawAlikeInAndBeyondTheCache)
{
    const ShadowCase cases[] = {
        { "small, cached", QSizeF(120, 100), 6, 12 },
        { "beyond the cache's budget", QSizeF(900, 860), 400, 2 },
    };
    const QColor color(20, 40, 60, 128);
    for (const ShadowCase &shadowCase : cases) {
        SCOPED_TRACE(shadowCase.name);
        const BoxShadow shadow{ color, QPointF(), shadowCase.blurRadius, 0 };
        QRectF box;
        const QImage first = drawnShadow(shadowCase, shadow, box);

        const QColor middle = QColor::fromRgba(qUnpremultiply(pixelAt(first, box.center())));
        EXPECT_NEAR(middle.alpha(), color.alpha(), 2);
        EXPECT_NEAR(middle.red(), color.red(), 3);
        EXPECT_NEAR(middle.green(), color.green(), 3);
        EXPECT_NEAR(middle.blue(), color.blue(), 3);

        const int edgeAlpha = qAlpha(pixelAt(first, QPointF(box.center().x(), box.top())));
        EXPECT_GT(edgeAlpha, color.alpha() / 8);
        EXPECT_LT(edgeAlpha, color.alpha() * 7 / 8);

        EXPECT_EQ(first.pixel(0, 0), 0u);
        EXPECT_EQ(first.pixel(first.width() - 1, first.height() - 1), 0u);

        QRectF again;
        EXPECT_TRUE(drawnShadow(shadowCase, shadow, again) == first);
    }
}

} // namespace
} // namespace korvane
