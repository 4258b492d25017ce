#pragma once

#include "workspace/layout/workspace_layout_page.h"

#include <QList>
#include <QString>

namespace korvane {

// The actions of the top bar, in the order they stand.
enum class TopBarAction {
    account,
    cloudProjects,
    teams,
    sharedProjectNews,
    reviewInbox,
    zoomOut,
    zoomIn,
    fit,
    rotate,
    presentation,
    editMode,
    dataSync,
    settings,
    about,
    openFile,
};

// The badge on a button's icon: none, a small dot in the primary or error colour, or a count.
enum class TopBarBadge { none, primaryDot, errorDot, count };

// One shown button of the top bar as the page's state makes it.
struct TopBarButton
{
    TopBarAction action;
    QString key; // the objectName
    QString tooltip;
    char16_t glyph = 0;
    TopBarBadge badge = TopBarBadge::none;
    int badgeCount = 0;
    bool enabled = true;
    bool selected = false;
    bool emphasized = false; // the edit button while edit tools are allowed

    bool operator==(const TopBarButton &) const = default;
};

// The buttons shown for the page's state, in order, with their tooltip, badge and whether they
// take a press. The view buttons and "about" stay usable while busy.
QList<TopBarButton> topBarButtons(const WorkspaceLayoutFacts &facts);

// The zoom factor of one step in and out.
inline constexpr double topBarZoomStep = 1.12;

// The brand area's width for the top bar's available width: the full lockup (220) when the
// width reaches 440 with a project title shown, or 220 without one; else the compact mark (42).
int topBarBrandWidth(qreal availableWidth, bool titleShown);

} // namespace korvane
