/*
 * Builds a horizontal row with the side panel on a fixed-width plate first and the rail after it.
 * Either widget may be null and is then left out of the row.
 */
#include "workspace/editor/right_panel.h"

#include "look/viewer_tarnel_surface.h"

#include <QHBoxLayout>

namespace korvane {

namespace {

// Keeps a busy page's side panel out of reach of the pointer and the keyboard.
void blockInput(QWidget *root)
{
    root->setAttribute(Qt::WA_TransparentForMouseEvents);
    root->setFocusPolicy(Qt::NoFocus);
    // findChildren walks the whole subtree but sees only what exists now, so the side panel must
    // be complete before it is blocked.
    for (QWidget *child : root->findChildren<QWidget *>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
        child->setFocusPolicy(Qt::NoFocus);
    }
}

} // namespace

RightPanel::RightPanel(QWidget *rail, QWidget *sidePanel, bool busy, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("viewer-right-panel"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (sidePanel) {
        auto *plate = new ViewerTarnelPanel;
        plate->setChild(sidePanel);
        plate->setFixedWidth(kSidePanelWidth);
        if (busy) {
            blockInput(sidePanel);
        }
        // The accessor hands out the plate, not the widget passed in, and stays null without a
        // side panel.
        m_sidePanel = plate;
        row->addWidget(plate);
    }
    if (rail) {
        rail->setFixedWidth(48);
        row->addWidget(rail);
    }
}

} // namespace korvane
