#pragma once

#include "library/viewer_project_grid_inputs.h"

#include <QSet>

namespace korvane {

// The photo selection of one project grid: the selected capture ids in the order they were
// added, whether selection mode is on and where Shift ranges start. Selection mode turns on
// with any change but `clear` and stays on when the set ends up empty.
class ViewerPhotoSelection
{
public:
    ViewerCaptureIdSet ids() const { return m_ids; }
    bool contains(const QString &id) const { return m_lookup.contains(id); }
    bool isActive() const { return m_active; }
    const std::optional<QString> &rangeAnchorId() const { return m_anchor; }
    bool isEmpty() const { return m_ids.isEmpty(); }

    void include(const QString &id);
    void clear();
    // A click on `id`: Control adds to the selection, Shift selects the range of `visibleIds`
    // from the anchor to the photo.
    void toggle(const QString &id, const ViewerCaptureIdSet &visibleIds, bool additive, bool range);
    // Removes the whole group when all of it is selected, else adds all of it.
    void toggleGroup(const ViewerCaptureIdSet &groupIds);
    void selectAll(const ViewerCaptureIdSet &ids);
    // Keeps only the given ids; selection mode is unchanged.
    void retain(const QSet<QString> &keep);

    bool operator==(const ViewerPhotoSelection &) const = default;

private:
    void add(const QString &id);
    void remove(const QString &id);

    ViewerCaptureIdSet m_ids;
    QSet<QString> m_lookup;
    bool m_active = false;
    std::optional<QString> m_anchor;
};

// The state of a folder's group check box over its branch's ids.
enum class ViewerGroupValue { none, some, all };
ViewerGroupValue viewerGroupValue(
    const ViewerPhotoSelection &selection, const ViewerCaptureIdSet &ids);

} // namespace korvane
