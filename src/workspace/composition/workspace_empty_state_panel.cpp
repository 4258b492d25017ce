#include "workspace/composition/workspace_empty_state_panel.h"

#include "look/material_icons.h"
#include "look/viewer_style.h"
#include "markers/tarnel_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

// The panel is dark in both themes, so its texts are light.
const QColor s_panel(0x1B, 0x1B, 0x20);
const QColor s_title(0xF2, 0xF2, 0xF5);
const QColor s_hint(0xB4, 0xB4, 0xBE);
const QColor s_icon(0x8E, 0x8E, 0x9A);
constexpr int s_columnWidth = 420;

QLabel *makeText(int pixelSize, bool bold, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    label->setMaximumWidth(s_columnWidth);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

WorkspaceEmptyStatePanel::WorkspaceEmptyStatePanel(QWidget *parent)
    : QWidget(parent)
    , m_title(makeText(22, true, s_title, this))
    , m_hint(makeText(14, false, s_hint, this))
    , m_addPhoto(new QPushButton(u"Dodaj fotografijo"_s, this))
    , m_importFloorPlan(new QPushButton(u"Uvozi tloris"_s, this))
{
    setObjectName(u"photo-area-empty-state"_s);
    m_title->setObjectName(u"photo-area-empty-title"_s);
    m_hint->setObjectName(u"photo-area-empty-hint"_s);
    m_addPhoto->setObjectName(u"cloud-add-photo-button"_s);
    m_importFloorPlan->setObjectName(u"viewer-empty-import-floor-plan"_s);
    setViewerButtonKind(m_addPhoto, ViewerButtonKind::filled);
    setViewerButtonKind(m_importFloorPlan, ViewerButtonKind::outlined);
    connect(m_addPhoto, &QPushButton::clicked, this, [this] {
        if (m_state.onAddPhoto) {
            m_state.onAddPhoto();
        }
    });
    connect(m_importFloorPlan, &QPushButton::clicked, this, [this] {
        if (m_state.onImportFloorPlan) {
            m_state.onImportFloorPlan();
        }
    });

    auto *icon = new TarnelIcon(
        { .glyph = MaterialIcon{ materialIcons::photoLibrary }, .size = 56, .color = s_icon }, this);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    buttons->addWidget(m_addPhoto);
    buttons->addWidget(m_importFloorPlan);
    buttons->addStretch();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(12);
    column->addStretch();
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    column->addWidget(m_hint, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addLayout(buttons);
    column->addStretch();
    setState({});
}

void WorkspaceEmptyStatePanel::setState(WorkspaceEmptyState state)
{
    m_state = std::move(state);
    m_title->setText(m_state.title);
    m_hint->setText(m_state.hint);
    m_addPhoto->setVisible(m_state.showButtons);
    m_importFloorPlan->setVisible(m_state.showButtons);
    m_addPhoto->setEnabled(m_state.buttonsEnabled);
    m_importFloorPlan->setEnabled(m_state.buttonsEnabled);
}

void WorkspaceEmptyStatePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), s_panel);
}

} // namespace korvane
