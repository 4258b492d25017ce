/*
 * Holds the picked ids twice, as an ordered list for reading out and as a hash set for membership
 * tests, and each change is made to both together. Clicks go through toggle, which keeps an anchor
 * for ranges, and viewerGroupValue turns the selection into the state of a folder's check box.
 */
#include "library/viewer_photo_selection.h"

#include <algorithm>

namespace korvane {

void ViewerPhotoSelection::add(const QString &id)
{
    if (!m_lookup.contains(id)) {
        m_lookup.insert(id);
        m_ids.append(id);
    }
}

void ViewerPhotoSelection::remove(const QString &id)
{
    if (m_lookup.remove(id)) {
        m_ids.removeOne(id);
    }
}

void ViewerPhotoSelection::include(const QString &id)
{
    m_active = true;
    add(id);
    m_anchor = id;
}

void ViewerPhotoSelection::clear()
{
    m_ids.clear();
    m_lookup.clear();
    m_active = false;
    m_anchor.reset();
}

void ViewerPhotoSelection::toggle(
    const QString &id, const ViewerCaptureIdSet &visibleIds, bool additive, bool range)
{
    m_active = true;
    const qsizetype p = visibleIds.indexOf(id);
    // Without Shift, or when the clicked id is not visible, that one photo is flipped and becomes
    // the anchor.
    if (!range || p < 0) {
        if (contains(id)) {
            remove(id);
        } else {
            add(id);
        }
        m_anchor = id;
        return;
    }
    qsizetype q = m_anchor ? visibleIds.indexOf(*m_anchor) : -1;
    if (!additive) {
        m_ids.clear();
        m_lookup.clear();
    }
    // With no visible anchor the range is just the clicked photo. Else, for visible a, b, c, d
    // with the anchor at c, a click on a adds a, b and c, and the anchor stays at c.
    if (q < 0) {
        q = p;
    }
    for (qsizetype i = std::min(p, q); i <= std::max(p, q); ++i) {
        add(visibleIds.at(i));
    }
    if (!m_anchor) {
        m_anchor = id;
    }
}

void ViewerPhotoSelection::toggleGroup(const ViewerCaptureIdSet &groupIds)
{
    m_active = true;
    // An empty group counts as fully selected here, so nothing changes but the mode.
    const bool all = std::all_of(
        groupIds.begin(), groupIds.end(), [this](const QString &id) { return contains(id); });
    for (const QString &id : groupIds) {
        if (all) {
            remove(id);
        } else {
            add(id);
        }
    }
}

void ViewerPhotoSelection::selectAll(const ViewerCaptureIdSet &ids)
{
    m_active = true;
    for (const QString &id : ids) {
        add(id);
    }
}

void ViewerPhotoSelection::retain(const QSet<QString> &keep)
{
    ViewerCaptureIdSet kept;
    for (const QString &id : std::as_const(m_ids)) {
        if (keep.contains(id)) {
            kept.append(id);
        } else {
            m_lookup.remove(id);
        }
    }
    m_ids = kept;
    if (m_anchor && !keep.contains(*m_anchor)) {
        m_anchor.reset();
    }
}

ViewerGroupValue viewerGroupValue(
    const ViewerPhotoSelection &selection, const ViewerCaptureIdSet &ids)
{
    const qsizetype selected = std::count_if(
        ids.begin(), ids.end(), [&](const QString &id) { return selection.contains(id); });
    // Tested first, so that an empty group gives none rather than all.
    if (selected == 0) {
        return ViewerGroupValue::none;
    }
    return selected == ids.size() ? ViewerGroupValue::all : ViewerGroupValue::some;
}

} // namespace korvane
