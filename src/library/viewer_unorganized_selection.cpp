/*
 * Keeps the marks of a photo grid as lists of identities and answers what a click means. The
 * displayed list handed to setDisplayed bounds everything: marking calls ignore ids outside it,
 * and marks and the anchor are pruned when it changes. A click goes through click, which either
 * answers open or passes on to mark. Until setDisplayed has allowed selection, the marking calls
 * do nothing.
 */
#include "library/viewer_unorganized_selection.h"

#include <algorithm>

namespace korvane {

QStringList ViewerUnorganizedSelection::selectionInDisplayOrder() const
{
    QStringList ordered;
    for (const QString &id : m_displayed) {
        if (m_selection.contains(id)) {
            ordered.append(id);
        }
    }
    return ordered;
}

bool ViewerUnorganizedSelection::isEverythingMarked() const
{
    // The empty test is needed because all_of is true for an empty range.
    return !m_displayed.isEmpty()
        && std::all_of(m_displayed.begin(), m_displayed.end(),
            [this](const QString &id) { return m_selection.contains(id); });
}

void ViewerUnorganizedSelection::setDisplayed(const QStringList &displayed, bool selectionPossible)
{
    m_displayed = displayed;
    m_possible = selectionPossible;
    m_selection.removeIf([&displayed](const QString &id) { return !displayed.contains(id); });
    if (m_anchor && !displayed.contains(*m_anchor)) {
        m_anchor.reset();
    }
    if (!selectionPossible) {
        clear();
    }
}

ViewerUnorganizedSelection::ClickResult ViewerUnorganizedSelection::click(
    const QString &id, bool ctrl, bool shift)
{
    // This comes before the check of the id, so open is answered even for an id that is not
    // displayed.
    if (!m_possible || (!m_marking && !ctrl && !shift)) {
        return ClickResult::open;
    }
    if (!m_displayed.contains(id)) {
        return ClickResult::ignored;
    }
    mark(id, ctrl, shift);
    return ClickResult::marked;
}

void ViewerUnorganizedSelection::mark(const QString &id, bool ctrl, bool shift)
{
    if (!m_possible || !m_displayed.contains(id)) {
        return;
    }
    m_marking = true;
    if (!shift) {
        // removeOne both tests and unmarks: when it finds nothing, the photo was unmarked and is
        // added.
        if (!m_selection.removeOne(id)) {
            m_selection.append(id);
        }
        m_anchor = id;
        return;
    }
    // Shift alone replaces the earlier marks with the range; Ctrl with Shift adds the range to
    // them.
    if (!ctrl) {
        m_selection.clear();
    }
    const qsizetype to = m_displayed.indexOf(id);
    // With A to E shown, the anchor on B and a Shift click on D, from is 1 and to is 3, so B, C
    // and D are marked. Without an anchor the range is the clicked photo alone.
    const qsizetype from = m_anchor ? m_displayed.indexOf(*m_anchor) : -1;
    const qsizetype first = from < 0 ? to : std::min(from, to);
    const qsizetype last = from < 0 ? to : std::max(from, to);
    for (qsizetype i = first; i <= last; ++i) {
        if (!m_selection.contains(m_displayed[i])) {
            m_selection.append(m_displayed[i]);
        }
    }
    // An existing anchor stays put, so a further Shift click measures its range from the same
    // photo.
    if (!m_anchor || from < 0) {
        m_anchor = id;
    }
}

void ViewerUnorganizedSelection::selectAll()
{
    if (!m_possible) {
        return;
    }
    m_marking = true;
    m_selection = m_displayed;
    m_anchor = m_displayed.isEmpty() ? std::nullopt : std::optional(m_displayed.first());
}

void ViewerUnorganizedSelection::clear()
{
    m_selection.clear();
    m_anchor.reset();
    m_marking = false;
}

void ViewerUnorganizedSelection::markFromMenu(const QString &id)
{
    if (!m_possible || !m_displayed.contains(id)) {
        return;
    }
    m_marking = true;
    if (!m_selection.contains(id)) {
        m_selection.append(id);
    }
    m_anchor = id;
}

void ViewerUnorganizedSelection::prepareMenu(const QString &id)
{
    if (m_marking && m_displayed.contains(id) && !m_selection.contains(id)) {
        m_selection.append(id);
    }
}

QStringList ViewerUnorganizedSelection::menuTargets(const QString &id) const
{
    return m_selection.contains(id) ? m_selection : QStringList{ id };
}

} // namespace korvane
