#include "floorplans/import/dxf_rendering.h"

#include "floorplans/import/floor_plan_import_exception.h"
#include "floorplans/import/png_encoding.h"
#include "raster/coverage_raster.h"

#include <QColor>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace korvane {

namespace {

const QColor groundColor = QColor::fromRgba(0xFFF8F5EF);
const QColor inkColor = QColor::fromRgba(0xFF17202B);

QPointF toImage(const DxfTransform &transform, const DxfPoint &drawingPoint)
{
    const DxfPoint imagePoint = transform.point(drawingPoint);
    return { imagePoint.x, imagePoint.y };
}

// Draws the primitives that reach one band of the image's rows, each as an antialiased stroke
// with round ends; angles reach the rasterizer within its range (DxfArcSweep). A plan holds
// hundreds of thousands of short walls: each is blended straight into the image by its pixels'
// distance from it, rather than outlined as a path first, as QPainter strokes round caps.
class BandPainter
{
public:
    BandPainter(
        QImage &image, const QRect &band, const DxfLayout &layout, const DxfDrawing &drawing)
        : m_raster(image, band)
        , m_top(band.top())
        , m_bottom(band.bottom() + 1)
        , m_transform(layout.transform)
        , m_width(layout.strokeWidth)
        , m_reach(layout.strokeWidth / 2 + 1)
        , m_coat{ &inkColor, layout.strokeWidth }
        , m_drawing(drawing)
    {
    }

    void operator()(const DxfSegment &segment)
    {
        const QPointF start = toImage(m_transform, segment.start);
        const QPointF end = toImage(m_transform, segment.end);
        if (reaches(std::min(start.y(), end.y()), std::max(start.y(), end.y()))) {
            m_raster.strokeSegment(start, end, std::span(&m_coat, 1), false);
        }
    }

    void operator()(const DxfCircle &circle)
    {
        const double radius = circle.radius * m_transform.scale;
        const QPointF center = toImage(m_transform, circle.center);
        if (reaches(center.y() - radius, center.y() + radius)) {
            m_raster.strokeCircle(center, radius, m_width, inkColor);
        }
    }

    void operator()(const DxfArc &arc)
    {
        const double radius = arc.radius * m_transform.scale;
        const QPointF center = toImage(m_transform, arc.center);
        if (!reaches(center.y() - radius, center.y() + radius)) {
            return;
        }
        const DxfArcSweep sweep = DxfArcSweep::of(arc);
        if (sweep.wholeCircle) {
            m_raster.strokeCircle(center, radius, m_width, inkColor);
            return;
        }
        m_raster.strokeArc(
            center, radius, sweep.startDegrees, sweep.sweepDegrees, m_width, inkColor);
    }

    void operator()(const DxfPolyline &polyline) { m_drawing.forEachSegment(polyline, *this); }

private:
    // Whether a stroke between these image heights may touch the band's rows (a NaN may: the
    // rasterizer refuses it itself).
    bool reaches(double top, double bottom) const
    {
        return !(bottom + m_reach < m_top) && !(top - m_reach > m_bottom);
    }

    CoverageRaster m_raster;
    double m_top;
    double m_bottom;
    const DxfTransform &m_transform;
    double m_width;
    double m_reach;
    CoverageRaster::SegmentCoat m_coat;
    const DxfDrawing &m_drawing;
};

// The image is drawn in bands of rows, shared out among the processor's threads: each band
// takes every primitive that reaches it in file order, so the picture is the same however the
// bands are shared. A dense plan draws in a fraction of the time on several cores.
constexpr int bandCount = 8;

void drawInBands(QImage &image, const DxfLayout &layout, const DxfDrawing &drawing)
{
    std::atomic<int> nextBand = 0;
    std::atomic<bool> failed = false;
    // No exception leaves a thread: a band that could not be drawn fails the whole picture.
    const auto drawSomeBands = [&]() noexcept {
        try {
            for (int band = nextBand++; band < bandCount; band = nextBand++) {
                const int top = image.height() * band / bandCount;
                const int bottom = image.height() * (band + 1) / bandCount;
                BandPainter paint(
                    image, QRect(0, top, image.width(), bottom - top), layout, drawing);
                for (const DxfPrimitive &primitive : drawing.primitives()) {
                    std::visit(paint, primitive);
                }
            }
        } catch (...) {
            failed = true;
        }
    };
    {
        std::vector<std::jthread> helpers; // joined when they go
        const int threads = std::clamp(QThread::idealThreadCount(), 1, bandCount);
        for (int i = 1; i < threads; ++i) {
            try {
                helpers.emplace_back(drawSomeBands);
            } catch (const std::system_error &) {
                break; // the bands left are drawn here
            }
        }
        drawSomeBands();
    }
    if (failed) {
        throw std::bad_alloc();
    }
}

} // namespace

DxfDrawing parseDxfDrawing(const QByteArray &text)
{
    std::optional<DxfDrawing> drawing =
        DxfDrawing::parse(std::string_view(text.constData(), size_t(text.size())));
    if (!drawing) {
        throw FloorPlanImportException(FloorPlanImportFailure::unsupportedDxf,
            QStringLiteral("DXF ne vsebuje podprtih 2D elementov."));
    }
    return std::move(*drawing);
}

QImage paintDxfDrawing(const DxfDrawing &drawing)
{
    const std::optional<DxfLayout> layout = DxfLayout::forBounds(drawing.bounds());
    if (!layout) {
        throw FloorPlanImportException(FloorPlanImportFailure::unsupportedDxf,
            QStringLiteral("DXF nima veljavnih meja tlorisa."));
    }
    // Ground and ink are opaque, so the image has no alpha channel, nor has its PNG.
    QImage image(layout->width, layout->height, QImage::Format_RGB32);
    image.fill(groundColor);
    drawInBands(image, *layout, drawing);
    return image;
}

PngImage renderDxfDrawing(const DxfDrawing &drawing)
{
    const QImage image = paintDxfDrawing(drawing);
    QByteArray png = encodePng(image);
    if (png.isEmpty()) {
        throw FloorPlanImportException(FloorPlanImportFailure::unreadableFile,
            QStringLiteral("DXF predogleda ni bilo mogoče pripraviti."));
    }
    return { std::move(png), image.width(), image.height() };
}

} // namespace korvane
