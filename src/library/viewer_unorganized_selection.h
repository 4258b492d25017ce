#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvane {

// The marks of the unorganized photos grid, by photo identity: the marked photos in the order
// they were marked, the anchor a Shift range starts from, and whether the grid is marking
// (clicks mark instead of opening). Pure state: the grid feeds it the displayed identities
// and its clicks, and acts on what it answers.
class ViewerUnorganizedSelection
{
public:
    enum class ClickResult { open, marked, ignored };

    const QStringList &selection() const { return m_selection; }
    const std::optional<QString> &anchor() const { return m_anchor; }
    bool isMarking() const { return m_marking; }
    bool isMarked(const QString &id) const { return m_selection.contains(id); }
    // The marked identities in display order.
    QStringList selectionInDisplayOrder() const;
    bool isEverythingMarked() const;

    // New inputs: photos that left drop out of the marks and the anchor; without selection
    // nothing stays marked and marking ends.
    void setDisplayed(const QStringList &displayed, bool selectionPossible);

    // A tile's click: open unless marking, Ctrl or Shift make it a mark.
    ClickResult click(const QString &id, bool ctrl, bool shift);
    // Marks or unmarks a photo (its check box, or a click that marks).
    void mark(const QString &id, bool ctrl, bool shift);
    // "Izberi vse": marking, every photo marked, the anchor on the first.
    void selectAll();
    // "Počisti izbor" and "Končaj označevanje": nothing marked, no anchor, marking ends.
    void clear();
    // "Označi" from the photo menu: marking, the photo marked and made the anchor.
    void markFromMenu(const QString &id);
    // The photo menu opened on `id`: while marking, an unmarked photo joins the marks first.
    void prepareMenu(const QString &id);
    // What a menu action on `id` acts on: every mark when `id` is marked, else `id` alone.
    QStringList menuTargets(const QString &id) const;

private:
    QStringList m_displayed;
    QStringList m_selection;
    std::optional<QString> m_anchor;
    bool m_marking = false;
    bool m_possible = false;
};

} // namespace korvane
