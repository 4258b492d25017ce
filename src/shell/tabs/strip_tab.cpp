/*
 * Boils an open tab down to what the strip draws: id, title and draft note from the tab, unsaved
 * edits and kind from the view state.
 */
#include "shell/tabs/strip_tab.h"

#include "editing/edit_controller.h"
#include "shell/page/page_tab.h"

#include <algorithm>

namespace korvane {

ViewerWorkspaceTab stripTabOf(const PageTab &tab, const PageViewState &state)
{
    ViewerWorkspaceTab shown;
    shown.id = tab.id;
    shown.title = tab.title;
    shown.dirty = std::any_of(state.editors.cbegin(), state.editors.cend(),
        [](const auto &editor) { return editor && editor->isDirty(); });
    shown.project = state.package != nullptr;
    if (tab.isOpenedForDraft()) {
        shown.note = restoredDraftNote();
    }
    return shown;
}

QString restoredDraftNote()
{
    return QStringLiteral("Obnovljeni osnutek");
}

} // namespace korvane
