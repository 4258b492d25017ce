#include "seasonal/winter_scene_stills.h"

#include "seasonal/seasonal_paint.h"
#include "seasonal/winter_scene_painter_p.h"

#include <QPainter>
#include <QRegion>

#include <cmath>
#include <optional>

namespace korvane {

namespace {

// Where a changing item before `stretch` lies: the still parts of that stretch lie over it
// there. The plumes come last, with no still part after them, so only bulbs count.
QRegion coveredBefore(QSizeF size, int stretch)
{
    QRegion covered;
    for (int item = 0; item < std::min(stretch, winterScenePlumeItem); ++item) {
        covered += winterSceneBulbArea(size, item).toAlignedRect();
    }
    return covered;
}

WinterSceneSelection stillStretch(int stretch)
{
    WinterSceneSelection selection;
    selection.stretch = stretch;
    selection.changing = false;
    return selection;
}

// The bounds of the pixels of `image` within `within` that are not transparent.
QRect drawnWithin(const QImage &image, const QRect &within)
{
    QRect drawn;
    const QRect area = within & image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            if (line[x] != 0) {
                drawn |= QRect(x, y, 1, 1);
            }
        }
    }
    return drawn;
}

} // namespace

void WinterSceneStills::paintBase(
    QPainter &painter, QSizeF size, const WinterSceneFrame &frame, const QRect &area)
{
    paintWinterScene(painter, size, frame, QRectF(area), WinterSceneLayers::skyAndGround);
    for (int stretch = 0; stretch <= winterScenePlumeItem; ++stretch) {
        const QRegion open = QRegion(area) - coveredBefore(size, stretch);
        if (open.isEmpty()) {
            continue;
        }
        painter.save();
        painter.setClipRegion(open, Qt::IntersectClip);
        paintWinterScene(painter, size, frame, QRectF(open.boundingRect()),
            WinterSceneLayers::aboveGround, stillStretch(stretch));
        painter.restore();
    }
}

void WinterSceneStills::keep(const Look &look, const WinterSceneFrame &frame)
{
    ++m_drawings;
    m_look = look;
    m_stretches.assign(size_t(winterSceneItemCount + 1), {});
    const int scale = int(look.scale);
    const QSize pixels(
        int(std::ceil(look.size.width())) * scale, int(std::ceil(look.size.height())) * scale);
    QImage canvas(pixels, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(scale);
    for (int stretch = 1; stretch <= winterScenePlumeItem; ++stretch) {
        const QRegion covered = coveredBefore(look.size, stretch);
        canvas.fill(Qt::transparent);
        {
            QPainter painter(&canvas);
            painter.setClipRegion(covered);
            paintWinterScene(painter, look.size, frame, QRectF(covered.boundingRect()),
                WinterSceneLayers::aboveGround, stillStretch(stretch));
        }
        const QRect drawn = drawnWithin(canvas,
            QRect(covered.boundingRect().topLeft() * scale, covered.boundingRect().size() * scale));
        if (drawn.isEmpty()) {
            continue;
        }
        // Whole units of the area, so that the picture lies on its device pixels.
        const QRect units(QPoint(drawn.left() / scale, drawn.top() / scale),
            QPoint(drawn.right() / scale, drawn.bottom() / scale));
        Stretch &kept = m_stretches[size_t(stretch)];
        kept.picture = canvas.copy(QRect(units.topLeft() * scale, units.size() * scale));
        kept.picture.setDevicePixelRatio(scale);
        kept.at = units.topLeft();
    }
}

void WinterSceneStills::paintChanges(
    QPainter &painter, QSizeF size, const WinterSceneFrame &frame, const QRect &part)
{
    const QTransform device = painter.deviceTransform();
    const double deviceScale = device.m11();
    // The kept pictures lie on whole device pixels: on another scale each stretch is painted
    // in place where it lies over a changing item.
    const bool kept = device.type() <= QTransform::TxScale && deviceScale >= 1
        && deviceScale == device.m22() && deviceScale == std::floor(deviceScale);
    const Look look{ size, deviceScale, frame.dark, frame.moment };
    if (kept && (!(look == m_look) || m_stretches.empty())) {
        keep(look, frame);
    }
    // The kept pictures are blended straight into the pixels where they can be, found on the
    // scene's painter as the first stretch begins.
    const QTransform onDevice = painter.deviceTransform();
    std::optional<WinterSceneDiscTarget> target;
    WinterSceneSelection selection;
    selection.stretch = -2;
    selection.stretchBegins = [&](QPainter &inner, const QTransform &outer, int stretch) {
        if (stretch > winterScenePlumeItem) {
            return;
        }
        if (!kept) {
            inner.save();
            inner.setWorldTransform(outer);
            inner.setClipRegion(coveredBefore(size, stretch) & part, Qt::IntersectClip);
            paintWinterScene(inner, size, frame, QRectF(part), WinterSceneLayers::aboveGround,
                stillStretch(stretch));
            inner.restore();
            return;
        }
        const Stretch &still = m_stretches[size_t(stretch)];
        if (still.picture.isNull()
            || !QRect(still.at, still.picture.deviceIndependentSize().toSize()).intersects(part)) {
            return;
        }
        if (!target) {
            // Its clip read in the scene's units, not a fir's.
            inner.save();
            inner.setWorldTransform(outer);
            target = WinterSceneDiscTarget::of(inner);
            inner.restore();
        }
        if (target->put(onDevice, QPointF(still.at), still.picture)) {
            return;
        }
        inner.save();
        inner.setWorldTransform(outer);
        drawImageInBands(inner, QPointF(still.at), still.picture);
        inner.restore();
    };
    paintWinterScene(painter, size, frame, QRectF(part), WinterSceneLayers::aboveGround, selection);
}

} // namespace korvane
