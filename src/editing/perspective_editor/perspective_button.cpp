/*
 * Paints a flat button from its look and sizes it to its text and optional glyph. Setters store a
 * value and ask for a new layout or repaint; the size hints and the painting share textFont() and
 * the same paddings, so they must change together. The busy mark is a child widget that draws
 * itself over the painted background.
 */
#include "editing/perspective_editor/perspective_button.h"

#include "look/material_icons.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

constexpr int kHorizontalPadding = 10;
constexpr int kGlyphSize = 16;
constexpr int kGlyphGap = 6;
constexpr qreal kDisabledOpacity = 0.38;

} // namespace

PerspectiveButton::PerspectiveButton(
    const QString &text, std::optional<char16_t> glyph, QWidget *parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
{
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PerspectiveButton::setLook(const PerspectiveButtonLook &look)
{
    // An equal look returns early, so callers may set it on each refresh without causing a layout
    // pass.
    if (m_look == look) {
        return;
    }
    m_look = look;
    updateGeometry();
    update();
}

void PerspectiveButton::setGlyph(std::optional<char16_t> glyph)
{
    m_glyph = glyph;
    updateGeometry();
    update();
}

// The mark held before is deleted first, so the argument must be another widget or null, which
// leaves the button without one.
void PerspectiveButton::setBusyMark(QWidget *mark)
{
    delete m_busyMark;
    m_busyMark = mark;
    if (m_busyMark) {
        m_busyMark->setParent(this);
        // Clicks on the mark go through to the button.
        m_busyMark->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_busyMark->setVisible(m_busy);
        // Centres the new mark at once; the handler does not read its event, so null is fine.
        resizeEvent(nullptr);
    }
}

// Changes only what is drawn. The button stays clickable unless it is disabled separately.
void PerspectiveButton::setBusy(bool busy)
{
    m_busy = busy;
    if (m_busyMark) {
        m_busyMark->setVisible(busy);
    }
    update();
}

QFont PerspectiveButton::textFont() const
{
    QFont font = this->font();
    font.setPointSizeF(m_look.pointSize);
    font.setWeight(m_look.bold ? QFont::DemiBold : QFont::Medium);
    return font;
}

QSize PerspectiveButton::sizeHint() const
{
    const QFontMetricsF metrics(textFont());
    // A text 80.2 wide with a glyph gives 20 + 80.2 + 16 + 6 = 122.2, rounded up to 123 so that
    // the text is not elided.
    qreal width = 2 * kHorizontalPadding + metrics.horizontalAdvance(text());
    if (m_glyph) {
        width += kGlyphSize + (text().isEmpty() ? 0 : kGlyphGap);
    }
    return QSize(int(std::ceil(width)), 36).expandedTo(m_minimum);
}

QSize PerspectiveButton::minimumSizeHint() const
{
    // Leaves about 24 pixels for text: at most 66 in width with a glyph and 44 without.
    const int glyph = m_glyph ? kGlyphSize + kGlyphGap : 0;
    return QSize(
        std::min(sizeHint().width(), 2 * kHorizontalPadding + glyph + 24), sizeHint().height());
}

void PerspectiveButton::resizeEvent(QResizeEvent *)
{
    if (m_busyMark) {
        const QSize mark = m_busyMark->sizeHint().boundedTo(size());
        m_busyMark->setGeometry(
            QRect(QPoint((width() - mark.width()) / 2, (height() - mark.height()) / 2), mark));
    }
}

void PerspectiveButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        painter.setOpacity(kDisabledOpacity);
    }
    // The half-pixel inset puts the one-pixel border on whole pixels and keeps it inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(m_look.border.alpha() > 0 ? QPen(m_look.border, 1) : QPen(Qt::NoPen));
    painter.setBrush(m_look.fill);
    painter.drawRoundedRect(box, m_look.radius, m_look.radius);
    if (hasFocus()) {
        painter.setPen(QPen(m_look.text, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(2, 2, -2, -2), m_look.radius - 2, m_look.radius - 2);
    }
    // A busy button without a mark goes on to draw its usual content.
    if (m_busy && m_busyMark) {
        return;
    }
    const QFont font = textFont();
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text());
    qreal contentWidth = textWidth;
    if (m_glyph) {
        contentWidth += kGlyphSize + (text().isEmpty() ? 0 : kGlyphGap);
    }
    // Content that is too wide starts at the padding instead of a negative x, so it is cut only on
    // the right.
    qreal x = std::max<qreal>(kHorizontalPadding, (width() - contentWidth) / 2);
    if (m_glyph) {
        paintMaterialIcon(painter, QRectF(x, (height() - kGlyphSize) / 2.0, kGlyphSize, kGlyphSize),
            *m_glyph, kGlyphSize, m_look.text);
        x += kGlyphSize + kGlyphGap;
    }
    painter.setFont(font);
    painter.setPen(m_look.text);
    const qreal room = width() - x - kHorizontalPadding / 2.0;
    painter.drawText(QRectF(x, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetricsF(font).elidedText(text(), Qt::ElideRight, room));
}

} // namespace korvane
