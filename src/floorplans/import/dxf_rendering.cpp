#include "floorplans/import/dxf_rendering.h"

#include "floorplans/floor_plan_import_exception.h"
#include "floorplans/import/png_encoding.h"

#include <QPainter>
#include <QPainterPath>

namespace korvane {

namespace {

const QColor groundColor = QColor::fromRgba(0xFFF8F5EF);
const QColor inkColor = QColor::fromRgba(0xFF17202B);

QPointF toImage(const DxfTransform &transform, const DxfPoint &drawingPoint)
{
    const DxfPoint imagePoint = transform.point(drawingPoint);
    return { imagePoint.x, imagePoint.y };
}

// Draws one primitive; angles reach the painter within its range (DxfArcSweep).
class PrimitivePainter
{
public:
    PrimitivePainter(QPainter &painter, const DxfTransform &transform, const DxfDrawing &drawing)
        : m_painter(painter)
        , m_transform(transform)
        , m_drawing(drawing)
    {
    }

    void operator()(const DxfSegment &segment) const
    {
        m_painter.drawLine(toImage(m_transform, segment.start), toImage(m_transform, segment.end));
    }

    void operator()(const DxfCircle &circle) const
    {
        const double radius = circle.radius * m_transform.scale;
        m_painter.drawEllipse(toImage(m_transform, circle.center), radius, radius);
    }

    void operator()(const DxfArc &arc) const
    {
        const double radius = arc.radius * m_transform.scale;
        const QPointF center = toImage(m_transform, arc.center);
        const DxfArcSweep sweep = DxfArcSweep::of(arc);
        if (sweep.wholeCircle) {
            m_painter.drawEllipse(center, radius, radius);
            return;
        }
        // A path takes its angles as reals; drawArc would round them to 1/16 degree.
        const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
        QPainterPath path;
        path.arcMoveTo(box, sweep.startDegrees);
        path.arcTo(box, sweep.startDegrees, sweep.sweepDegrees);
        m_painter.drawPath(path);
    }

    void operator()(const DxfPolyline &polyline) const
    {
        m_drawing.forEachSegment(polyline, *this);
    }

private:
    QPainter &m_painter;
    const DxfTransform &m_transform;
    const DxfDrawing &m_drawing;
};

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
    QImage image(layout->width, layout->height, QImage::Format_ARGB32_Premultiplied);
    image.fill(groundColor);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(inkColor, layout->strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const PrimitivePainter paint(painter, layout->transform, drawing);
    for (const DxfPrimitive &primitive : drawing.primitives()) {
        std::visit(paint, primitive);
    }
    painter.end();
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
