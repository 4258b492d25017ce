/*
 * Paints the chip directly and measures it with the same font and constants, so sizeHint and
 * paintEvent have to change together. Font and colours are looked up in the theme on each use,
 * while text, icon and highlight stay as constructed.
 */
#include "home/library_origin_chip.h"

#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace korvane {

namespace {

constexpr qreal kChipHeight = 22;
constexpr qreal kChipPadding = 9;
constexpr qreal kChipIconSize = 13;
constexpr qreal kChipIconGap = 4;

} // namespace

LibraryOriginChip::LibraryOriginChip(
    const QString &text, char16_t icon, bool highlighted, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_icon(icon)
    , m_highlighted(highlighted)
{
    // The text is only painted, so assistive tools need it as a name.
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont LibraryOriginChip::chipFont() const
{
    QFont font = themeOf(this).textTheme.labelSmall.value_or(TextStyle{}).font();
    font.setWeight(QFont::Black);
    // Capitals are applied when drawing and measuring; m_text keeps its own case.
    font.setCapitalization(QFont::AllUppercase);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

QSize LibraryOriginChip::sizeHint() const
{
    const qreal text = QFontMetricsF(chipFont()).horizontalAdvance(m_text);
    const qreal icon = m_icon ? kChipIconSize + kChipIconGap : 0;
    // Rounded up so that no fraction of the text is lost: a text 50.3 wide with an icon gives 18 +
    // 17 + 50.3 = 85.3, so 86.
    return { int(std::ceil(kChipPadding * 2 + icon + text)), int(kChipHeight) };
}

void LibraryOriginChip::paintEvent(QPaintEvent *)
{
    const ColorScheme &colors = themeOf(this).colorScheme;
    const QColor fill = m_highlighted ? colors.primaryContainer : colors.surfaceContainerHighest;
    const QColor ink = m_highlighted ? colors.onPrimaryContainer : colors.onSurfaceVariant;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const QRectF pill(rect());
    // A radius of half the height makes the ends round: 11 at a height of 22.
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    qreal x = kChipPadding;
    if (m_icon) {
        paintMaterialIcon(painter,
            QRectF(x, (pill.height() - kChipIconSize) / 2, kChipIconSize, kChipIconSize), m_icon,
            kChipIconSize, ink);
        // With an icon the text starts at 9 + 13 + 4 = 26, without one at 9.
        x += kChipIconSize + kChipIconGap;
    }
    painter.setFont(chipFont());
    painter.setPen(ink);
    painter.drawText(
        QRectF(x, 0, pill.width() - x, pill.height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

} // namespace korvane
