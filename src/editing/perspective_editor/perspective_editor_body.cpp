/*
 * Places the canvas and the side panel by hand, without a layout object: a resize recomputes both
 * rectangles from the body's size, so that together they fill it without overlap.
 */
#include "editing/perspective_editor/perspective_editor_body.h"

#include "editing/perspective_editor/perspective_canvas.h"
#include "editing/perspective_editor/perspective_side_panel.h"

#include <algorithm>

namespace korvane {

namespace {

// The panel under the canvas takes this share of the body, at most the cap.
constexpr double kNarrowPanelShare = 0.42;
constexpr int kNarrowPanelCap = 210;

} // namespace

PerspectiveEditorBody::PerspectiveEditorBody(PerspectiveEditorState &state, QWidget *parent)
    : QWidget(parent)
    , m_canvas(new PerspectiveEditorCanvas(state, this))
    , m_panel(new PerspectiveSidePanel(state, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PerspectiveEditorBody::resizeEvent(QResizeEvent *)
{
    if (isWide()) {
        m_canvas->setGeometry(0, 0, width() - panelWidth, height());
        m_panel->setGeometry(width() - panelWidth, 0, panelWidth, height());
        return;
    }
    // The share is cut to whole pixels: a body 405 high gives the panel 170 and the canvas 235.
    // Above 500 the cap holds and further height goes to the canvas.
    const int panelHeight = std::min(int(kNarrowPanelShare * height()), kNarrowPanelCap);
    m_canvas->setGeometry(0, 0, width(), height() - panelHeight);
    m_panel->setGeometry(0, height() - panelHeight, width(), panelHeight);
}

} // namespace korvane
