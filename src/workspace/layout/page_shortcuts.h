#pragma once

#include "workspace/layout/workspace_layout_page.h"

#include <QKeySequence>
#include <QList>

#include <functional>

class QWidget;

namespace korvane {

// The page's keyboard shortcuts. Each matches its keys exactly (Ctrl+S does not fire while
// Shift is held) and fires again while the key is held.
enum class PageShortcut { presentation, undo, redo, save, saveCopy, removeSelected, escape };

QKeySequence keysOf(PageShortcut shortcut);
inline const QList<PageShortcut> &allPageShortcuts()
{
    static const QList<PageShortcut> all{ PageShortcut::presentation, PageShortcut::undo,
        PageShortcut::redo, PageShortcut::save, PageShortcut::saveCopy,
        PageShortcut::removeSelected, PageShortcut::escape };
    return all;
}

// Carries out a shortcut for the page's state: what it does, or nothing when it does not apply
// now. Escape does the first that applies: drop a pending review placement, leave presentation,
// leave the project grid (not from the home screen), or drop the editor's draft and selection.
void runPageShortcut(
    PageShortcut shortcut, const WorkspaceLayoutFacts &facts, WorkspaceLayoutActions &actions);

// Binds the shortcuts on `place`, firing while the focus is anywhere inside it. A text field
// keeps the keys it uses itself (Delete, Ctrl+Z, Ctrl+Y typed into it edit its text), since it
// claims them before any shortcut fires. `facts` gives the page's state at the moment of the key.
void bindPageShortcuts(
    QWidget &place, std::function<WorkspaceLayoutFacts()> facts, WorkspaceLayoutActions &actions);

} // namespace korvane
