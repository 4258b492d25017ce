#pragma once

#include <QWidget>

namespace korvane {

// The right panel: the layer rail and, beside it while editing (or reviewing), the 272 px
// side panel on a base plate. While the page is busy the side panel ignores pointer input
// and takes no keyboard focus.
class RightPanel : public QWidget
{
public:
    static constexpr int kSidePanelWidth = 272;

    RightPanel(QWidget *rail, QWidget *sidePanel, bool busy, QWidget *parent = nullptr);

    QWidget *sidePanel() const { return m_sidePanel; }

private:
    QWidget *m_sidePanel = nullptr;
};

} // namespace korvane
