#pragma once

#include "library/name_order/viewer_project_sort.h"
#include "look/viewer_popup_menu_button.h"

#include <functional>

namespace korvane {

// The menu button that picks a project list's order: a sort icon keyed "home-section-" +
// section + "-sort", the four sorts in menu order with the current one ticked. The list of
// local files, ordered by when they were opened, names the date sorts by opening; the tooltip
// always gives the plain label. The caller stores the choice and rebuilds.
class ViewerProjectSortButton : public ViewerPopupMenuButton
{
public:
    ViewerProjectSortButton(ViewerProjectSort sort,
        std::function<void(ViewerProjectSort)> onChanged, const QString &section, bool openedOrder,
        QWidget *parent = nullptr);

    ViewerProjectSort sort() const { return m_sort; }
    void setSort(ViewerProjectSort sort);

    static QList<ViewerMenuEntry> entriesFor(ViewerProjectSort current, bool openedOrder);

private:
    ViewerProjectSort m_sort;
    bool m_openedOrder;
};

} // namespace korvane
