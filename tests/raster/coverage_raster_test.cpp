#include "raster/coverage_raster.h"

#include "raster/coverage_composite.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace korvane {
namespace {

QImage grayImage()
{
    QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(128, 128, 128));
    return image;
}

// Shapes built from unusable numbers draw nothing and stop nothing else.
TEST(CoverageRasterTest, ShapesOfUnusableNumbersDrawNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QColor red(255, 0, 0, 200);
    const std::function<void(CoverageRaster &)> shapes[] = {
        [&](CoverageRaster &r) {
            const CoverageRaster::SegmentCoat coats[] = { { &red, 4 } };
            r.strokeSegment(QPointF(nan, 3), QPointF(40, 20), coats, false);
        },
        [&](CoverageRaster &r) {
            const CoverageRaster::SegmentCoat coats[] = { { &red, inf }, { &red, nan } };
            r.strokeSegment(QPointF(3, 3), QPointF(40, 20), coats, true);
        },
        [&](CoverageRaster &r) { r.fillCircle(QPointF(20, inf), 5, red); },
        [&](CoverageRaster &r) { r.fillCircle(QPointF(20, 20), nan, red); },
        [&](CoverageRaster &r) { r.strokeCircle(QPointF(20, 20), 8, inf, red); },
        [&](CoverageRaster &r) {
            const QPointF corners[] = { { 1, 1 }, { 30, nan }, { 5, 30 } };
            r.fillConvexPolygon(corners, red);
        },
        [&](CoverageRaster &r) { r.drawRoundedRect(QRectF(2, 2, inf, 10), 3, red, red, 2); },
        [&](CoverageRaster &r) { r.drawRoundedRect(QRectF(2, 2, 20, 10), nan, red, red, 2); },
    };
    for (size_t i = 0; i < std::size(shapes); ++i) {
        SCOPED_TRACE(i);
        QImage image = grayImage();
        CoverageRaster raster(image, image.rect());
        shapes[i](raster);
        EXPECT_TRUE(image == grayImage());
    }
}

// A line whose ends lie far beyond the image is drawn where it crosses it, as QPainter
// draws it, and the pixels outside the clip keep their colour.
TEST(CoverageRasterTest, FarReachingLineIsDrawnWhereItCrossesTheClip)
{
    const QColor blue(30, 90, 240);
    const QPointF from(-2.0e9, -1.5e9 + 24);
    const QPointF to(2.0e9, 1.5e9 + 24);
    const QRect clip(4, 4, 56, 40);
    QImage drawn = grayImage();
    {
        CoverageRaster raster(drawn, clip);
        const CoverageRaster::SegmentCoat coats[] = { { &blue, 6 } };
        raster.strokeSegment(from, to, coats, false);
    }
    QImage expected = grayImage();
    {
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(clip);
        painter.setPen(QPen(blue, 6));
        // The same line, cut to a length QPainter handles exactly.
        const QPointF middle = (from + to) / 2;
        const QPointF direction = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
        painter.drawLine(middle - direction * 200, middle + direction * 200);
    }
    int worst = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb a = drawn.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            if (!clip.contains(x, y)) {
                ASSERT_EQ(a, b) << x << "," << y;
            }
            worst = std::max({ worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                std::abs(qBlue(a) - qBlue(b)) });
        }
    }
    EXPECT_LE(worst, 48);
}

// An arc is drawn where QPainter strokes the same arc of a path with round caps, whichever way
// its sweep runs and however much of the circle it covers: the same pixels up to the two ways
// of smoothing edges, and nothing beyond its ends.
TEST(CoverageRasterTest, ArcIsStrokedWhereQPainterStrokesIt)
{
    const QColor ink(23, 32, 43);
    const struct
    {
        double start;
        double sweep;
    } arcs[] = { { 0, 90 }, { 30, 250 }, { 300, 120 }, { 90, -135 }, { 10, 180 }, { 200, 0.5 },
        { 45, 359 } };
    const QPointF center(31.3, 23.6);
    const double radius = 17.2;
    const double width = 2.5;
    for (const auto &arc : arcs) {
        SCOPED_TRACE(arc.start * 1000 + arc.sweep);
        QImage drawn = grayImage();
        {
            CoverageRaster raster(drawn, drawn.rect());
            raster.strokeArc(center, radius, arc.start, arc.sweep, width, ink);
        }
        QImage expected = grayImage();
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
            QPainterPath path;
            path.arcMoveTo(box, arc.start);
            path.arcTo(box, arc.start, arc.sweep);
            painter.drawPath(path);
        }
        int worst = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = drawn.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                worst = std::max({ worst, std::abs(qRed(a) - qRed(b)),
                    std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)) });
            }
        }
        EXPECT_LE(worst, 48);
    }
    // A whole turn or more, or an unusable angle, is the whole ring.
    for (const double sweep : { 360.0, -720.0, std::numeric_limits<double>::quiet_NaN() }) {
        QImage arc = grayImage();
        QImage ring = grayImage();
        CoverageRaster(arc, arc.rect()).strokeArc(center, radius, 15, sweep, width, ink);
        CoverageRaster(ring, ring.rect()).strokeCircle(center, radius, width, ink);
        EXPECT_TRUE(arc == ring);
    }
}

// Shapes reaching over the right and bottom edges of images of every small width, so rows end
// in part of a group of eight and the last one ends at the end of the image's pixels. Every
// kernel draws them as the scalar kernel does, without touching pixels beyond the image.
TEST(CoverageRasterTest, ShapesOverTheImageEdgeDrawAlikeThroughEveryKernel)
{
    const QColor blue(30, 90, 240, 220);
    const QColor red(255, 0, 0, 140);
    const auto drawShapes = [&](QImage &image) {
        const double w = image.width();
        const double h = image.height();
        CoverageRaster raster(image, image.rect());
        const CoverageRaster::SegmentCoat coats[] = { { &red, 4 }, { &blue, 1.5 } };
        raster.strokeSegment(QPointF(-5, h / 2), QPointF(w + 5, h + 3), coats, false);
        raster.strokeSegment(QPointF(w - 3, -4), QPointF(w + 2, h + 4), coats, true);
        const CoverageRaster::Segment crossing[] = { { QPointF(w - 6, -3), QPointF(w + 3, h + 2) },
            { QPointF(w + 3, -3), QPointF(w - 6, h + 2) } };
        raster.strokeSegments(crossing, coats, false);
        raster.fillCircle(QPointF(w - 0.5, h - 0.5), 2.5, red);
        raster.strokeCircle(QPointF(w - 1, h - 1), 3, 1.5, blue);
        const QPointF corners[] = { { w - 6, -2 }, { w + 4, h / 2 }, { w - 2, h + 4 } };
        raster.fillConvexPolygon(corners, blue);
        raster.drawRoundedRect(QRectF(w - 10, -3, 14, h + 6), 3, red, blue, 2);
    };
    for (int width = 1; width <= 20; ++width) {
        for (const int height : { 1, 5 }) {
            SCOPED_TRACE(testing::Message() << width << " by " << height);
            QImage expected(width, height, QImage::Format_ARGB32_Premultiplied);
            expected.fill(QColor(128, 128, 128));
            QImage scalar = expected;
            setCompositeKernel(CompositeKernel::Scalar);
            drawShapes(scalar);
            EXPECT_FALSE(scalar == expected); // the shapes reach into every image
            for (const CompositeKernel kernel : { CompositeKernel::Sse2, CompositeKernel::Avx2 }) {
                if (kernel > widestCompositeKernel()) {
                    continue;
                }
                SCOPED_TRACE(testing::Message() << "kernel " << int(kernel));
                setCompositeKernel(kernel);
                QImage drawn = expected;
                drawShapes(drawn);
                EXPECT_TRUE(drawn == scalar);
            }
            setCompositeKernel(widestCompositeKernel());
        }
    }
}

} // namespace
} // namespace korvane
