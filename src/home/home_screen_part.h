#pragma once

#include "home/welcome_panel.h"
#include "workspace/layout/workspace_parts.h"

#include <QPointer>

namespace korvane {

class KorvaneViewerPage;
class PageHome;

// The home screen's values and actions as the page holds them now: the section preferences,
// the cloud library with its pictures, marks and grouped inbox, the team part, the recent files
// (without other accounts' cloud copies while signed in) and the card dates.
WelcomePanelInputs welcomePanelInputs(
    PageHome &home, const WorkspaceLayoutFacts &facts, WorkspaceLayoutActions &actions);

// The main window's home part: the welcome panel over the page's home library, updated in
// place on every rebuild of the page, and rebuilt whenever the home library changes.
class HomeScreenPart : public WorkspacePart
{
public:
    HomeScreenPart(PageHome &home, WorkspaceLayoutActions &actions);
    ~HomeScreenPart() override;

    QWidget *update(const WorkspaceLayoutFacts &facts) override;

private:
    PageHome &m_home;
    WorkspaceLayoutActions &m_actions;
    QPointer<WelcomePanel> m_panel;
    QMetaObject::Connection m_changes;
};

} // namespace korvane
