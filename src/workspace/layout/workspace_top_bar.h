#pragma once

#include "look/viewer_tarnel_surface.h"
#include "workspace/layout/top_bar_buttons.h"

#include <QHash>

class QHBoxLayout;

namespace korvane {

class ElidedText;
class ViewerLaunchDestination;
class ViewerTopbarActionButton;

// The workspace's top bar: a raised surface with the brand (where the launch animation parks
// its lockup), the project title and the page's action buttons. Every rebuild hands it the
// page's facts; buttons are kept per action, so a rebuild changes them in place.
class WorkspaceTopBar : public ViewerTarnelSurface
{
public:
    static constexpr int minimumBarHeight = 76;

    WorkspaceTopBar(WorkspaceLayoutActions &actions, QWidget *parent = nullptr);

    void apply(const WorkspaceLayoutFacts &facts);

    ViewerLaunchDestination *brand() const { return m_brand; }
    ElidedText *title() const { return m_title; }
    // The shown button of an action, or none.
    ViewerTopbarActionButton *buttonFor(TopBarAction action) const;
    const QList<TopBarButton> &shownButtons() const { return m_shown; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateBrandWidth();
    void press(TopBarAction action);

    WorkspaceLayoutActions &m_actions;
    ViewerLaunchDestination *m_brand = nullptr;
    ElidedText *m_title = nullptr;
    QHBoxLayout *m_buttonRow = nullptr;
    QHash<TopBarAction, ViewerTopbarActionButton *> m_buttons;
    QList<TopBarButton> m_shown;
    bool m_titleShown = false;
};

} // namespace korvane
