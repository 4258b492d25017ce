/*
 * Measures and places the text boxes of the review overlay in the photo's drawing units. Both
 * layout functions floor the view scale, build a ReviewOverlayText that is laid out in screen
 * pixels, then add padding divided by the scale to get the box. The text object keeps its layout
 * inputs, not the layout, and repeats the layout when painted, so measuring and painting have to
 * use the same values.
 */
#include "review/review_overlay_layout.h"

#include "review/review_geometry.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

constexpr double kMinScale = 0.001;
constexpr double kLabelMaxWidth = 240;
// Paddings are totals for two sides: the text is centred in the label, so 18 leaves 9 on the left
// and 9 on the right.
constexpr double kLabelPaddingX = 18;
constexpr double kLabelPaddingY = 8;
constexpr double kMeasuredLabelFontSize = 13;
constexpr double kOpenLabelFontSize = 20;
constexpr double kCommentMaxWidth = 300;
constexpr double kCommentSideMargin = 28;
// Also totals. The callout painter starts the text at 12 and 9, half of 24 and 18, so these
// numbers have to change together.
constexpr double kCommentPaddingX = 24;
constexpr double kCommentPaddingY = 18;
constexpr double kCommentLineHeight = 1.3;

QFont overlayFont(double pixelSize, int weight)
{
    QFont font = QGuiApplication::font();
    // Qt takes whole pixel sizes above zero, hence the rounding and the floor of 1; 12.5 becomes
    // 13.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// Lays the text out within maxWidth; returns its size in screen pixels.
QSizeF layoutText(QTextLayout &layout, double maxWidth, double lineHeightFactor)
{
    // The factor applies to the font's pixel size, not its height: 20 px at 1.3 gives lines of 26
    // px. A factor of 0 uses the font's own height.
    const double fontHeight = QFontMetricsF(layout.font()).height();
    const double lineHeight =
        lineHeightFactor > 0 ? lineHeightFactor * layout.font().pixelSize() : fontHeight;
    double width = 0;
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(maxWidth);
        // Half of the difference goes above the line, which centres it in its slot; the shift is
        // negative when the slot is lower than the line.
        line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
        width = std::max(width, line.naturalTextWidth());
        y += lineHeight;
    }
    layout.endLayout();
    // A word that cannot be broken may be wider than the limit, so the reported width is capped.
    return QSizeF(std::min(width, maxWidth), y);
}

} // namespace

double reviewOverlayScale(double scale)
{
    // Zero and negative scales become 0.001, so the divisions stay finite; NaN and infinity become
    // 1.
    return std::isfinite(scale) ? std::max(scale, kMinScale) : 1.0;
}

ReviewOverlayText::ReviewOverlayText(QString text, QFont screenFont, QColor color,
    double screenMaxWidth, double lineHeightFactor, double scale)
    : m_text(std::move(text))
    , m_screenFont(std::move(screenFont))
    , m_color(std::move(color))
    , m_screenMaxWidth(screenMaxWidth)
    , m_lineHeightFactor(lineHeightFactor)
    , m_scale(scale)
{
    // This layout serves for measuring and is then dropped. Text 120 px wide at scale 2 gets a
    // width of 60 drawing units. The scale must not be zero; both callers below pass a floored
    // one.
    QTextLayout layout(m_text, m_screenFont);
    const QSizeF screenSize = layoutText(layout, m_screenMaxWidth, m_lineHeightFactor);
    m_size = screenSize / m_scale;
}

void ReviewOverlayText::paint(QPainter &painter, const QPointF &topLeft) const
{
    QTextLayout layout(m_text, m_screenFont);
    layoutText(layout, m_screenMaxWidth, m_lineHeightFactor);
    painter.save();
    // Translating comes first because topLeft is in drawing units; after the scaling it would be
    // divided by the scale as well.
    painter.translate(topLeft);
    painter.scale(1 / m_scale, 1 / m_scale);
    painter.setPen(m_color);
    layout.draw(&painter, QPointF(0, 0));
    painter.restore();
}

ReviewOverlayBox layoutViewerReviewComment(const QString &body,
    const ReviewCommentPresentation &presentation, const QSizeF &photoSize, double scale)
{
    const double s = reviewOverlayScale(scale);
    // At scale 1 a photo 100 wide leaves 72 for the text, one 1000 wide gives the full 300. The
    // floor of 1 keeps the width positive on tiny photos. The limit is multiplied by s again
    // below, as the text is laid out in screen pixels.
    const double maxWidth =
        std::min(kCommentMaxWidth / s, std::max(1.0, photoSize.width() - kCommentSideMargin / s));
    const QColor color = QColor::fromRgba(presentation.color());
    ReviewOverlayText text(body, overlayFont(presentation.fontSize(), QFont::Medium), color,
        maxWidth * s, kCommentLineHeight, s);
    const double width = text.size().width() + kCommentPaddingX / s;
    const double height = text.size().height() + kCommentPaddingY / s;
    // Keeps the bubble on the photo: a label at 0.9 of a width of 1000 with a bubble 200 wide
    // moves from 900 to 800. The inner max keeps the upper bound from falling below 0, which
    // std::clamp does not allow; a bubble wider than the photo starts at 0 and sticks out on the
    // right.
    const double left = std::clamp(presentation.label().x() * photoSize.width(), 0.0,
        std::max(0.0, photoSize.width() - width));
    const double top = std::clamp(presentation.label().y() * photoSize.height(), 0.0,
        std::max(0.0, photoSize.height() - height));
    return { QRectF(left, top, width, height), std::move(text) };
}

ReviewOverlayBox layoutViewerReviewRequestLabel(
    const QPointF &start, const QPointF &end, const QString &label, bool measured, double scale)
{
    const double s = reviewOverlayScale(scale);
    const double fontSize = measured ? kMeasuredLabelFontSize : kOpenLabelFontSize;
    ReviewOverlayText text(
        label, overlayFont(fontSize, QFont::DemiBold), Qt::white, kLabelMaxWidth, 0, s);
    const double width = text.size().width() + kLabelPaddingX / s;
    const double height = text.size().height() + kLabelPaddingY / s;
    // The label is not clamped to the photo, so near an edge it may reach past it.
    const QPointF middle = (start + end) / 2;
    return { QRectF(middle.x() - width / 2, middle.y() - height / 2, width, height),
        std::move(text) };
}

} // namespace korvane
