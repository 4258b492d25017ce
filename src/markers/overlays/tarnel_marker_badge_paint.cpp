/*
 * Draws the parts of a marker badge in fixed design units and leaves scaling to the painter's
 * transform. Text becomes paths, while shadows and tinted icons are rendered into images whose
 * resolution follows that transform. paintTarnelPlateBadge() layers background, plate, icon, pill
 * and check mark in that order, later ones over earlier ones. Pill size and pill text are measured
 * by the same layout function, so they agree.
 */
#include "markers/overlays/tarnel_marker_badge_paint.h"

#include "look/box_shadow/box_shadow.h"

#include <QCache>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// Shadows and tinted icons are drawn into images at the painter's device resolution, within
// these bounds, so a badge shrunk to a few pixels or blown up on a large export stays cheap.
constexpr double kMinPixelScale = 0.25;
// The upper limit bounds memory: a 23 unit icon takes at most 552 pixels a side.
constexpr double kMaxPixelScale = 24;
constexpr int kShadowCacheEntries = 64;

// Plate and icon box share the centre (30, 23): 11 + 19 and 4 + 19 for the plate, 18.5 + 11.5 and
// 11.5 + 11.5 for the icon. Moving one means moving the other.
const QRectF kPlateRect(11, 4, 38, 38);
const QRectF kIconBox(18.5, 11.5, 23, 23);

// The line height is a factor of the font size: the pill's 11 pixels times 18/13 give a line of
// about 15.23.
struct BadgeTextStyle
{
    double size;
    double lineHeight;
};
constexpr BadgeTextStyle kPillStyle{ 11, 18.0 / 13.0 };
constexpr BadgeTextStyle kCaptionStyle{ 8, 1.0 };

QFont badgeFont(const BadgeTextStyle &style)
{
    QFont font;
    font.setFamilies({ QStringLiteral("Segoe UI Variable"), QStringLiteral("Segoe UI"),
        QStringLiteral("Arial"), QStringLiteral("sans-serif") });
    // The cast loses nothing while the styles use whole sizes such as 11 and 8; a fraction would
    // be cut off here yet still count in the line height.
    font.setPixelSize(static_cast<int>(style.size));
    font.setWeight(QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    return font;
}

// One line of text laid out as a path in its own box (0, 0, width, height), so both the screen
// and recorded pictures scale it as a shape.
struct TextLine
{
    QPainterPath path;
    QSizeF size;
};

TextLine layoutLine(const QString &text, const BadgeTextStyle &style)
{
    const QFont font = badgeFont(style);
    const QFontMetricsF metrics(font);
    const double height = style.size * style.lineHeight;
    // Centres ascent plus descent in the line. With a height of 8, an ascent of 9 and a descent of
    // 2, the baseline is (8 - 11) / 2 + 9 = 7.5; the spare space may be negative.
    const double baseline =
        (height - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
    TextLine line;
    line.path.addText(0, baseline, font, text);
    // The advance width is used, not the outline's bounds. Empty text gives width 0 but keeps its
    // height, so callers must guard divisions by the width.
    line.size = QSizeF(metrics.horizontalAdvance(text), height);
    return line;
}

void fillText(QPainter &painter, const TextLine &line, const QPointF &topLeft, double scale,
    const QColor &color)
{
    painter.save();
    // Moving before scaling keeps topLeft in the caller's units; only the text itself shrinks.
    painter.translate(topLeft);
    painter.scale(scale, scale);
    painter.fillPath(line.path, color);
    painter.restore();
}

double pixelScaleOf(const QPainter &painter)
{
    const QTransform t = painter.deviceTransform();
    // This is the length of a horizontal unit step on the device, so it also holds under rotation:
    // at 90 degrees m11 is 0 and m12 carries the scale.
    const double scale = std::hypot(t.m11(), t.m12());
    // A NaN would pass through clamp unchanged, so non-finite scales become 1 first.
    return std::clamp(std::isfinite(scale) ? scale : 1.0, kMinPixelScale, kMaxPixelScale);
}

// The plate's blurred shadow as an image covering the plate grown by three sigmas.
QImage plateShadow(bool isStairs, double pixelScale, QRectF &target)
{
    const double reach = 3 * kTarnelPlateShadowSigma;
    // Set before the cache lookup, because the caller needs the rectangle on a hit as well.
    target = kPlateRect.adjusted(-reach, -reach, reach, reach);
    static QCache<QString, QImage> cache(kShadowCacheEntries);
    // Rounding to eighths lets nearby zoom levels share an image: 2.03 becomes 16 steps, a scale
    // of 2. The lower bound of 0.25 gives 2 steps, so the scale cannot be zero.
    const int quantized = static_cast<int>(std::lround(pixelScale * 8));
    const QString key = QStringLiteral("%1:%2").arg(isStairs).arg(quantized);
    if (const QImage *cached = cache.object(key)) {
        return *cached;
    }
    const double scale = quantized / 8.0;
    const QSize pixels = (target.size() * scale).toSize().expandedTo(QSize(1, 1));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before drawing.
    image.fill(Qt::transparent);
    {
        // The inner block ends this painter before the blur touches the image's pixels.
        QPainter shape(&image);
        shape.setRenderHint(QPainter::Antialiasing);
        // Uses the real pixel count because it was rounded: 45.3 units at scale 2 make 91 pixels,
        // or about 2.009 per unit, and the shape still fills the image exactly.
        shape.scale(
            double(pixels.width()) / target.width(), double(pixels.height()) / target.height());
        shape.translate(-target.topLeft());
        shape.setPen(Qt::NoPen);
        shape.setBrush(QColor::fromRgba(kTarnelPlateShadow));
        // A radius of 19 is half of the plate's 38, which makes a circle; stairs get a rounded
        // square.
        shape.drawRoundedRect(kPlateRect, isStairs ? 8 : 19, isStairs ? 8 : 19);
    }
    // The blur works in image pixels, so the sigma in design units is scaled too.
    gaussianBlur(image, kTarnelPlateShadowSigma * scale);
    cache.insert(key, new QImage(image));
    return image;
}

void paintPlate(QPainter &painter, const TarnelPlateBadge &badge)
{
    QRectF shadowTarget;
    const QImage shadow = plateShadow(badge.isStairs, pixelScaleOf(painter), shadowTarget);
    painter.drawImage(shadowTarget, shadow);
    const double radius = badge.isStairs ? 8 : 19;
    painter.setPen(Qt::NoPen);
    painter.setBrush(badge.plate);
    painter.drawRoundedRect(kPlateRect, radius, radius);
    painter.setPen(QPen(badge.color, 1.8));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the inset of half its 1.8 width keeps the ring's outer edge
    // on the plate's edge. The radius shrinks by the same 0.9 to stay concentric.
    painter.drawRoundedRect(kPlateRect.adjusted(0.9, 0.9, -0.9, -0.9), radius - 0.9, radius - 0.9);
}

void paintPill(QPainter &painter, const TarnelPlateBadge &badge)
{
    const TarnelPillGeometry pill = tarnelPillGeometry(badge.label);
    // The pill is centred on x = 30 and rests on the bottom of the design box: a width of 40 spans
    // 10 to 50.
    const QRectF rect(30 - pill.width / 2, 60 - pill.height, pill.width, pill.height);
    painter.setPen(Qt::NoPen);
    painter.setBrush(badge.color);
    painter.drawRoundedRect(rect, 7, 7);
    painter.setPen(QPen(QColor::fromRgba(kTarnelBadgeLight), 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(0.6, 0.6, -0.6, -0.6), 6.4, 6.4);
    const TextLine text = layoutLine(badge.label, kPillStyle);
    const QSizeF shown = text.size * pill.textScale;
    // The offset uses the shrunken size, since fillText() places the text by its scaled top-left
    // corner.
    fillText(painter, text, rect.center() - QPointF(shown.width() / 2, shown.height() / 2),
        pill.textScale, QColor::fromRgba(kTarnelBadgeLight));
}

} // namespace

// Stairs leave the switch and share the final return, which thereby also covers a value outside
// the enum.
QColor tarnelMarkerKindColor(ViewerTarnelAnchorKind kind)
{
    switch (kind) {
    case ViewerTarnelAnchorKind::door:
        return QColor::fromRgba(kTarnelDoorColor);
    case ViewerTarnelAnchorKind::measure:
        return QColor::fromRgba(kTarnelMeasureColor);
    case ViewerTarnelAnchorKind::stairs:
        break;
    }
    return QColor::fromRgba(kTarnelStairsColor);
}

QString tarnelMarkerKindWord(ViewerTarnelAnchorKind kind)
{
    switch (kind) {
    case ViewerTarnelAnchorKind::door:
        return QStringLiteral("Vrata");
    case ViewerTarnelAnchorKind::measure:
        return QStringLiteral("Izmera");
    case ViewerTarnelAnchorKind::stairs:
        break;
    }
    return QStringLiteral("Stopnice");
}

QString tarnelRulerGlyphSvg()
{
    // The fill colour hardly matters when badges tint the picture, because tinting keeps only its
    // opacity.
    return QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"currentColor\">"
        "<path d=\"M21 6L3 6C1.921875 6 0.984375 6.890625 0.984375 8.015625L0.984375 "
        "15.984375C0.984375 17.109375 1.921875 18 3 18L21 18C22.078125 18 23.015625 17.109375 "
        "23.015625 15.984375L23.015625 8.015625C23.015625 6.890625 22.078125 6 21 6ZM21 "
        "15.984375L3 15.984375L3 8.015625L5.015625 8.015625L5.015625 12L6.984375 12L6.984375 "
        "8.015625L9 8.015625L9 12L11.015625 12L11.015625 8.015625L12.984375 8.015625L12.984375 "
        "12L15 12L15 8.015625L17.015625 8.015625L17.015625 12L18.984375 12L18.984375 "
        "8.015625L21 8.015625L21 15.984375Z\"/></svg>");
}

TarnelPillGeometry tarnelPillGeometry(const QString &label)
{
    const QSizeF text = layoutLine(label, kPillStyle).size;
    TarnelPillGeometry pill;
    pill.width =
        std::clamp(text.width() + kTarnelPillExtraWidth, kTarnelPillMinWidth, kTarnelPillMaxWidth);
    // Text too wide for the largest pill is shrunk, never enlarged: 40 units of text with 30 to
    // spare give 0.75. Empty text has no width to divide by and keeps 1.
    pill.textScale =
        text.width() > 0 ? std::min((pill.width - kTarnelPillExtraWidth) / text.width(), 1.0) : 1.0;
    // The height follows the shrunken text: at 0.75 the 15.23 line takes about 11.42, plus the
    // fixed extra.
    pill.height = text.height() * pill.textScale + kTarnelPillExtraHeight;
    return pill;
}

void paintTarnelBadgeBackground(QPainter &painter, const QColor &color, double radius)
{
    QColor faint = color;
    // This replaces the colour's own alpha instead of multiplying it.
    faint.setAlphaF(0.05f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(faint);
    painter.drawRoundedRect(QRectF(0, 0, 60, 60), radius, radius);
}

void paintTarnelTintedIcon(
    QPainter &painter, const QSvgRenderer &icon, const QRectF &box, const QColor &color)
{
    QSizeF size = icon.viewBoxF().size();
    // Written as a negated test so that NaN sizes are rejected too.
    if (!(size.width() > 0 && size.height() > 0)) {
        return; // an empty picture draws nothing
    }
    // A 24 by 12 view box in a box of 23 by 23 becomes 23 by 11.5, and centring then leaves 5.75
    // above and below.
    size.scale(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
    const double scale = pixelScaleOf(painter);
    const QSize pixels = (target.size() * scale).toSize().expandedTo(QSize(1, 1));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter tint(&image);
        tint.setRenderHint(QPainter::Antialiasing);
        // render() is not a const member of QSvgRenderer, hence the cast.
        const_cast<QSvgRenderer &>(icon).render(&tint, QRectF(QPointF(0, 0), QSizeF(pixels)));
        // SourceIn gives each pixel the new colour at the icon's opacity. It needs the separate
        // image, since on the badge itself it would recolour the plate underneath.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(image.rect(), color);
    }
    painter.save();
    // The image may not match the device pixels exactly after rounding and clamping, so it is
    // resampled smoothly.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

void paintTarnelEnteredMark(QPainter &painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kTarnelBadgeLight));
    painter.drawEllipse(QPointF(49, 7), 7, 7);
    painter.setBrush(QColor::fromRgba(kTarnelEnteredGreen));
    // The smaller disc leaves a light ring of 1.2 units around the green.
    painter.drawEllipse(QPointF(49, 7), 5.8, 5.8);
    QPen check(
        QColor::fromRgba(kTarnelBadgeLight), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(check);
    painter.setBrush(Qt::NoBrush);
    const QPointF points[] = { { 45.5, 7 }, { 48, 9.5 }, { 52.5, 4.5 } };
    painter.drawPolyline(points, 3);
    painter.restore();
}

void paintTarnelPlateBadge(QPainter &painter, const TarnelPlateBadge &badge)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A radius of 30 is half the design box, so the background is a circle except for stairs.
    paintTarnelBadgeBackground(painter, badge.color, badge.isStairs ? 10 : 30);
    paintPlate(painter, badge);
    // Without an icon the plate stays empty, and the rest is painted as usual.
    if (badge.icon != nullptr) {
        paintTarnelTintedIcon(painter, *badge.icon, kIconBox, badge.color);
    }
    paintPill(painter, badge);
    // Stairs never show the check mark, even when entered is set.
    if (badge.entered && !badge.isStairs) {
        paintTarnelEnteredMark(painter);
    }
    painter.restore();
}

void paintTarnelCaptionBadge(QPainter &painter, const QString &label, const QSizeF &textRoom)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, kTarnelCaptionWidth, kTarnelCaptionHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kTarnelDoorColor));
    painter.drawRoundedRect(box, 3, 3);
    painter.setPen(QPen(QColor::fromRgba(kTarnelBadgeLight), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
    const TextLine text = layoutLine(label, kCaptionStyle);
    double scale = 1;
    if (text.size.width() > 0) {
        // The tightest limit wins: a label 36 wide and 8 high in room of 18 by 10 gives min(0.5,
        // 1.25, 1) = 0.5. The 1 stops short labels from growing.
        scale = std::min(
            { textRoom.width() / text.size.width(), textRoom.height() / text.size.height(), 1.0 });
    }
    const QSizeF shown = text.size * scale;
    fillText(painter, text,
        QPointF(
            (kTarnelCaptionWidth - shown.width()) / 2, (kTarnelCaptionHeight - shown.height()) / 2),
        scale, QColor::fromRgba(kTarnelCaptionText));
    painter.restore();
}

} // namespace korvane
