/*
 * Draws the brand mark and the lockup that sets words beside it, both for any painter and as
 * widgets. The mark is built from a shadow, a gradient stroke and nodes; where it falls on whole
 * pixels a remembered picture is put down instead. The lockup widget leaves the mark to a child
 * widget and paints only the words, while the static paint function draws both. Pictures are
 * remembered per thread, but measured sizes sit in one unguarded static list, so sizes must be
 * asked for on a single thread.
 */
#include "look/viewer_brand.h"

#include "look/box_shadow/box_shadow.h"
#include "look/colors.h"
#include "look/viewer_tarnel_line.h"
#include "look/viewer_theme.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <deque>
#include <utility>
#include <vector>

namespace korvane {

namespace {

// Position and radius are fractions of the mark's side, so the same table serves any size.
struct Node
{
    QPointF at;
    unsigned int highlight;
    unsigned int base;
    qreal radiusFactor;
};

// The centres are the points where the segments of markOutline meet; move a point there and its
// node has to move too.
const Node s_nodes[] = {
    { { 0.238, 0.229 }, 0xFFF7E6, 0xD6AA63, 0.033 },
    { { 0.553, 0.229 }, 0xFFF7E6, 0xD6AA63, 0.033 },
    { { 0.779, 0.5 }, 0xD9D9FF, 0x5D5FEF, 0.038 },
    { { 0.553, 0.771 }, 0xFADFD2, 0xC87355, 0.033 },
    { { 0.238, 0.771 }, 0xFFF7E6, 0xD6AA63, 0.033 },
};

// Coordinates are fractions of the side `s`. The two curves mirror each other about y = 0.5 and
// meet with a vertical tangent at (0.779, 0.5), so the join is smooth.
QPainterPath markOutline(qreal s)
{
    auto p = [s](qreal x, qreal y) { return QPointF(x * s, y * s); };
    // Open: it ends where it began, at N5, without a closing segment.
    QPainterPath path(p(0.238, 0.771));
    path.lineTo(p(0.238, 0.229));
    path.lineTo(p(0.553, 0.229));
    path.cubicTo(p(0.684, 0.229), p(0.779, 0.347), p(0.779, 0.5));
    path.cubicTo(p(0.779, 0.653), p(0.684, 0.771), p(0.553, 0.771));
    path.lineTo(p(0.238, 0.771));
    return path;
}

// The highlight sits up and to the left of the centre. The far rim lies about 1.54 radii from it
// and the gradient runs for 1.72, so the fill gets about 90 percent of the way to `base` there.
// The outline's width follows the side `s`, not the radius, so larger and smaller nodes get the
// same rim.
void drawNode(QPainter &painter, const QPointF &centre, const QColor &highlight, const QColor &base,
    qreal radius, qreal s)
{
    QRadialGradient gradient(centre + QPointF(-0.32 * radius, -0.44 * radius), 0.86 * 2 * radius);
    gradient.setColorAt(0, highlight);
    gradient.setColorAt(1, base);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(base, 0.0155 * s));
    painter.drawEllipse(centre, radius, radius);
}

// The pictures last drawn, by key, at most `capacity` of them, the oldest forgotten first.
template <typename Key>
class RecentPictures
{
public:
    // The capacity must be at least 1, since a full store drops its front entry before adding a
    // new one.
    explicit RecentPictures(size_t capacity)
        : m_capacity(capacity)
    {
    }

    // The picture kept for `key`, else the one `draw` returns, kept from now on.
    template <typename Draw>
    QImage get(const Key &key, const Draw &draw)
    {
        // A plain search suits the small capacities used here. A hit does not move the entry, so
        // age counts from when a picture was drawn, not from when it was last used. The key has to
        // cover whatever `draw` depends on, or a stale picture is returned.
        for (const auto &[kept, picture] : m_pictures) {
            if (kept == key) {
                return picture;
            }
        }
        QImage picture = draw();
        if (m_pictures.size() == m_capacity) {
            m_pictures.pop_front();
        }
        m_pictures.emplace_back(key, picture);
        return picture;
    }

private:
    size_t m_capacity;
    std::deque<std::pair<Key, QImage>> m_pictures;
};

// The mark's blurred shadow at side `s`, drawn and blurred once per side and pixel ratio: a
// lockup in flight repaints every frame at the few sizes it passes through. Kept per thread.
QImage shadowLayer(const QPainterPath &outline, qreal s, qreal dpr)
{
    // The outline is not part of the key: it must be the one markOutline gives for `s`, as
    // paintMarkShapes passes it. Sides are compared exactly, so 42 and 42.01 are two pictures.
    struct Key
    {
        qreal side;
        qreal ratio;
        bool operator==(const Key &) const = default;
    };
    // Enough for the sizes of one flight.
    thread_local RecentPictures<Key> remembered(48);
    return remembered.get(Key{ s, dpr }, [&] {
        // Rounded up so that a fractional side is not cut off: 43.2 device pixels give an image of
        // 44.
        const int side = int(std::ceil(s * dpr));
        QImage layer(side, side, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            QPainter p(&layer);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(dpr, dpr);
            // The shadow is the same outline, moved down a little and stroked 12 percent wider
            // than the mark so that it shows around it.
            p.translate(0, 0.009 * s);
            p.setPen(QPen(
                argb(0x2E7E5B3B), 1.12 * 0.057 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(outline);
        }
        // The blur works on image pixels, so its sigma is multiplied by the ratio. It runs after
        // the block above has closed the painter.
        gaussianBlur(layer, 0.01 * s * dpr);
        layer.setDevicePixelRatio(dpr);
        return layer;
    });
}

void paintShadow(QPainter &painter, const QPainterPath &outline, qreal s)
{
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.drawImage(QRectF(0, 0, s, s), shadowLayer(outline, s, dpr));
}

// The line height is set to the size and the colour left invalid; neither enters the font.
QFont brandFont(qreal size, int weight, qreal spacing)
{
    TextStyle style{ viewerFontFamily(), viewerFontFallbacks(), size, weight, spacing, size, {} };
    return style.font();
}

// Sizes are in pixels. The title's 15 appears again as a plain number in paintWords, for the row's
// height, so the two have to change together.
struct LockupText
{
    QFont title = brandFont(15, 700, 1.75);
    QFont product = brandFont(9, 800, 2.1);
    QFont pill = brandFont(8, 800, 0.7);
};

// Made once: a lockup in flight is laid out and painted every frame.
const LockupText &lockupText()
{
    static const LockupText text;
    return text;
}

constexpr qreal s_markGap = 12;
constexpr qreal s_titleGap = 4;
constexpr qreal s_rowHeight = 12;
constexpr qreal s_ruleGap = 7;
constexpr qreal s_ruleWidth = 30;
constexpr qreal s_pillGap = 8;

// The 12 is the padding of both ends together, 6 each, as the text is centred. Measuring and
// painting share this function so that the pill fits the measured width.
qreal pillWidth(const LockupText &text, const QString &subtitle)
{
    return QFontMetricsF(text.pill).horizontalAdvance(subtitle) + 12;
}

} // namespace

namespace {

// The order matters: the shadow lies beneath the stroke, and the nodes cover the stroke's joints.
// A side of zero or less is refused before images of that size are made.
void paintMarkShapes(QPainter &painter, qreal s)
{
    if (s <= 0) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = markOutline(s);
    paintShadow(painter, outline, s);

    QLinearGradient stroke(QPointF(0.2 * s, 0.18 * s), QPointF(0.82 * s, 0.84 * s));
    stroke.setStops({ { 0.0, rgb(0xE8C987) }, { 0.28, rgb(0xD6AA63) }, { 0.49, rgb(0xC87355) },
        { 0.61, rgb(0x5D5FEF) }, { 0.72, rgb(0xC87355) }, { 1.0, rgb(0xD6AA63) } });
    painter.setPen(QPen(QBrush(stroke), 0.057 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);

    for (const Node &node : s_nodes) {
        drawNode(
            painter, node.at * s, rgb(node.highlight), rgb(node.base), node.radiusFactor * s, s);
    }
    // A small glint on the right-hand node, slightly up and to the left of its centre. It comes
    // last so that the node does not cover it.
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(Qt::white, 0.65));
    painter.drawEllipse(QPointF(0.767 * s, 0.486 * s), 0.0085 * s, 0.0085 * s);
    painter.restore();
}

// The whole mark at side `s` on a transparent picture, one pixel per unit, drawn once per side:
// a lockup fading in or in flight repaints its mark every frame. Kept per thread.
QImage markPicture(qreal s)
{
    // The side alone is enough as a key because the picture is drawn at a ratio of 1;
    // paintViewerBrandMark uses it only on devices with that ratio.
    thread_local RecentPictures<qreal> remembered(8);
    return remembered.get(s, [s] {
        const int side = int(std::ceil(s));
        QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        paintMarkShapes(p, s);
        // Painting ends before the picture is handed over, so no painter is still open on it.
        p.end();
        return picture;
    });
}

} // namespace

// Goes around the remembered mark picture, though the shadow is still taken from its own store.
// The mark takes the shorter side and starts at the painter's origin; it is not centred in the
// area.
void paintViewerBrandMarkInPlace(QPainter &painter, const QSizeF &area)
{
    paintMarkShapes(painter, qMin(area.width(), area.height()));
}

void paintViewerBrandMark(QPainter &painter, const QSizeF &area)
{
    const qreal s = qMin(area.width(), area.height());
    if (s <= 0) {
        return;
    }
    // On whole device pixels at one pixel per unit, fully opaque and blended over, the mark's
    // picture is put down: the same pixels up to rounding. Elsewhere it is painted in place.
    const QTransform device = painter.deviceTransform();
    // Scaling or rotation would resample the picture, and so would an offset such as 10.5.
    const bool wholePixels = device.type() <= QTransform::TxTranslate
        && device.dx() == std::round(device.dx()) && device.dy() == std::round(device.dy());
    // At half opacity, shapes painted one by one show through each other, while a finished picture
    // fades as a whole. The two would not match, so the picture is kept for the plain case.
    const bool plainBlend =
        painter.opacity() == 1 && painter.compositionMode() == QPainter::CompositionMode_SourceOver;
    // The device is tested for null before its ratio is read, so the order of these conditions
    // matters.
    if (!wholePixels || !plainBlend || !painter.device()
        || painter.device()->devicePixelRatioF() != 1) {
        paintMarkShapes(painter, s);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QPointF(0, 0), markPicture(s));
    painter.restore();
}

// Mouse events pass through to whatever lies beneath. The widget is rounded up to whole pixels,
// but painting uses the exact size: 42.5 gives a widget of 43 with the mark drawn at 42.5.
ViewerBrandMark::ViewerBrandMark(qreal size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    setAccessibleName(accessibleLabel());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(QSize(int(std::ceil(size)), int(std::ceil(size))));
}

QSize ViewerBrandMark::sizeHint() const
{
    return QSize(int(std::ceil(m_size)), int(std::ceil(m_size)));
}

void ViewerBrandMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintViewerBrandMark(painter, QSizeF(m_size, m_size));
}

// The mark is a child of the lockup and is deleted with it. The label reads `m_subtitle`, since
// the parameter has been moved from by then.
ViewerBrandLockup::ViewerBrandLockup(std::optional<QString> subtitle, QWidget *parent)
    : QWidget(parent)
    , m_subtitle(std::move(subtitle))
    , m_mark(new ViewerBrandMark(markSize, this))
{
    m_mark->setObjectName(QStringLiteral("viewer-brand-mark"));
    QString label = ViewerBrandMark::accessibleLabel();
    if (m_subtitle) {
        label += QLatin1Char(' ') + *m_subtitle;
    }
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// The list gains an entry for each new subtitle and drops none, which suits a small fixed set of
// them. No subtitle at all is a key of its own.
QSizeF ViewerBrandLockup::naturalSize(const std::optional<QString> &subtitle)
{
    // Measured once for each subtitle: the launch intro asks on every frame.
    static std::vector<std::pair<std::optional<QString>, QSizeF>> measured;
    for (const auto &[text, size] : measured) {
        if (text == subtitle) {
            return size;
        }
    }
    const LockupText &text = lockupText();
    const qreal titleWidth = QFontMetricsF(text.title).horizontalAdvance(QStringLiteral("KORVANE"));
    // Must add up the same pieces that paintWords steps through: product name, gap 7, rule 30 and,
    // with a subtitle, gap 8 and the pill. A change to one needs the same change in the other.
    qreal rowWidth = QFontMetricsF(text.product).horizontalAdvance(QStringLiteral("VIEWER"))
        + s_ruleGap + s_ruleWidth;
    if (subtitle) {
        rowWidth += s_pillGap + pillWidth(text, *subtitle);
    }
    const QSizeF size(markSize + s_markGap + qMax(titleWidth, rowWidth), markSize);
    measured.emplace_back(subtitle, size);
    return size;
}

// Only a repaint is asked for: the size hint depends on the subtitle and not on this width, so the
// layout stays valid.
void ViewerBrandLockup::setAllowedWidth(std::optional<qreal> width)
{
    if (width == m_allowedWidth) {
        return;
    }
    m_allowedWidth = width;
    update();
}

// The mark is centred vertically in the area and set at its left edge. The painter is restored
// before the words, because paintWords applies the same translation itself.
void ViewerBrandLockup::paint(
    QPainter &painter, const QRectF &area, const std::optional<QString> &subtitle, bool words)
{
    const qreal top = area.top() + (area.height() - markSize) / 2;
    painter.save();
    painter.translate(area.left(), top);
    paintViewerBrandMark(painter, QSizeF(markSize, markSize));
    painter.restore();
    if (words) {
        paintWords(painter, area, subtitle);
    }
}

// Leaves room for the mark without drawing it, so the widget can use this beside its child. The
// two rows take 15 + 4 + 12 = 31 units and are centred against the mark's height.
void ViewerBrandLockup::paintWords(
    QPainter &painter, const QRectF &area, const std::optional<QString> &subtitle)
{
    const qreal top = area.top() + (area.height() - markSize) / 2;
    painter.save();
    painter.translate(area.left(), top);
    const LockupText &text = lockupText();
    const qreal columnHeight = 15 + s_titleGap + s_rowHeight;
    qreal x = markSize + s_markGap;
    qreal y = (markSize - columnHeight) / 2;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(text.title);
    painter.setPen(rgb(0x302F34));
    // The width of 400 is only a roomy box; the text is aligned left, so the box does not move it.
    painter.drawText(
        QRectF(x, y, 400, 15), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("KORVANE"));
    y += 15 + s_titleGap;
    painter.setFont(text.product);
    painter.setPen(rgb(0x5D5FEF));
    const QString product = QStringLiteral("VIEWER");
    painter.drawText(QRectF(x, y, 400, s_rowHeight), Qt::AlignLeft | Qt::AlignVCenter, product);
    x += QFontMetricsF(text.product).horizontalAdvance(product) + s_ruleGap;
    // Centred in the row's height, so it lines up with the middle of the product name.
    paintTarnelAccentRule(painter,
        QRectF(x, y + (s_rowHeight - ViewerTarnelLine::barHeight) / 2, s_ruleWidth,
            ViewerTarnelLine::barHeight));
    x += s_ruleWidth;
    if (subtitle) {
        x += s_pillGap;
        const qreal width = pillWidth(text, *subtitle);
        const QRectF pill(x, y, width, s_rowHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(rgb(0xE8E8FF));
        painter.drawRoundedRect(pill, s_rowHeight / 2, s_rowHeight / 2);
        painter.setFont(text.pill);
        painter.setPen(rgb(0x5D5FEF));
        painter.drawText(pill, Qt::AlignCenter, *subtitle);
    }
    painter.restore();
}

QSize ViewerBrandLockup::sizeHint() const
{
    // toSize rounds to the nearest integer and can lose up to half a pixel of width; the added 1
    // makes up for it. A width of 180.4 becomes 180 and then 181.
    return naturalSize(m_subtitle).toSize() + QSize(1, 0);
}

// A layout may shrink the lockup down to the mark alone.
QSize ViewerBrandLockup::minimumSizeHint() const
{
    return QSize(int(markSize), int(markSize));
}

void ViewerBrandLockup::paintEvent(QPaintEvent *)
{
    if (!showsWords()) {
        return; // the mark child is all there is
    }
    // The mark is the child widget; only the words are painted here.
    QPainter painter(this);
    // Keeps the words out of the mark's square, which belongs to the child.
    painter.setClipRect(QRectF(markSize, 0, width() - markSize, height()));
    paintWords(painter, rect(), m_subtitle);
}

void ViewerBrandLockup::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A child can only sit at whole pixels. The words are centred with the unrounded value, so the
    // two may differ by up to half a pixel.
    m_mark->move(0, int(std::round((height() - markSize) / 2)));
}

} // namespace korvane
