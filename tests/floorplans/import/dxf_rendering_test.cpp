#include "floorplans/import/dxf_rendering.h"

#include "floorplans/import/dxf_text.h"
#include "floorplans/import/floor_plan_import_exception.h"
#include "raster/coverage_raster.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace korvane {
namespace {

using testing::dxfArc;
using testing::dxfCircle;
using testing::dxfEntities;
using testing::dxfLine;

const QRgb ground = 0xFFF8F5EF;

// Whether the image has ink at a point of a circle around the image's centre.
bool inkedAtAngle(const QImage &image, double radius, double degrees)
{
    const double radians = degrees * std::numbers::pi / 180;
    const QPoint imagePoint(int(std::lround(image.width() / 2.0 + radius * std::cos(radians))),
        int(std::lround(image.height() / 2.0 - radius * std::sin(radians))));
    return qGray(image.pixel(imagePoint)) < qGray(ground) - 60;
}

TEST(DxfRendering, EncodesTheDrawingAsPngOfItsLayoutSize)
{
    const PngImage png = renderDxfDrawing(parseDxfDrawing(dxfEntities({ dxfLine(0, 0, 100, 50) })));
    EXPECT_EQ(png.width, 2400);
    EXPECT_EQ(png.height, 1200);
    // Ground and ink are opaque: the PNG's colour type (the header's tenth byte) is RGB, with
    // no alpha channel to encode.
    EXPECT_EQ(png.bytes.at(25), 2);
    const QImage decoded = QImage::fromData(png.bytes, "PNG");
    ASSERT_EQ(decoded.size(), QSize(2400, 1200));
    EXPECT_EQ(decoded.pixel(5, 5), ground);
    // The line runs from (72, 1128) to (2184, 72): its middle is inked.
    EXPECT_LT(qGray(decoded.pixel(1128, 600)), qGray(ground) - 60);
}

// The image is drawn in bands of rows, by several threads where there are cores: strokes that
// cross every band's edges, and arcs and circles around them, come out as drawn into the whole
// image at once, in file order.
TEST(DxfRendering, BandsDrawThePictureOfTheWholeImage)
{
    const QByteArray text =
        dxfEntities({ dxfLine(0, 0, 100, 50), dxfLine(3, 50, 3.5, 0), dxfLine(0, 12.5, 100, 12.6),
            dxfArc(50, 25, 18.75, 10, 300), dxfCircle(70, 6.25, 6.25), dxfLine(100, 0, 0, 50) });
    const DxfDrawing drawing = parseDxfDrawing(text);
    const QImage banded = paintDxfDrawing(drawing);

    const std::optional<DxfLayout> layout = DxfLayout::forBounds(drawing.bounds());
    ASSERT_TRUE(layout);
    QImage whole(layout->width, layout->height, QImage::Format_RGB32);
    whole.fill(QColor::fromRgba(ground));
    CoverageRaster raster(whole, whole.rect());
    const QColor ink = QColor::fromRgba(0xFF17202B);
    const CoverageRaster::SegmentCoat coat{ &ink, layout->strokeWidth };
    const auto at = [&](const DxfPoint &point) {
        const DxfPoint imagePoint = layout->transform.point(point);
        return QPointF(imagePoint.x, imagePoint.y);
    };
    for (const DxfPrimitive &primitive : drawing.primitives()) {
        if (const auto *segment = std::get_if<DxfSegment>(&primitive)) {
            raster.strokeSegment(at(segment->start), at(segment->end), std::span(&coat, 1), false);
        } else if (const auto *circle = std::get_if<DxfCircle>(&primitive)) {
            raster.strokeCircle(at(circle->center), circle->radius * layout->transform.scale,
                layout->strokeWidth, ink);
        } else if (const auto *arc = std::get_if<DxfArc>(&primitive)) {
            const DxfArcSweep sweep = DxfArcSweep::of(*arc);
            raster.strokeArc(at(arc->center), arc->radius * layout->transform.scale,
                sweep.startDegrees, sweep.sweepDegrees, layout->strokeWidth, ink);
        }
    }
    EXPECT_TRUE(banded == whole);
}

TEST(DxfRendering, FailuresCarryTheirKindAndText)
{
    const struct
    {
        QByteArray text;
        FloorPlanImportFailure kind;
        QString message;
    } cases[] = {
        { dxfEntities({ dxfLine(1, 1, 1, 1) }), FloorPlanImportFailure::unsupportedDxf,
            QStringLiteral("DXF ne vsebuje podprtih 2D elementov.") },
        { dxfEntities({ dxfLine(1, 0, 1, 10) }), FloorPlanImportFailure::unsupportedDxf,
            QStringLiteral("DXF nima veljavnih meja tlorisa.") },
        { dxfEntities({ dxfLine(-1.7e308, 0, 1.7e308, 1) }), FloorPlanImportFailure::unsupportedDxf,
            QStringLiteral("DXF nima veljavnih meja tlorisa.") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        try {
            renderDxfDrawing(parseDxfDrawing(c.text));
            ADD_FAILURE() << "rendered";
        } catch (const FloorPlanImportException &failure) {
            EXPECT_EQ(failure.failure(), c.kind);
            EXPECT_EQ(failure.message(), c.message);
        }
    }
}

TEST(DxfRendering, ArcsRunCounterClockwiseFromStartToEnd)
{
    // The circle's bounds make a square image with the centre in its middle; the circle's
    // radius is 1128 pixels.
    const double radius = 1128;
    const struct
    {
        double start;
        double end;
        QList<double> inked;
        QList<double> blank;
    } cases[] = {
        { 0, 90, { 10, 45, 80 }, { 100, 180, 225, 315 } },
        { 270, 90, { 0, 300, 60, 280 }, { 100, 180, 260 } },
        { 90, 0, { 100, 180, 270, 350 }, { 45 } },
        { 30, 30, { 0, 90, 180, 270 }, {} },
        { 0, -400, { 330 }, { 300, 10, 180 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.start);
        SCOPED_TRACE(c.end);
        const QImage image =
            paintDxfDrawing(parseDxfDrawing(dxfEntities({ dxfArc(0, 0, 10, c.start, c.end) })));
        ASSERT_EQ(image.size(), QSize(2400, 2400));
        for (double degrees : c.inked) {
            EXPECT_TRUE(inkedAtAngle(image, radius, degrees)) << degrees;
        }
        for (double degrees : c.blank) {
            EXPECT_FALSE(inkedAtAngle(image, radius, degrees)) << degrees;
        }
    }
}

} // namespace
} // namespace korvane
