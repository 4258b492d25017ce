/*
 * Lays out and paints the panel that takes the photo view's place when there is nothing to show.
 * The constructor builds the widgets once, in a centred column of fixed width; `setState` then
 * changes texts, visibility and enabled state and works out the column's height again. The click
 * handlers look up their callbacks in the stored state, so a new state needs no new connections.
 */
#include "workspace/composition/workspace_empty_state_panel.h"

#include "look/material_icons.h"
#include "look/viewer_style.h"
#include "markers/icon_widgets/tarnel_icon.h"
#include "workspace/composition/workspace_tonal_button.h"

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
// Used both as the column's width and as the width for which `setState` asks the height. The two
// must stay equal, or wrapped text would be cut off or leave a gap.
constexpr int s_columnWidth = 420;
constexpr char16_t s_uploadGlyph = 0xe2c6; // "file_upload"

// Makes a centred, wrapping label. The colour goes into the palette's WindowText role, which
// QLabel uses for plain text.
QLabel *makeText(int pixelSize, bool bold, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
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
    , m_importFloorPlan(new WorkspaceTonalButton(s_uploadGlyph, u"Uvozi tloris"_s, this))
{
    setObjectName(u"photo-area-empty-state"_s);
    m_title->setObjectName(u"photo-area-empty-title"_s);
    m_hint->setObjectName(u"photo-area-empty-hint"_s);
    m_addPhoto->setObjectName(u"cloud-add-photo-button"_s);
    m_importFloorPlan->setObjectName(u"viewer-empty-import-floor-plan"_s);
    setViewerButtonKind(m_addPhoto, ViewerButtonKind::filled);
    connect(m_addPhoto, &QPushButton::clicked, this, [this] {
        // The state may come without a callback, as the default one set by the constructor can,
        // and calling an empty std::function would throw.
        if (m_state.onAddPhoto) {
            m_state.onAddPhoto();
        }
    });
    connect(m_importFloorPlan, &QPushButton::clicked, this, [this] {
        if (m_state.onImportFloorPlan) {
            m_state.onImportFloorPlan();
        }
    });

    // A column of fixed width, so that the wrapped texts get their full height.
    auto *column = m_column = new QWidget(this);
    column->setFixedWidth(s_columnWidth);
    TarnelIconOptions iconOptions;
    iconOptions.glyph = MaterialIcon{ materialIcons::photoLibrary };
    iconOptions.size = 56;
    iconOptions.color = s_icon;
    auto *icon = new TarnelIcon(iconOptions, column);
    // The labels and buttons were created as children of the panel, before the column existed.
    // They move into it here, so that their positions are relative to the column.
    m_title->setParent(column);
    m_hint->setParent(column);
    m_addPhoto->setParent(column);
    m_importFloorPlan->setParent(column);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    buttons->addWidget(m_addPhoto);
    buttons->addWidget(m_importFloorPlan);
    buttons->addStretch();
    auto *rows = new QVBoxLayout(column);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    rows->addWidget(icon, 0, Qt::AlignHCenter);
    rows->addSpacing(4);
    rows->addWidget(m_title);
    rows->addWidget(m_hint);
    rows->addSpacing(8);
    rows->addLayout(buttons);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 32);
    // Equal stretches above and below keep the column centred vertically.
    outer->addStretch();
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch();
    // Comes last because `setState` reads the column's layout, which must exist by then.
    setState({});
}

// Replaces the whole state. Texts and visibility are set before the height is measured, since both
// change how much room the column needs.
void WorkspaceEmptyStatePanel::setState(WorkspaceEmptyState state)
{
    m_state = std::move(state);
    m_title->setText(m_state.title);
    m_hint->setText(m_state.hint);
    m_addPhoto->setVisible(m_state.showButtons);
    m_importFloorPlan->setVisible(m_state.showButtons);
    m_addPhoto->setEnabled(m_state.buttonsEnabled);
    m_importFloorPlan->setEnabled(m_state.buttonsEnabled);
    // A box layout does not give an aligned widget the height its width needs. Without wrapped
    // text the layout has no height for a width (-1): its size hint's height is the one.
    const int height = m_column->layout()->heightForWidth(s_columnWidth);
    m_column->setFixedHeight(height >= 0 ? height : m_column->layout()->sizeHint().height());
}

void WorkspaceEmptyStatePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Fills the whole panel first; the child widgets are painted on top.
    painter.fillRect(rect(), s_panel);
}

} // namespace korvane
