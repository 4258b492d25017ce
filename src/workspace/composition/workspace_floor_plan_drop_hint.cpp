#include "workspace/composition/workspace_floor_plan_drop_hint.h"

#include "markers/icon_widgets/tarnel_icon.h"

#include <QHBoxLayout>
#include <QLabel>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

constexpr char16_t s_photoGlyph = 0xe410; // "photo"
constexpr int s_iconSize = 20;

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
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    TarnelIconOptions icon;
    icon.glyph = MaterialIcon{ s_photoGlyph };
    icon.size = s_iconSize;
    layout->addWidget(new TarnelIcon(icon, row));
    QFont font = m_label->font();
    font.setBold(true);
    font.setPixelSize(14);
    m_label->setFont(font);
    // The text colour follows the theme's palette, also when a subtree switches theme.
    layout->addWidget(m_label);
    setChild(row);
}

void WorkspaceFloorPlanDropHint::setText(const QString &text)
{
    m_label->setText(text);
    // The plate takes the new text's width at once, not after the next layout pass.
    child()->layout()->invalidate();
    child()->updateGeometry(); // drops the size its layout item keeps
    layout()->invalidate();
}

QString WorkspaceFloorPlanDropHint::text() const
{
    return m_label->text();
}

} // namespace korvane
