#pragma once

#include "look/viewer_tarnel_surface.h"
#include "workspace/layout/top_bar_buttons.h"
#include "workspace/layout/workspace_parts.h"

#include <QHash>

#include <memory>

class QHBoxLayout;

namespace korvane {

class ElidedText;
class ViewerLaunchDestination;
class ViewerTopbarActionButton;

// The workspace's top bar: a raised surface with the brand (where the launch animation parks
// its lockup), the project title and the page's action buttons. Every rebuild hands it the
// page's facts; buttons are kept per action, so a rebuild changes them in place. The buttons
// are surfaces with shadows of their own, so they lie beside the bar's surface, in front of it,
// rather than inside it: surfaces drawn inside surfaces would nest their shadow effects.
class WorkspaceTopBar : public QWidget
{
public:
    static constexpr int minimumBarHeight = 76;

    // `exportMenu`, when given, stands after the presentation button.
    WorkspaceTopBar(WorkspaceLayoutActions &actions,
        std::unique_ptr<WorkspacePart> exportMenu = nullptr, QWidget *parent = nullptr);

    void apply(const WorkspaceLayoutFacts &facts);

    ViewerLaunchDestination *brand() const { return m_brand; }
    ElidedText *title() const { return m_title; }
    // The shown button of an action, or none.
    ViewerTopbarActionButton *buttonFor(TopBarAction action) const;
    // The export menu's widget while it is shown, else none.
    QWidget *exportMenu() const;
    const QList<TopBarButton> &shownButtons() const { return m_shown; }
    ViewerTarnelSurface *surface() const { return m_surface; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateBrandWidth();
    void press(TopBarAction action);

    WorkspaceLayoutActions &m_actions;
    ViewerTarnelSurface *m_surface = nullptr;
    QWidget *m_content = nullptr;
    ViewerLaunchDestination *m_brand = nullptr;
    ElidedText *m_title = nullptr;
    QHBoxLayout *m_buttonRow = nullptr;
    QHash<TopBarAction, ViewerTopbarActionButton *> m_buttons;
    QList<TopBarButton> m_shown;
    std::unique_ptr<WorkspacePart> m_exportMenu;
    QWidget *m_exportWidget = nullptr;
    bool m_titleShown = false;
};

} // namespace korvane
