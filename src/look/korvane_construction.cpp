#include "look/korvane_construction.h"

#include "look/colors.h"
#include "look/cubic_curve.h"
#include "look/path_measure.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace korvane {

namespace {

constexpr qreal s_nodeStart = 0.16;
constexpr qreal s_nodeStep = 0.055;
constexpr qreal s_nodeGrowth = 0.07;

const QPointF s_constructionNodes[] = { { 0.238, 0.771 }, { 0.238, 0.229 }, { 0.553, 0.229 },
    { 0.779, 0.5 }, { 0.553, 0.771 } };

// The world transform under which `painter`'s device sees only its own scale `ratio`, so that
// a picture with that pixel ratio drawn at a whole device pixel lands on whole pixels.
QTransform wholePixelTransform(const QPainter &painter, qreal ratio)
{
    return QTransform::fromScale(ratio, ratio) * painter.deviceTransform().inverted()
        * painter.worldTransform();
}

// Strokes `path` with `pen` whose brush is `gradient`. Qt fills an anti-aliased gradient stroke
// span by span, each short span fetching its own stretch of the gradient (some milliseconds for
// the outline); here the stroke's coverage is drawn in a solid colour on a scratch picture of
// whole device pixels, the gradient is laid over it keeping that coverage, and the picture is
// put down: the same pixels up to rounding, in a tenth of the time. Under a rotation or an
// uneven scale the stroke is drawn as it is.
void strokeWithGradient(
    QPainter &painter, const QPainterPath &path, QPen pen, const QLinearGradient &gradient)
{
    const QTransform device = painter.deviceTransform();
    const qreal ratio = device.m11();
    if (device.type() > QTransform::TxScale || ratio <= 0 || device.m22() != ratio
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        pen.setBrush(gradient);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        return;
    }
    const qreal reach = pen.widthF() / 2 + 2;
    const QRect pixels =
        device.mapRect(path.controlPointRect().adjusted(-reach, -reach, reach, reach))
            .toAlignedRect();
    if (pixels.isEmpty()) {
        return;
    }
    QImage scratch(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    {
        QPainter p(&scratch);
        p.setRenderHint(QPainter::Antialiasing);
        const QTransform toScratch =
            device * QTransform::fromTranslate(-pixels.left(), -pixels.top());
        p.setTransform(toScratch);
        pen.setColor(Qt::black);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(toScratch.inverted().mapRect(QRectF(scratch.rect())), gradient);
    }
    scratch.setDevicePixelRatio(ratio);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // A world transform under which the device sees only its own scale: whole device pixels.
    painter.setWorldTransform(wholePixelTransform(painter, ratio));
    painter.drawImage(QPointF(pixels.topLeft()) / ratio, scratch);
    painter.restore();
}

// The guide lines and the measuring line with its ticks at side `s`, at strength `a`.
void paintGuides(QPainter &painter, qreal s, qreal a)
{
    auto p = [s](qreal x, qreal y) { return QPointF(x * s, y * s); };
    QColor guide = rgb(0xE1D7CB);
    guide.setAlphaF(float(a));
    painter.setPen(QPen(guide, 1));
    for (qreal x : { 0.238, 0.779 }) {
        painter.drawLine(p(x, 0.1), p(x, 0.9));
    }
    for (qreal y : { 0.229, 0.771 }) {
        painter.drawLine(p(0.1, y), p(0.9, y));
    }

    QColor accent = rgb(0x5D5FEF);
    accent.setAlphaF(float(a));
    painter.setPen(QPen(accent, 1.4));
    painter.drawLine(p(0.238, 0.85), p(0.238 + 0.541 * a, 0.85));
    for (qreal x : { 0.238, 0.779 }) {
        painter.drawLine(p(x, 0.83), p(x, 0.87));
    }
}

// Puts down the guides at full strength from a picture of whole device pixels, drawn once for
// the side and the place within a device pixel: while the outline is traced they are the same
// frame after frame, and Qt fills each anti-aliased line span by span. False when the painter
// cannot take a picture as it is (a rotation, an uneven scale, an opacity or another blend).
bool putDownGuides(QPainter &painter, qreal s)
{
    const QTransform device = painter.deviceTransform();
    const qreal ratio = device.m11();
    if (device.type() > QTransform::TxScale || ratio <= 0 || device.m22() != ratio
        || painter.opacity() != 1
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        return false;
    }
    const QRectF lines(QPointF(0.1 * s - 2, 0.1 * s - 2), QPointF(0.9 * s + 2, 0.9 * s + 2));
    const QRect pixels = device.mapRect(lines).toAlignedRect();
    if (pixels.isEmpty()) {
        return true;
    }
    const QTransform toPicture = device * QTransform::fromTranslate(-pixels.left(), -pixels.top());
    struct Picture
    {
        qreal side = -1;
        QTransform toPicture;
        QImage image;
    };
    thread_local Picture kept;
    if (kept.side != s || kept.toPicture != toPicture || kept.image.size() != pixels.size()) {
        QImage image(pixels.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Thin lines blend by the same rule as on a clipped device (a widget's always is).
        p.setClipRect(image.rect());
        p.setTransform(toPicture);
        paintGuides(p, s, 1);
        p.end();
        image.setDevicePixelRatio(ratio);
        kept = { s, toPicture, image };
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setWorldTransform(wholePixelTransform(painter, ratio));
    painter.drawImage(QPointF(pixels.topLeft()) / ratio, kept.image);
    painter.restore();
    return true;
}

} // namespace

qreal launchPhase(qreal t, qreal start, qreal end)
{
    return curves::easeInOutCubic.transform(qBound(0.0, (t - start) / (end - start), 1.0));
}

void paintKorvaneConstruction(QPainter &painter, const QSizeF &area, qreal progress)
{
    const qreal s = qMin(area.width(), area.height());
    if (s <= 0) {
        return;
    }
    const qreal a = launchPhase(progress, 0.02, 0.2);
    const qreal b = launchPhase(progress, 0.16, 0.5);
    auto p = [s](qreal x, qreal y) { return QPointF(x * s, y * s); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // From the end of their fade-in the guides no longer change.
    if (!(progress >= 0.2 && putDownGuides(painter, s))) {
        paintGuides(painter, s, a);
    }

    QPainterPath outline(p(0.238, 0.771));
    outline.lineTo(p(0.238, 0.229));
    outline.lineTo(p(0.553, 0.229));
    outline.cubicTo(p(0.855, 0.229), p(0.855, 0.771), p(0.553, 0.771));
    outline.closeSubpath();
    if (b > 0) {
        const PathMeasure measure(outline);
        const QPainterPath traced = measure.extractContour(0, 0, measure.contourLength(0) * b);
        QLinearGradient gradient(QPointF(0, 0), QPointF(s, 0));
        gradient.setStops({ { 0, rgb(0xD6AA63) }, { 0.5, rgb(0xC87355) }, { 1, rgb(0x5D5FEF) } });
        strokeWithGradient(painter, traced,
            QPen(Qt::black, 0.014 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin), gradient);
    }

    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 5; ++i) {
        const qreal k = curves::easeInOutCubic.transform(
            qBound(0.0, (progress - (s_nodeStart + s_nodeStep * i)) / s_nodeGrowth, 1.0));
        if (k <= 0) {
            continue;
        }
        painter.setBrush(i == 3 ? rgb(0x5D5FEF) : rgb(0xD6AA63));
        const qreal r = 0.024 * s * k;
        painter.drawEllipse(p(s_constructionNodes[i].x(), s_constructionNodes[i].y()), r, r);
    }
    painter.restore();
}

} // namespace korvane
