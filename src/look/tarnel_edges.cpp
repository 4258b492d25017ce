/*
 * Paints the soft inner edge of a rounded surface. The two public functions only choose stroke
 * width, blur and gradient stops; paintEdge does the work. It makes a white blurred stroke in an
 * image at device resolution, tints it, and draws it clipped to the surface. The white stroke
 * comes from a cached square stretched to size, or is stroked and blurred directly when the
 * surface is too small for that. The cache is one static without a lock, so these functions have
 * to be called from a single thread.
 */
#include "look/tarnel_edges.h"

#include "look/box_shadow/box_shadow.h"
#include "look/colors.h"
#include "look/tarnel_decoration.h"

#include <QCache>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace korvane {

namespace {

// Widths and sigma are in logical units; the device pixel ratio is applied where they are used.
// The accent values matter only for a highlighted surface.
struct EdgeStroke
{
    qreal width;
    qreal sigma;
    QGradientStops stops;
    qreal accentWidth;
    qreal accentOpacity;
};

// The radius shrinks with the inset so that the corner arcs keep their centres. A radius of 1 with
// an inset of 1.4 gives 0, a square corner.
QPainterPath roundedInset(const QSizeF &size, qreal inset, qreal radius)
{
    QPainterPath path;
    const qreal r = qMax(0.0, radius - inset);
    path.addRoundedRect(QRectF(QPointF(0, 0), size).adjusted(inset, inset, -inset, -inset), r, r);
    return path;
}

// The blurred stroke of a rounded rectangle, for a square of side 2c + 1 whose corners are the
// corners of any larger rectangle with the same radius: straight middle rows and columns can
// be repeated to fit any size. White; the gradient colours it later.
struct EdgePiece
{
    QImage image;
    int corner = 0;
};

// The reference points into the cache and holds only until a later insert evicts the piece, so use
// it before asking for another.
const EdgePiece &edgePiece(qreal radius, qreal width, qreal sigma, qreal dpr)
{
    static QCache<QString, EdgePiece> s_pieces(64);
    const QString key = QStringLiteral("%1/%2/%3/%4").arg(radius).arg(width).arg(sigma).arg(dpr);
    if (EdgePiece *cached = s_pieces.object(key)) {
        return *cached;
    }
    auto *piece = new EdgePiece;
    // The corner must hold the arc, the stroke and three sigmas of blur, or the repeated middle
    // would not be uniform. For radius 16, width 2.2 and sigma 1.1 that is 21.5, rounded up to 22,
    // plus 2: a corner of 24 and a side of 49.
    piece->corner = int(std::ceil(qMax(radius, 1.4) + width + 3 * sigma)) + 2;
    const int side = 2 * piece->corner + 1;
    QImage mask(int(std::ceil(side * dpr)), int(std::ceil(side * dpr)),
        QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.setPen(QPen(Qt::white, width));
        p.setBrush(Qt::NoBrush);
        p.drawPath(roundedInset(QSizeF(side, side), 1.4, radius));
    }
    gaussianBlur(mask, sigma * dpr);
    piece->image = mask;
    // The cache takes ownership. Each piece has the default cost of 1, so the limit of 64 is a
    // number of pieces.
    s_pieces.insert(key, piece);
    return *piece;
}

// Lays the piece out over `size`: corners as they are, middle rows and columns repeated.
void drawStretched(QPainter &p, const EdgePiece &piece, const QSizeF &size, qreal dpr)
{
    const qreal c = piece.corner;
    const qreal w = size.width(), h = size.height();
    const QImage &image = piece.image;
    // Source rectangles count image pixels, hence the scaling; target rectangles stay in logical
    // units.
    auto src = [dpr](qreal x, qreal y, qreal sw, qreal sh) {
        return QRectF(x * dpr, y * dpr, sw * dpr, sh * dpr);
    };
    const qreal midW = w - 2 * c, midH = h - 2 * c;
    p.drawImage(QRectF(0, 0, c, c), image, src(0, 0, c, c));
    // Column `c` is the single middle one, so the right-hand corners start at c + 1.
    p.drawImage(QRectF(w - c, 0, c, c), image, src(c + 1, 0, c, c));
    p.drawImage(QRectF(0, h - c, c, c), image, src(0, c + 1, c, c));
    p.drawImage(QRectF(w - c, h - c, c, c), image, src(c + 1, c + 1, c, c));
    // A strip one unit thick is stretched along each side. The centre is left out because the
    // stroke does not reach it.
    p.drawImage(QRectF(c, 0, midW, c), image, src(c, 0, 1, c));
    p.drawImage(QRectF(c, h - c, midW, c), image, src(c, c + 1, 1, c));
    p.drawImage(QRectF(0, c, c, midH), image, src(0, c, c, 1));
    p.drawImage(QRectF(w - c, c, c, midH), image, src(c + 1, c, c, 1));
}

void paintEdge(
    QPainter &painter, const QSizeF &size, qreal radius, bool highlighted, const EdgeStroke &edge)
{
    if (size.width() <= 0 || size.height() <= 0) {
        return;
    }
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The blurred stroke is drawn into its own image first: QPainter has no mask blur.
    QImage layer(qMax(1, int(std::ceil(size.width() * dpr))),
        qMax(1, int(std::ceil(size.height() * dpr))), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        const EdgePiece &piece = edgePiece(radius, edge.width, edge.sigma, dpr);
        // Strictly greater, so that the stretched middle has a positive size: with a corner of 24
        // both sides must exceed 48.
        if (size.width() > 2 * piece.corner && size.height() > 2 * piece.corner) {
            drawStretched(p, piece, size, dpr);
        } else {
            // Too small to stretch a piece: stroke and blur the whole rectangle.
            p.setPen(QPen(Qt::white, edge.width));
            p.drawPath(roundedInset(size, 1.4, radius));
            // The painter must let go of the image before its pixels are blurred. Beginning again
            // resets its state, so the scale is set a second time.
            p.end();
            gaussianBlur(layer, edge.sigma * dpr);
            p.begin(&layer);
            p.scale(dpr, dpr);
        }
        // Colour the white stroke with the diagonal gradient of the whole rectangle.
        QLinearGradient gradient(QPointF(0, 0), QPointF(size.width(), size.height()));
        gradient.setStops(edge.stops);
        // Keeps the stroke's alpha as a mask and takes the colour from the gradient, whose own
        // opacity multiplies in.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(QPointF(0, 0), size), gradient);
    }
    layer.setDevicePixelRatio(dpr);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    // Cuts off the blur that spills past the rounded edge while respecting a clip the caller has
    // already set.
    painter.setClipPath(clip, Qt::IntersectClip);
    painter.drawImage(QRectF(QPointF(0, 0), size), layer);
    if (highlighted) {
        painter.setPen(QPen(withOpacity(rgb(0x5D5FEF), edge.accentOpacity), edge.accentWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(roundedInset(size, edge.accentWidth, radius));
    }
    painter.restore();
}

} // namespace

void paintReliefEdge(
    QPainter &painter, const QSizeF &size, qreal radius, qreal depth, bool highlighted)
{
    // Depth changes the stroke's width alone, from 0.77 at the lower bound to 1.96 at the upper;
    // the blur stays at 0.35.
    const qreal k =
        qBound(ViewerTarnelNeumorphism::minDepth, depth, ViewerTarnelNeumorphism::maxDepth);
    const QColor light = rgb(0xFFFDF8);
    const QColor shade = rgb(0x66656A);
    paintEdge(painter, size, radius, highlighted,
        { 1.4 * k, 0.35,
            { { 0, withOpacity(light, 0.6) }, { 0.38, withOpacity(light, 0.14) },
                { 0.64, withOpacity(shade, 0.035) }, { 1, withOpacity(shade, 0.12) } },
            1.1, 0.32 });
}

void paintInsetEdge(QPainter &painter, const QSizeF &size, qreal radius, bool highlighted)
{
    const QColor light = rgb(0xFFFDF8);
    const QColor shade = rgb(0x66656A);
    paintEdge(painter, size, radius, highlighted,
        { 2.2, 1.1,
            { { 0, withOpacity(shade, 0.16) }, { 0.34, withOpacity(shade, 0.035) },
                { 0.64, withOpacity(light, 0.06) }, { 1, withOpacity(light, 0.6) } },
            1.2, 0.34 });
}

} // namespace korvane
