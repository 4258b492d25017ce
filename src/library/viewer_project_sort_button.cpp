/*
 * Reports a picked sort to the callback without applying it: the tick, initial value and tooltip
 * move only when setSort is called. The menu entries carry sort names as values, and a selection
 * is turned back into a sort from that name.
 */
#include "library/viewer_project_sort_button.h"

namespace korvane {

namespace {

constexpr char16_t kSortGlyph = 0xe164; // Material "sort"

} // namespace

ViewerProjectSortButton::ViewerProjectSortButton(ViewerProjectSort sort,
    std::function<void(ViewerProjectSort)> onChanged, const QString &section, bool openedOrder,
    QWidget *parent)
    : ViewerPopupMenuButton({}, parent)
    , m_sort(sort)
    , m_openedOrder(openedOrder)
{
    setObjectName(QStringLiteral("home-section-") + section + QStringLiteral("-sort"));
    setIcon(kSortGlyph);
    // Reads the members each time it runs, so a later setSort moves the tick without a new
    // builder.
    setItemBuilder([this] { return entriesFor(m_sort, m_openedOrder); });
    connect(this, &ViewerPopupMenuButton::selected, this,
        [onChanged = std::move(onChanged)](const QVariant &value) {
            // A selection without a value, or an empty callback, is ignored.
            if (value.isValid() && onChanged) {
                onChanged(viewerProjectSortFromName(value.toString()));
            }
        });
    // Sets the starting value and tooltip through the same path as later changes.
    setSort(sort);
}

void ViewerProjectSortButton::setSort(ViewerProjectSort sort)
{
    m_sort = sort;
    setInitialValue(viewerProjectSortName(sort));
    setMenuTooltip(QStringLiteral("Vrstni red projektov · ") + viewerProjectSortLabel(sort));
}

QList<ViewerMenuEntry> ViewerProjectSortButton::entriesFor(
    ViewerProjectSort current, bool openedOrder)
{
    QList<ViewerMenuEntry> entries;
    for (const ViewerProjectSort sort : kViewerProjectSorts) {
        entries.append({ .value = viewerProjectSortName(sort),
            .text = openedOrder ? viewerProjectSortOpenedLabel(sort) : viewerProjectSortLabel(sort),
            .height = 48,
            .checked = sort == current });
    }
    return entries;
}

} // namespace korvane
