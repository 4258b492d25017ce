#pragma once

#include <QWidget>

namespace korvane {

class PerspectiveEditorCanvas;
class PerspectiveEditorState;
class PerspectiveSidePanel;

// The dialog's body: the canvas with the side panel 270 wide on its right, or, narrower than
// 780, the canvas over the panel.
class PerspectiveEditorBody : public QWidget
{
public:
    static constexpr int wideFrom = 780;
    static constexpr int panelWidth = 270;

    explicit PerspectiveEditorBody(PerspectiveEditorState &state, QWidget *parent = nullptr);

    bool isWide() const { return width() >= wideFrom; }
    PerspectiveEditorCanvas *canvas() const { return m_canvas; }
    PerspectiveSidePanel *panel() const { return m_panel; }

    QSize sizeHint() const override { return QSize(1200, 760); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    PerspectiveEditorCanvas *m_canvas;
    PerspectiveSidePanel *m_panel;
};

} // namespace korvane
