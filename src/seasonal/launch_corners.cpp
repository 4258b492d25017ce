/*
 * Draws the fir garlands of an area's four corners, either directly on a painter or from pictures
 * made beforehand. Outlines in design units become a list of marks for each corner, in painting
 * order, and cornerTransform scales and mirrors that list into place. Direct painting runs through
 * the marks at the given strength. LaunchCornersPicture instead rasterises the same marks into
 * layers and one flattened picture per garland, and redraws both when size or pixel ratio changes.
 * Both routes share paintMark, the transform and the order of the marks, so a change to one of
 * these reaches both.
 */
#include "seasonal/launch_decoration_parts.h"

#include "seasonal/seasonal_paint.h"
#include "seasonal/winter_palette.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace korvane {

namespace {

// A quadratic curve that carries needles at `needleCount` stations. `needleLength` is the length
// at the start of the curve, before the taper towards its end.
struct Bough
{
    QPointF start;
    QPointF control;
    QPointF end;
    int needleCount;
    double needleLength;
};

// One path for each colour of the foliage. A path is painted in a single operation, so needles
// that overlap within it do not add up their opacity.
struct SwagFoliage
{
    QPainterPath stems;
    QPainterPath darkNeedles;
    QPainterPath lightNeedles;
    QPainterPath highlights;
    QPainterPath snow;
};

// The colours that differ between corners: the bow, and the baubles far along the horizontal edge,
// nearer the corner, and down the vertical side.
struct CornerPalette
{
    QRgb bow;
    QRgb far;
    QRgb near;
    QRgb side;
};

// Indexed by corner number, 0 top left to 3 bottom right. The values hold no alpha; each mark
// brings its opacity separately.
constexpr CornerPalette palettes[] = { { 0xB93D23, 0xD99A42, 0x5D5FEF, 0xB86D58 },
    { 0x3C3EB8, 0xB93D23, 0xD99A42, 0x5D5FEF }, { 0xB57625, 0x5D5FEF, 0xB93D23, 0xD99A42 },
    { 0xB86D58, 0xD99A42, 0x5D5FEF, 0xB93D23 } };

// Design units with the page corner at the origin, x along the horizontal edge and y into the
// page. Some boughs start at negative coordinates so that they enter from outside the page. For
// the bottom set y counts upwards from the lower edge, as cornerTransform mirrors it.
const Bough topBoughs[] = { { { -7, 9 }, { 85, -3 }, { 177, 22 }, 13, 20 },
    { { 3, 8 }, { 58, 12 }, { 127, 61 }, 10, 22 }, { { 10, -8 }, { 11, 58 }, { 29, 124 }, 11, 19 },
    { { 2, 17 }, { 29, 57 }, { 75, 97 }, 9, 18 }, { { 38, 9 }, { 95, 4 }, { 153, 39 }, 8, 15 } };
const Bough bottomBoughs[] = { { { -6, 9 }, { 72, 2 }, { 168, 22 }, 13, 20 },
    { { 4, 10 }, { 55, 28 }, { 125, 65 }, 10, 22 }, { { 4, -4 }, { 14, 51 }, { 31, 112 }, 11, 20 },
    { { 1, 13 }, { 41, 48 }, { 74, 88 }, 9, 18 }, { { 48, 9 }, { 88, 13 }, { 148, 46 }, 8, 15 } };

QPointF lerp(QPointF a, QPointF b, double t)
{
    return a + (b - a) * t;
}

// A closed lens from `from` to `to`, `width` across at its widest.
void needle(QPainterPath &path, QPointF from, QPointF to, double width)
{
    // The control points lie a full `width` to either side of the axis, but a quadratic curve
    // bulges only half as far as its control point. A width of 3.5 thus gives 1.75 on each side.
    // With the control points at 0.38 of the length, the widest place is at 0.44, nearer the base.
    const QPointF v = to - from;
    const double length = std::hypot(v.x(), v.y());
    // Coinciding ends have no direction, and the division below would be by zero.
    if (length <= 0) {
        return;
    }
    const QPointF n = QPointF(-v.y(), v.x()) * (width / length);
    const QPointF m = from + 0.38 * v;
    path.moveTo(from);
    path.quadTo(m + n, to);
    path.quadTo(m - n, from);
    path.closeSubpath();
}

// Walks each bough station by station and adds needles on both sides. `snowSide` is the sign of y
// that points up on the screen: -1 for the top garlands, 1 for the bottom ones, whose design space
// is mirrored.
SwagFoliage buildFoliage(const Bough (&boughs)[5], double snowSide)
{
    SwagFoliage foliage;
    // Needles overlap heavily. The default odd-even rule would cut holes where two of them cross,
    // while the winding rule keeps these filled, because needle() runs every lens round in the
    // same direction.
    foliage.stems.setFillRule(Qt::WindingFill);
    foliage.darkNeedles.setFillRule(Qt::WindingFill);
    foliage.lightNeedles.setFillRule(Qt::WindingFill);
    foliage.highlights.setFillRule(Qt::WindingFill);
    foliage.snow.setFillRule(Qt::WindingFill);
    for (int i = 0; i < 5; ++i) {
        const Bough &b = boughs[i];
        foliage.stems.moveTo(b.start);
        foliage.stems.quadTo(b.control, b.end);
        for (int j = 0; j < b.needleCount; ++j) {
            // The offset of 0.6 keeps the stations off both ends of the curve: with 13 needles t
            // runs from 0.046 to 0.969.
            const double t = (j + 0.6) / b.needleCount;
            const QPointF a = lerp(b.start, b.control, t);
            const QPointF c = lerp(b.control, b.end, t);
            // De Casteljau's construction: q is the point of the curve at t, and c - a lies along
            // its tangent there, so no separate derivative is needed.
            const QPointF q = lerp(a, c, t);
            QPointF d = c - a;
            // The lower limit keeps the division finite when a and c coincide; d then stays zero.
            d /= std::max(1e-9, std::hypot(d.x(), d.y()));
            // Needles shorten towards the tip of the bough, and j % 3 adds 0, 1.2 or 2.4 so that
            // the edge looks uneven. On the first top bough (length 20, 13 needles) the first is
            // about 19.6 long and the last about 10.7.
            const double lambda = (1 - 0.48 * t) * b.needleLength + 1.2 * (j % 3);
            for (int sigma : { -1, 1 }) {
                const QPointF n = sigma * QPointF(-d.y(), d.x());
                // Each needle's tip lies behind its base along the curve, so the foliage sweeps
                // back towards the start of the bough.
                needle(foliage.darkNeedles, q, q + lambda * n - 0.68 * lambda * d, 3.5);
                needle(
                    foliage.lightNeedles, q + 3 * d, q + 0.92 * lambda * n - 0.28 * lambda * d, 3);
                needle(foliage.lightNeedles, q + 5.5 * d, q + 0.65 * lambda * n + 1.5 * d, 2.4);
                // Every third station gets highlights, shifted by one from bough to bough so that
                // they do not line up.
                if ((i + j) % 3 == 0) {
                    needle(foliage.highlights, q + 3 * n, q + 0.68 * lambda * n - 0.43 * lambda * d,
                        1.25);
                }
            }
            // Snow lies on every fifth station, again shifted by bough: stations 1, 6 and 11 on
            // the first, 4 and 9 on the second.
            if ((2 * i + j) % 5 == 1) {
                needle(foliage.snow, q - 6 * d + QPointF(0, 3.5 * snowSide),
                    q + 7 * d + QPointF(0, 5.5 * snowSide), 2.1);
            }
        }
    }
    return foliage;
}

// The bow around its knot at the origin, y pointing down the tails. Each half is the other with
// the sign of x turned. Loops and tails are filled, creases are stroked.
struct BowOutlines
{
    QPainterPath tails;
    QPainterPath loops;
    QPainterPath creases;

    BowOutlines()
    {
        for (int side : { -1, 1 }) {
            tails.moveTo(side * 2, 4);
            tails.quadTo(QPointF(side * 8, 16), QPointF(side * 13, 33));
            tails.lineTo(side * 9.5, 30);
            tails.lineTo(side * 6, 34);
            tails.quadTo(QPointF(side * 2.5, 18), QPointF(side * -2, 6));
            tails.closeSubpath();

            loops.moveTo(side * 3, -1);
            loops.cubicTo(QPointF(side * 10, -16), QPointF(side * 28, -14), QPointF(side * 27, -3));
            loops.cubicTo(QPointF(side * 26, 7), QPointF(side * 12, 6), QPointF(side * 3, 2));
            loops.closeSubpath();

            creases.moveTo(side * 7, -3);
            creases.quadTo(QPointF(side * 14, -9), QPointF(side * 21, -6));
            creases.moveTo(side * 3.5, 10);
            creases.quadTo(QPointF(side * 6, 18), QPointF(side * 9, 25));
        }
    }
};

// The outlines below are built once per thread: the garlands' pictures are drawn on a worker
// thread while the UI thread may paint the garlands in place, and a path that two threads draw
// at once is not safe (Qt fills its caches as it draws it).
const SwagFoliage &topSwag()
{
    thread_local const SwagFoliage swag = buildFoliage(topBoughs, -1);
    return swag;
}

const SwagFoliage &bottomSwag()
{
    thread_local const SwagFoliage swag = buildFoliage(bottomBoughs, 1);
    return swag;
}

const BowOutlines &bowOutlines()
{
    thread_local const BowOutlines bow;
    return bow;
}

// One shape of a garland in its design units: an outline filled, or stroked with round ends and
// joins, in one colour at `opacity` times the strength.
struct Mark
{
    QPainterPath path;
    QRgb colour;
    double opacity;
    double strokeWidth = 0; // 0: filled
};

// Collects a garland's shapes in painting order, through a transform like a painter's.
class Marks
{
public:
    QTransform transform;
    std::vector<Mark> marks;

    // The path is mapped at once, so a later change of `transform` leaves the marks already
    // collected as they are.
    void fill(const QPainterPath &path, QRgb colour, double opacity)
    {
        marks.push_back({ transform.map(path), colour, opacity });
    }
    void stroke(const QPainterPath &path, QRgb colour, double opacity, double width)
    {
        // The transforms here scale alike in both directions, so the width scales with them.
        const double scale = std::sqrt(std::abs(transform.determinant()));
        // The absolute value is needed because mirroring makes the determinant negative. A crease
        // of 1.45 on a bottom bow, scaled by 0.88 and -0.88, becomes 1.276 wide.
        marks.push_back({ transform.map(path), colour, opacity, width * scale });
    }
    void line(QPointF from, QPointF to, QRgb colour, double opacity, double width)
    {
        QPainterPath path(from);
        path.lineTo(to);
        stroke(path, colour, opacity, width);
    }
    void oval(const QRectF &box, QRgb colour, double opacity)
    {
        QPainterPath path;
        path.addEllipse(box);
        fill(path, colour, opacity);
    }
    void disc(QPointF centre, double radius, QRgb colour, double opacity)
    {
        oval(QRectF(centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)), colour,
            opacity);
    }
    void roundedRect(const QRectF &box, double radius, QRgb colour, double opacity)
    {
        QPainterPath path;
        path.addRoundedRect(box, radius, radius);
        fill(path, colour, opacity);
    }
};

// Sets both pen and brush for every mark, so that nothing carries over from the mark before. The
// stroke width is in the mark's own units and the painter's transform scales it along with the
// path.
void paintMark(QPainter &p, const Mark &mark, double alpha)
{
    const QColor colour = seasonalColor(mark.colour, mark.opacity * alpha);
    if (mark.strokeWidth > 0) {
        p.setPen(QPen(colour, mark.strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
    }
    p.drawPath(mark.path);
}

void addFoliage(Marks &m, const SwagFoliage &foliage)
{
    m.stroke(foliage.stems, winterFirGreen, 0.94, 3.3);
    m.fill(foliage.darkNeedles, winterFirGreen, 0.94);
    m.fill(foliage.lightNeedles, winterOlive, 0.94);
    m.fill(foliage.highlights, winterNeedleHighlight, 0.69);
    m.fill(foliage.snow, winterSnowWhite, 0.9);
}

// `anchor` is where the string is tied and `string` its length; the ball of radius `r` hangs below
// it. The shade goes down first, then the ball, the cap over the knot of string and ball, and the
// shine.
void addBauble(Marks &m, QPointF anchor, QRgb colour, bool bottom, double r, double string)
{
    const QTransform outer = m.transform;
    m.transform = QTransform::fromTranslate(anchor.x(), anchor.y()) * outer;
    if (bottom) {
        // This flip around the anchor cancels the mirroring of the bottom corners, so the ball
        // hangs down on the screen. With Qt the left factor applies first, so the flip must stand
        // to the left of the translation.
        m.transform = QTransform::fromScale(1, -1) * m.transform;
    }
    m.line(QPointF(0, 0), QPointF(0, string), winterAmber, 0.72, 1.15);
    const QPointF centre(0, string + r);
    m.disc(centre + QPointF(0.45, 0.85), r + 0.8, winterFirGreen, 0.21);
    m.disc(centre, r, colour, 0.97);
    m.roundedRect(QRectF(-2.5, string - 1.5, 5, 3), 0.7, winterCream, 0.93);
    m.oval(QRectF(centre.x() - 0.3 * r - 0.155 * r, centre.y() - 0.32 * r - 0.2 * r, 0.31 * r,
               0.4 * r),
        winterSnowWhite, 0.69);
    m.transform = outer;
}

void addCone(Marks &m, QPointF centre)
{
    const QTransform outer = m.transform;
    m.transform = QTransform::fromTranslate(centre.x(), centre.y()) * outer;
    m.oval(QRectF(-5, -7.5, 10, 15), winterBrick, 0.88);
    const double rows[] = { -3, 0.4, 3.8 };
    for (int row = 0; row < 3; ++row) {
        for (double column : { -2.4, 0.0, 2.4 }) {
            m.oval(QRectF(column - 1.65, rows[row] - 1.15, 3.3, 2.3),
                row == 1 ? winterAmber : winterBeige, 0.88);
        }
    }
    m.oval(QRectF(-2.85, -5.4 - 1.3, 5.7, 2.6), winterSnowWhite, 0.85);
    m.transform = outer;
}

// The knot is added after tails and loops because it covers the place where they meet. Bottom bows
// are turned upright again and drawn at 0.88 of the size.
void addBow(Marks &m, QPointF centre, QRgb colour, bool bottom)
{
    const BowOutlines &outlines = bowOutlines();
    const QTransform outer = m.transform;
    m.transform = QTransform::fromTranslate(centre.x(), centre.y()) * outer;
    if (bottom) {
        m.transform = QTransform::fromScale(0.88, -0.88) * m.transform;
    }
    m.fill(outlines.tails, colour, 0.9);
    m.fill(outlines.loops, colour, 0.99);
    m.stroke(outlines.creases, winterCream, 0.53, 1.45);
    m.roundedRect(QRectF(QPointF(-5.4, -6), QPointF(5.4, 7)), 2.8, colour, 1);
    m.roundedRect(QRectF(QPointF(-3.1, -4.7), QPointF(-0.8, 3.3)), 1, winterCream, 0.72);
    m.transform = outer;
}

// Places the ornaments over the foliage, the bow last so that it lies on top of everything.
// Positions are in the corner's design units, and right corners reuse those of the left.
void addAccents(Marks &m, const CornerPalette &palette, bool bottom)
{
    addBauble(m, bottom ? QPointF(77, 51) : QPointF(82, 30), palette.near, bottom, 10, 13);
    addBauble(m, bottom ? QPointF(128, 44) : QPointF(127, 23), palette.far, bottom, 7.7, 10);
    addBauble(m, bottom ? QPointF(28, 78) : QPointF(21, 74), palette.side, bottom, 7.5, 12);
    addCone(m, bottom ? QPointF(53, 61) : QPointF(104, 26));
    addCone(m, bottom ? QPointF(26, 94) : QPointF(27, 102));
    for (const QPointF cluster : { QPointF(47, 34), QPointF(113, 18) }) {
        for (const QPointF offset : { QPointF(-3, 1), QPointF(0, -2), QPointF(3, 2) }) {
            m.disc(cluster + offset, 2.4, winterRed, 0.86);
        }
        m.disc(cluster + QPointF(-0.7, -2.7), 0.75, winterRose, 0.77);
    }
    for (const QPointF glint : { QPointF(147, 46), QPointF(61, 89), QPointF(33, 116) }) {
        m.line(glint + QPointF(0, -4), glint + QPointF(0, 4), winterAmber, 0.55, 1.15);
        m.line(glint + QPointF(-3, 0), glint + QPointF(3, 0), winterAmber, 0.55, 1.15);
    }
    addBow(m, bottom ? QPointF(27, 35) : QPointF(27, 24), palette.bow, bottom);
}

// The shapes of corner `i`'s garland in its own design space, built once per thread.
const std::vector<Mark> &cornerMarks(int i)
{
    // The first call on a thread builds all four corners, whichever is asked for. The reference
    // returned is to that thread's own copy and must not outlive the thread. `i` must be 0 to 3.
    thread_local const std::array<std::vector<Mark>, 4> built = [] {
        std::array<std::vector<Mark>, 4> all;
        for (int corner = 0; corner < 4; ++corner) {
            const bool bottom = corner >= 2;
            Marks m;
            addFoliage(m, bottom ? bottomSwag() : topSwag());
            addAccents(m, palettes[corner], bottom);
            all[corner] = std::move(m.marks);
        }
        return all;
    }();
    return built[i];
}

} // namespace

// Full size at 1000 by 600, led by the tighter side and capped at 1.1: 500 by 600 gives 0.5, 1200
// by 900 gives 1.1.
double launchCornersScale(QSizeF size)
{
    return std::min({ size.width() / 1000, size.height() / 600, 1.1 });
}

namespace {

// Corner `i`'s design space on the area: 0 top left, 1 top right, 2 bottom left, 3 bottom
// right, each mirrored into place.
QTransform cornerTransform(QSizeF size, int i)
{
    const bool right = i % 2 == 1;
    const bool bottom = i >= 2;
    const double b = launchCornersScale(size);
    // Scaling comes first, then the shift to the corner. At 1000 wide and scale 1, x = 10 in a
    // right corner lands at -10 + 1000 = 990.
    return QTransform::fromScale(right ? -b : b, bottom ? -b : b)
        * QTransform::fromTranslate(right ? size.width() : 0, bottom ? size.height() : 0);
}

// Corner `i`'s garland with the painter at the area's origin.
void paintCorner(QPainter &painter, QSizeF size, double alpha, int i)
{
    painter.save();
    // Combined with the painter's transform, not put in its place, so the caller's origin and
    // scale still hold.
    painter.setTransform(cornerTransform(size, i), true);
    for (const Mark &mark : cornerMarks(i)) {
        paintMark(painter, mark, alpha);
    }
    painter.restore();
}

// Turns away NaN and infinity as well as empty sizes. A strength above 1 passes; the callers clamp
// it.
bool paintsCorners(QSizeF size, double strength)
{
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0
        && size.height() > 0 && std::isfinite(strength) && strength > 0;
}

} // namespace

QRectF launchCornerBounds(QSizeF size, int corner)
{
    // In the garland's own units every bough, needle, bauble and bow lies in this box (with
    // room to spare for strokes and anti-aliasing); the corners mirror it.
    const QRectF box(QPointF(-40, -40), QPointF(230, 175));
    // The result reaches past the area on its outer sides. For 1000 by 600, corner 1 gives x from
    // 770 to 1040 and y from -40 to 175.
    const double b = launchCornersScale(size);
    const bool right = corner % 2 == 1;
    const bool bottom = corner >= 2;
    const double left = right ? size.width() - b * box.right() : b * box.left();
    const double top = bottom ? size.height() - b * box.bottom() : b * box.top();
    return QRectF(left, top, b * box.width(), b * box.height());
}

void paintTarnelChristmasLaunchCorners(QPainter &painter, QSizeF size, double strength)
{
    if (!paintsCorners(size, strength)) {
        return;
    }
    const double alpha = std::clamp(strength, 0.0, 1.0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Boughs start outside the area, so they are cut at its edge; intersecting keeps any clip the
    // caller has set.
    painter.setClipRect(QRectF(0, 0, size.width(), size.height()), Qt::IntersectClip);
    for (int i = 0; i < 4; ++i) {
        paintCorner(painter, size, alpha, i);
    }
    painter.restore();
}

LaunchCornersPicture::LaunchCornersPicture(QSizeF size, qreal ratio)
{
    // For a size that paints nothing no picture is made, and the redraw count stays 0.
    if (paintsCorners(size, 1)) {
        redraw(size, ratio);
    }
}

bool LaunchCornersPicture::fits(QSizeF size, qreal ratio) const
{
    // A default-constructed picture has ratio 0, which no real device matches, so its first paint
    // draws the pictures.
    return size == m_size && ratio == m_ratio;
}

void LaunchCornersPicture::paint(QPainter &painter, QSizeF size, double strength, qreal ratio)
{
    if (!paintsCorners(size, strength)) {
        return;
    }
    if (!fits(size, ratio)) {
        redraw(size, ratio);
    }
    const double alpha = std::clamp(strength, 0.0, 1.0);
    painter.save();
    // The pictures lie on whole device pixels: put down as they are, a plain blend.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setOpacity(painter.opacity() * alpha);
    // The flattened picture serves only at full strength. Fading it would lose what shows through:
    // an opaque B over an opaque A, each at 0.5, should leave a quarter of A visible, but the
    // flattened picture has only B there. The layers keep A and B apart.
    for (const Piece &piece : alpha < 1 ? m_layers : m_whole) {
        painter.drawImage(piece.at, piece.image);
    }
    painter.restore();
}

namespace {

// A transparent picture of the device pixels `device` with `marks` painted on it through
// `toDevice` at full strength.
QImage pictureOf(const QRect &device, const QTransform &toDevice, const std::vector<Mark> &marks,
    const std::vector<size_t> &which)
{
    QImage image(device.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(image.rect()); // thin strokes then blend by the same rule as on a clipped area
    // The shift moves the top left pixel of `device` to the image's origin, by whole pixels, so
    // the anti-aliasing comes out as it would in place.
    p.setTransform(toDevice * QTransform::fromTranslate(-device.left(), -device.top()));
    for (size_t k : which) {
        paintMark(p, marks[k], 1);
    }
    p.end();
    return image;
}

} // namespace

// Records the key, drops the old pictures and builds new ones corner by corner. Pieces are stored
// by corner, then by level, which is the order paint() must put them down in.
void LaunchCornersPicture::redraw(QSizeF size, qreal ratio)
{
    m_size = size;
    m_ratio = ratio;
    m_layers.clear();
    m_whole.clear();
    ++m_redraws;
    // Whole device pixels, so that each shape is rasterised exactly as on the area itself.
    const QRect area(QPoint(0, 0), (size * ratio).toSize());
    for (int i = 0; i < 4; ++i) {
        const QTransform toDevice = cornerTransform(size, i) * QTransform::fromScale(ratio, ratio);
        const std::vector<Mark> &marks = cornerMarks(i);
        // A shape goes on the first layer above every earlier shape that it may touch, so the
        // shapes of one layer share no pixel and a layer put down at the strength blends each
        // of them as painting it at that strength would. A layer's shapes that lie close
        // together share a picture. Corners are laid one after the other.
        struct Cluster
        {
            QRect device;
            std::vector<size_t> marks;
        };
        std::vector<std::vector<Cluster>> levels;
        // -1 marks a shape wholly outside the area; it gets no pixels and is passed over in the
        // comparison below.
        std::vector<int> levelOf(marks.size(), -1);
        std::vector<QRect> bounds(marks.size());
        QRect whole;
        for (size_t k = 0; k < marks.size(); ++k) {
            const double reach = marks[k].strokeWidth / 2;
            // The box of the control points encloses the curve, and half the stroke width is added
            // around it. Rounding outwards plus one more pixel takes in the anti-aliased edge. Too
            // small a box could let two touching shapes share a layer.
            const QRectF outline =
                marks[k].path.controlPointRect().adjusted(-reach, -reach, reach, reach);
            bounds[k] = toDevice.mapRect(outline).toAlignedRect().adjusted(-1, -1, 1, 1) & area;
            if (bounds[k].isEmpty()) {
                continue;
            }
            int level = 0;
            for (size_t j = 0; j < k; ++j) {
                // One pass finds one more than the highest level touched. Meeting earlier shapes
                // of levels 0, 2 and 1 in turn, `level` goes to 1, then 3, and stays there.
                if (levelOf[j] >= level && bounds[j].intersects(bounds[k])) {
                    level = levelOf[j] + 1;
                }
            }
            levelOf[k] = level;
            // A shape goes at most one level above those in use, so adding a single level is
            // enough.
            if (size_t(level) == levels.size()) {
                levels.emplace_back();
            }
            constexpr int near = 8;
            std::vector<Cluster> &clusters = levels[level];
            const QRect reach8 = bounds[k].adjusted(-near, -near, near, near);
            // The first cluster within 8 pixels takes the shape. Its rectangle may grow over a
            // neighbour's, which does no harm: shapes of one level share no pixel, and the rest of
            // each picture is transparent.
            auto cluster = std::find_if(clusters.begin(), clusters.end(),
                [&](const Cluster &c) { return c.device.intersects(reach8); });
            if (cluster == clusters.end()) {
                clusters.push_back({ bounds[k], { k } });
            } else {
                cluster->device |= bounds[k];
                cluster->marks.push_back(k);
            }
            whole |= bounds[k];
        }
        // The whole garland is its layers put down at full strength, the same picture.
        QImage picture(whole.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter onWhole(&picture);
        for (const std::vector<Cluster> &clusters : levels) {
            for (const Cluster &c : clusters) {
                QImage layer = pictureOf(c.device, toDevice, marks, c.marks);
                // Drawn before the layer gets its pixel ratio, since Qt would otherwise shrink it
                // by that ratio here. The picture of the whole garland likewise gets its ratio
                // only after painting has ended.
                onWhole.drawImage(c.device.topLeft() - whole.topLeft(), layer);
                layer.setDevicePixelRatio(ratio);
                // Positions are kept in logical units: at ratio 2 the device pixel (30, 10) is
                // stored as (15, 5), and the painter's scale brings it back to the same pixel.
                m_layers.push_back({ QPointF(c.device.topLeft()) / ratio, std::move(layer) });
            }
        }
        onWhole.end();
        // Empty when no shape of this corner reaches the area; there is then no piece to keep.
        if (!whole.isEmpty()) {
            picture.setDevicePixelRatio(ratio);
            m_whole.push_back({ QPointF(whole.topLeft()) / ratio, std::move(picture) });
        }
    }
}

} // namespace korvane
