#include "workspace/composition/workspace_floor_plan_drop_hint.h"

#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"
#include "markers/tarnel_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

constexpr char16_t s_photoGlyph = 0xe410; // "photo"
constexpr int s_iconSize = 20;
constexpr int s_buttonHeight = 40;
constexpr int s_buttonPaddingX = 16;
constexpr int s_iconGap = 8;

} // namespace

WorkspaceFloorPlanDropHint::WorkspaceFloorPlanDropHint(QWidget *parent)
    : ViewerTarnelSurface(parent)
    , m_label(new QLabel)
{
    setObjectName(u"floor-plan-drop-hint"_s);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setElevation(ViewerTarnelElevation::raised);
    setRadius(14);
    setPadding(QMargins(14, 10, 16, 10));
    const QColor colour = themeOf(this).colorScheme.onSurface;
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(
        new TarnelIcon({ .glyph = MaterialIcon{ s_photoGlyph }, .size = s_iconSize }, row));
    QFont font = m_label->font();
    font.setBold(true);
    font.setPixelSize(14);
    m_label->setFont(font);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, colour);
    m_label->setPalette(palette);
    layout->addWidget(m_label);
    setChild(row);
}

void WorkspaceFloorPlanDropHint::setText(const QString &text)
{
    m_label->setText(text);
    adjustSize();
}

QString WorkspaceFloorPlanDropHint::text() const
{
    return m_label->text();
}

WorkspaceTonalButton::WorkspaceTonalButton(char16_t glyph, const QString &text, QWidget *parent)
    : QPushButton(text, parent)
    , m_glyph(glyph)
{
    setCursor(Qt::PointingHandCursor);
    QFont font = this->font();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    setFont(font);
}

QSize WorkspaceTonalButton::sizeHint() const
{
    const int textWidth = fontMetrics().horizontalAdvance(text());
    return { s_buttonPaddingX * 2 + s_iconSize + s_iconGap + textWidth, s_buttonHeight };
}

void WorkspaceTonalButton::paintEvent(QPaintEvent *)
{
    const ColorScheme &colours = themeOf(this).colorScheme;
    QColor fill = colours.secondaryContainer;
    QColor ink = colours.onSecondaryContainer;
    if (!isEnabled()) {
        fill = colours.onSurface;
        fill.setAlphaF(0.12);
        ink = colours.onSurface;
        ink.setAlphaF(0.38);
    } else if (isDown()) {
        fill = fill.darker(112);
    } else if (underMouse()) {
        fill = fill.darker(106);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const QRectF icon(s_buttonPaddingX, (height() - s_iconSize) / 2.0, s_iconSize, s_iconSize);
    paintMaterialIcon(painter, icon, m_glyph, s_iconSize, ink);
    painter.setPen(ink);
    painter.setFont(font());
    const QRectF label(icon.right() + s_iconGap, 0, width() - icon.right() - s_iconGap, height());
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus()) {
        painter.setPen(QPen(colours.primary, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), box.height() / 2 - 1, box.height() / 2 - 1);
    }
}

} // namespace korvane
