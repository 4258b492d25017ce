#include "canvas/qpainter_sketch_canvas.h"

#include "raster/coverage_raster.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <QVarLengthArray>

#include <array>
#include <cmath>
#include <unordered_map>

namespace korvane {

namespace {

// Device pixels around a shape's bounds for antialiasing and rounding.
constexpr int kScratchMargin = 2;
// Larger shapes are drawn directly: their pixels outweigh the handing over to threads, and
// the scratch image would only add memory and a second pass over them.
constexpr qint64 kMaxScratchPixels = 1024 * 1024;

void usePen(QPainter &painter, const StrokeStyle &stroke, const QColor &color)
{
    painter.setPen(QPen(color, stroke.width, Qt::SolidLine, stroke.cap, stroke.join));
    painter.setBrush(Qt::NoBrush);
}

void useBrush(QPainter &painter, const QColor &color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
}

// How far a stroke of `stroke` reaches beyond the geometry it follows.
double strokeReach(const StrokeStyle &stroke)
{
    const double width = std::max(stroke.width, 1.0);
    return stroke.join == Qt::MiterJoin || stroke.join == Qt::SvgMiterJoin ? 3 * width : width;
}

bool nearlyEqual(double a, double b)
{
    return std::abs(a - b) <= 1e-9 * std::max({ 1.0, std::abs(a), std::abs(b) });
}

// Rotation, uniform scale, mirroring and translation: circles stay circles.
bool isSimilarity(const QTransform &t)
{
    if (t.type() == QTransform::TxProject || !(std::abs(t.determinant()) > 0)) {
        return false;
    }
    return (nearlyEqual(t.m11(), t.m22()) && nearlyEqual(t.m12(), -t.m21()))
        || (nearlyEqual(t.m11(), -t.m22()) && nearlyEqual(t.m12(), t.m21()));
}

// Rectangles stay rectangles with sides along the axes (no turn or a quarter turn).
bool keepsRectanglesUpright(const QTransform &t)
{
    return (t.m12() == 0 && t.m21() == 0) || (t.m11() == 0 && t.m22() == 0);
}

// The pixels a rectangle clip leaves, edges rounded to whole pixels as QPainter does.
QRect deviceClipOf(const QRectF &deviceRect)
{
    const int left = int(std::lround(deviceRect.left()));
    const int top = int(std::lround(deviceRect.top()));
    const int right = int(std::lround(deviceRect.right()));
    const int bottom = int(std::lround(deviceRect.bottom()));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// The corners of a path that is one convex polygon of straight edges, or none.
using PolygonCorners = QVarLengthArray<QPointF, 16>;

PolygonCorners convexPolygonCorners(const QPainterPath &path)
{
    const int count = path.elementCount();
    if (count < 3 || count > 16 || !path.elementAt(0).isMoveTo()) {
        return {};
    }
    PolygonCorners corners;
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        if (i > 0 && !element.isLineTo()) {
            return {};
        }
        corners.emplace_back(element.x, element.y);
    }
    if (corners.size() > 3 && corners.back() == corners.front()) {
        corners.pop_back();
    }
    double turn = 0;
    const qsizetype size = corners.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QPointF a = corners[(i + 1) % size] - corners[i];
        const QPointF b = corners[(i + 2) % size] - corners[(i + 1) % size];
        const double cross = a.x() * b.y() - a.y() * b.x();
        if ((turn > 0 && cross < 0) || (turn < 0 && cross > 0)) {
            return {};
        }
        if (cross != 0) {
            turn = cross;
        }
    }
    return corners;
}

// The segments of a path of straight lines that `stroke` outlines as the union of its
// segments' stroked outlines: any such path with round caps and joins, and with square caps
// a path whose every subpath is one segment (square caps never meet a join). False for
// curves, segments of no length (QPainter's dots) and lone points.
bool strokedAsSegments(const QPainterPath &path, const StrokeStyle &stroke,
    QVarLengthArray<CoverageRaster::Segment, 32> &segments)
{
    const bool round = stroke.cap == Qt::RoundCap && stroke.join == Qt::RoundJoin;
    if (!round && stroke.cap != Qt::SquareCap && stroke.cap != Qt::RoundCap) {
        return false;
    }
    int inSubpath = 0;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        if (element.isMoveTo()) {
            if (i > 0 && inSubpath == 0) {
                return false;
            }
            inSubpath = 0;
            continue;
        }
        if (!element.isLineTo() || i == 0 || (!round && inSubpath == 1)) {
            return false;
        }
        const QPainterPath::Element from = path.elementAt(i - 1);
        const QPointF a(from.x, from.y);
        const QPointF b(element.x, element.y);
        if (a == b) {
            return false;
        }
        segments.push_back({ a, b });
        ++inSubpath;
    }
    return inSubpath > 0;
}

// Prepared glyphs of label lines, remembered per thread: laying text out again each frame
// costs more than drawing it. All are dropped when there are this many.
constexpr size_t kMaxRememberedTexts = 4096;

struct StaticTextKey
{
    QString text;
    QFont font;

    bool operator==(const StaticTextKey &) const = default;
};

struct StaticTextKeyHash
{
    size_t operator()(const StaticTextKey &key) const { return qHashMulti(0, key.text, key.font); }
};

const QStaticText &staticTextFor(const QString &text, const QFont &font)
{
    thread_local std::unordered_map<StaticTextKey, QStaticText, StaticTextKeyHash> remembered;
    StaticTextKey key{ text, font };
    const auto found = remembered.find(key);
    if (found != remembered.end()) {
        return found->second;
    }
    if (remembered.size() >= kMaxRememberedTexts) {
        remembered.clear();
    }
    QStaticText prepared(text);
    prepared.setTextFormat(Qt::PlainText);
    prepared.setPerformanceHint(QStaticText::AggressiveCaching);
    return remembered.emplace(std::move(key), std::move(prepared)).first->second;
}

} // namespace

QPainterSketchCanvas::QPainterSketchCanvas(QPainter *painter)
    : m_painter(painter)
{
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    QPaintDevice *device = m_painter->device();
    const QPaintEngine *engine = m_painter->paintEngine();
    // A clip set before this canvas may be any shape; such targets are left to QPainter.
    if (device && device->devType() == QInternal::Image && engine
        && engine->type() == QPaintEngine::Raster && !m_painter->hasClipping()) {
        m_target = static_cast<QImage *>(device);
        if (CoverageRaster::supports(*m_target)) {
            m_clip.deviceClip = m_target->rect();
            m_raster = std::make_unique<CoverageRaster>(*m_target, m_clip.deviceClip);
        }
    }
}

QPainterSketchCanvas::~QPainterSketchCanvas() = default;

void QPainterSketchCanvas::save()
{
    m_painter->save();
    m_savedClips.push_back(m_clip);
}

void QPainterSketchCanvas::restore()
{
    m_painter->restore();
    if (!m_savedClips.empty()) {
        m_clip = m_savedClips.back();
        m_savedClips.pop_back();
    }
}

void QPainterSketchCanvas::clipRect(const QRectF &rect)
{
    m_painter->setClipRect(rect, Qt::IntersectClip);
    const QTransform device = m_painter->deviceTransform();
    if (keepsRectanglesUpright(device) && device.type() != QTransform::TxProject) {
        m_clip.deviceClip &= deviceClipOf(device.mapRect(rect.normalized()));
    } else {
        m_clip.rectangular = false;
    }
}

CoverageRaster *QPainterSketchCanvas::directRaster()
{
    if (!m_raster || !m_clip.rectangular || !m_target->isDetached()
        || m_painter->compositionMode() != QPainter::CompositionMode_SourceOver
        || m_painter->opacity() != 1.0) {
        return nullptr;
    }
    // The device transform is worked out again only when the world transform changed (the
    // painter keeps its window and viewport while this canvas draws on it).
    const QTransform &world = m_painter->worldTransform();
    if (!m_deviceKnown || world != m_world) {
        m_world = world;
        m_device = m_painter->deviceTransform();
        m_deviceKnown = true;
        m_deviceSimilar = isSimilarity(m_device);
        m_deviceScale = std::sqrt(std::abs(m_device.determinant()));
    }
    if (!m_deviceSimilar) {
        return nullptr;
    }
    m_raster->setClip(m_clip.deviceClip);
    return m_raster.get();
}

QPointF QPainterSketchCanvas::toDevice(const QPointF &point) const
{
    return m_device.map(point);
}

bool QPainterSketchCanvas::blendsThroughScratch(const QColor &color) const
{
    if (color.alpha() == 255) {
        return false;
    }
    const QPaintEngine *engine = m_painter->paintEngine();
    return engine && engine->type() == QPaintEngine::Raster
        && m_painter->compositionMode() == QPainter::CompositionMode_SourceOver;
}

// Qt's raster engine hands every translucent fill of more than about a hundred spans (a
// stroke a few dozen pixels tall) to its worker threads and waits for them; on a busy
// machine that wait costs many times the pixels. Fills that replace pixels (the Source
// mode) stay on this thread, and so does a plain image blit. So a translucent shape is
// drawn into a cleared scratch image in the Source mode, with the same device transform
// moved by whole pixels (which rasterizes to the same coverage), and the scratch is then
// blended onto the target: the same arithmetic as blending the shape directly.
void QPainterSketchCanvas::paintShape(
    const QColor &color, const QRectF &bounds, const ShapeDrawer &draw, double strokeWidth)
{
    if (color.alpha() == 0) {
        return;
    }
    if (!blendsThroughScratch(color)) {
        draw(*m_painter, color);
        return;
    }
    const QTransform device = m_painter->deviceTransform();
    // Strokes thinner than a device pixel go through Qt's cosmetic stroker, which blends a
    // pixel at a time (never threaded) and may touch a pixel twice, which the Source mode
    // would not add up.
    if (strokeWidth >= 0 && strokeWidth * std::sqrt(std::abs(device.determinant())) < 1) {
        draw(*m_painter, color);
        return;
    }
    // What the device adds to the world transform: a redirection offset, a pixel ratio.
    const QTransform beyondWorld = m_painter->worldTransform().inverted() * device;
    if (beyondWorld.type() > QTransform::TxScale) {
        draw(*m_painter, color);
        return;
    }
    QRect area = device.mapRect(bounds).toAlignedRect().adjusted(
        -kScratchMargin, -kScratchMargin, kScratchMargin, kScratchMargin);
    if (m_painter->hasClipping()) {
        area &= device.mapRect(m_painter->clipBoundingRect())
                    .toAlignedRect()
                    .adjusted(-kScratchMargin, -kScratchMargin, kScratchMargin, kScratchMargin);
    }
    if (area.isEmpty()) {
        return;
    }
    if (qint64(area.width()) * area.height() > kMaxScratchPixels) {
        draw(*m_painter, color);
        return;
    }
    if (m_scratch.width() < area.width() || m_scratch.height() < area.height()) {
        m_scratch = QImage(std::max(area.width(), m_scratch.width()),
            std::max(area.height(), m_scratch.height()), QImage::Format_ARGB32_Premultiplied);
    }
    const QRect source(QPoint(0, 0), area.size());
    {
        QPainter scratch(&m_scratch);
        scratch.setCompositionMode(QPainter::CompositionMode_Source);
        scratch.fillRect(source, Qt::transparent);
        scratch.setRenderHints(m_painter->renderHints());
        scratch.setWorldTransform(device * QTransform::fromTranslate(-area.x(), -area.y()));
        draw(scratch, color);
    }

    const QTransform world = m_painter->worldTransform();
    const bool smooth = m_painter->testRenderHint(QPainter::SmoothPixmapTransform);
    m_painter->setWorldTransform(
        QTransform::fromTranslate(area.x(), area.y()) * beyondWorld.inverted());
    // A smooth image transform sends even a whole-pixel blit through the threaded fills.
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    m_painter->drawImage(QPointF(0, 0), m_scratch, source);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    m_painter->setWorldTransform(world);
}

void QPainterSketchCanvas::strokeLine(const QLineF &line, const StrokeStyle &stroke)
{
    strokeLinePasses(line, std::span(&stroke, 1));
}

void QPainterSketchCanvas::strokeLinePasses(
    const QLineF &line, std::span<const StrokeStyle> strokes)
{
    CoverageRaster *raster = directRaster();
    const auto drawable = [&](const StrokeStyle &stroke) {
        return raster && stroke.width > 0
            && (stroke.cap == Qt::RoundCap || stroke.cap == Qt::SquareCap);
    };
    size_t next = 0;
    while (next < strokes.size()) {
        const StrokeStyle &first = strokes[next];
        if (!drawable(first)) {
            const double reach = strokeReach(first);
            const QRectF bounds =
                QRectF(line.p1(), line.p2()).normalized().adjusted(-reach, -reach, reach, reach);
            paintShape(
                first.color, bounds,
                [&](QPainter &painter, const QColor &color) {
                    usePen(painter, first, color);
                    painter.drawLine(line);
                },
                first.width);
            ++next;
            continue;
        }
        // Passes with the same caps share one walk over the pixels.
        std::array<CoverageRaster::SegmentCoat, 4> coats;
        size_t count = 0;
        while (next < strokes.size() && count < coats.size() && drawable(strokes[next])
            && strokes[next].cap == first.cap) {
            coats[count++] = { &strokes[next].color, strokes[next].width * m_deviceScale };
            ++next;
        }
        raster->strokeSegment(toDevice(line.p1()), toDevice(line.p2()),
            std::span(coats.data(), count), first.cap == Qt::SquareCap);
    }
}

void QPainterSketchCanvas::strokePath(const QPainterPath &path, const StrokeStyle &stroke)
{
    // Ticks, chevrons and outlines of straight lines are drawn as their segments together.
    if (CoverageRaster *raster = directRaster(); raster && stroke.width > 0) {
        QVarLengthArray<CoverageRaster::Segment, 32> segments;
        if (strokedAsSegments(path, stroke, segments)) {
            for (CoverageRaster::Segment &segment : segments) {
                segment = { toDevice(segment.a), toDevice(segment.b) };
            }
            const CoverageRaster::SegmentCoat coat{ &stroke.color, stroke.width * m_deviceScale };
            raster->strokeSegments(segments, std::span(&coat, 1), stroke.cap == Qt::SquareCap);
            return;
        }
    }
    const double reach = strokeReach(stroke);
    const QRectF bounds = path.controlPointRect().adjusted(-reach, -reach, reach, reach);
    paintShape(
        stroke.color, bounds,
        [&](QPainter &painter, const QColor &color) {
            usePen(painter, stroke, color);
            painter.drawPath(path);
        },
        stroke.width);
}

void QPainterSketchCanvas::fillPath(const QPainterPath &path, const QColor &color)
{
    if (CoverageRaster *raster = directRaster()) {
        PolygonCorners corners = convexPolygonCorners(path);
        if (!corners.empty()) {
            for (QPointF &corner : corners) {
                corner = toDevice(corner);
            }
            raster->fillConvexPolygon(corners, color);
            return;
        }
    }
    paintShape(color, path.controlPointRect(), [&](QPainter &painter, const QColor &fill) {
        useBrush(painter, fill);
        painter.drawPath(path);
    });
}

void QPainterSketchCanvas::strokeCircle(
    const QPointF &center, double radius, const StrokeStyle &stroke)
{
    if (CoverageRaster *raster = directRaster(); raster && stroke.width > 0) {
        raster->strokeCircle(
            toDevice(center), radius * m_deviceScale, stroke.width * m_deviceScale, stroke.color);
        return;
    }
    const double reach = radius + strokeReach(stroke);
    const QRectF bounds(center.x() - reach, center.y() - reach, 2 * reach, 2 * reach);
    paintShape(
        stroke.color, bounds,
        [&](QPainter &painter, const QColor &color) {
            usePen(painter, stroke, color);
            painter.drawEllipse(center, radius, radius);
        },
        stroke.width);
}

void QPainterSketchCanvas::fillCircle(const QPointF &center, double radius, const QColor &color)
{
    if (CoverageRaster *raster = directRaster()) {
        raster->fillCircle(toDevice(center), radius * m_deviceScale, color);
        return;
    }
    const QRectF bounds(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    paintShape(color, bounds, [&](QPainter &painter, const QColor &fill) {
        useBrush(painter, fill);
        painter.drawEllipse(center, radius, radius);
    });
}

void QPainterSketchCanvas::strokeRoundedRect(
    const QRectF &rect, double radius, const StrokeStyle &stroke)
{
    fillAndStrokeRoundedRect(rect, radius, Qt::transparent, stroke);
}

void QPainterSketchCanvas::fillRoundedRect(const QRectF &rect, double radius, const QColor &color)
{
    fillAndStrokeRoundedRect(rect, radius, color, StrokeStyle{ Qt::transparent });
}

void QPainterSketchCanvas::fillAndStrokeRoundedRect(
    const QRectF &rect, double radius, const QColor &fill, const StrokeStyle &border)
{
    CoverageRaster *raster = directRaster();
    // A border of no width is QPainter's one-pixel line.
    if (raster && keepsRectanglesUpright(m_device) && border.width > 0) {
        raster->drawRoundedRect(m_device.mapRect(rect.normalized()), radius * m_deviceScale, fill,
            border.color, border.width * m_deviceScale);
        return;
    }
    paintShape(fill, rect.normalized(), [&](QPainter &painter, const QColor &color) {
        useBrush(painter, color);
        painter.drawRoundedRect(rect, radius, radius);
    });
    const double reach = strokeReach(border);
    paintShape(
        border.color, rect.normalized().adjusted(-reach, -reach, reach, reach),
        [&](QPainter &painter, const QColor &color) {
            usePen(painter, border, color);
            painter.drawRoundedRect(rect, radius, radius);
        },
        border.width);
}

void QPainterSketchCanvas::drawText(
    const LaidOutText &text, const QPointF &topLeft, const QColor &color)
{
    // Glyphs are blitted from Qt's glyph cache on this thread, translucent or not; the lines
    // are laid out once and kept.
    // Setting a font makes the painter look its glyphs up again, even the same font.
    if (m_painter->font() != text.font) {
        m_painter->setFont(text.font);
    }
    if (m_painter->pen().color() != color || m_painter->pen().style() != Qt::SolidLine) {
        m_painter->setPen(color);
    }
    double top = topLeft.y();
    for (const QString &line : text.lines) {
        m_painter->drawStaticText(QPointF(topLeft.x(), top), staticTextFor(line, text.font));
        top += text.lineHeight;
    }
}

void QPainterSketchCanvas::drawImage(const QRectF &target, const QImage &image)
{
    m_painter->drawImage(target, image);
}

} // namespace korvane
