#pragma once

#include "workspace/layout/workspace_parts.h"

#include <QWidget>

#include <memory>

class QStackedLayout;

namespace korvane {

class PresentationView;
class ViewerLoadingBar;
class ViewerWorkspaceTabs;
class WorkspaceCentre;
class WorkspaceTopBar;

// The main window's screen for the page's state: the presentation view while presentation
// mode is on and a capture is shown, else the workspace: the top bar, and below it the tab
// strip (not on the home screen, nor without tabs) over the centre, with the busy bar across
// the top of that column while the page is busy. The photo view is one widget that moves
// between the capture view, the standalone photo and the presentation view, so that its zoom
// and position survive. The page's shortcuts are bound on it.
class WorkspaceScreen : public QWidget
{
public:
    static constexpr int outerMargin = 20;
    static constexpr int bodyGap = 12;
    static constexpr int tabGap = 8;
    static constexpr int busyBarHeight = 2;

    WorkspaceScreen(WorkspaceLayoutActions &actions, WorkspaceLayoutParts parts,
        std::function<WorkspaceLayoutFacts()> facts, QWidget *parent = nullptr);
    ~WorkspaceScreen() override;

    void apply(const WorkspaceLayoutFacts &facts);

    bool showsPresentation() const;
    WorkspaceTopBar *topBar() const { return m_topBar; }
    ViewerWorkspaceTabs *tabs() const { return m_tabs; }
    WorkspaceCentre *centre() const { return m_centre; }
    PresentationView *presentation() const { return m_presentation; }
    ViewerLoadingBar *busyBar() const { return m_busyBar; }
    QWidget *photo() const { return m_photoWidget; }
    QWidget *hoverOverlay() const { return m_overlayWidget; }
    QWidget *seasonalStage() const { return m_stageWidget; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyWorkspace(const WorkspaceLayoutFacts &facts);
    void placeBusyBar();
    void placeStage();

    // The seasonal sky's band across the top of the screen.
    static constexpr int stageBandHeight = 168;

    WorkspaceLayoutActions &m_actions;
    std::unique_ptr<WorkspacePart> m_photo;
    QWidget *m_photoWidget = nullptr;
    std::unique_ptr<WorkspacePart> m_overlay;
    QWidget *m_overlayWidget = nullptr;
    std::unique_ptr<WorkspacePart> m_stage;
    QWidget *m_stageWidget = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_workspace = nullptr;
    WorkspaceTopBar *m_topBar = nullptr;
    QWidget *m_body = nullptr;
    ViewerWorkspaceTabs *m_tabs = nullptr;
    WorkspaceCentre *m_centre = nullptr;
    ViewerLoadingBar *m_busyBar = nullptr;
    PresentationView *m_presentation = nullptr;
};

} // namespace korvane
