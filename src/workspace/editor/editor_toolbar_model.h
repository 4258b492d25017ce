#pragma once

#include "canvas/editor_tool.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvane {

class ViewerEditController;

// What the editor toolbar reads of the edit controller and the page.
struct EditorToolbarFacts
{
    ViewerEditorTool tool = ViewerEditorTool::select;
    int areaDraftPoints = 0;
    bool canUndo = false;
    bool canRedo = false;
    bool hasSelection = false;
    bool hasDirtyEdits = false; // the tab holds changes not saved, or not published
    bool cloudOwner = false; // the signed-in owner's open cloud project

    bool operator==(const EditorToolbarFacts &) const = default;
};

EditorToolbarFacts editorToolbarFactsOf(
    const ViewerEditController &editor, bool hasDirtyEdits, bool cloudOwner);

// What a control does when pressed.
enum class EditorToolbarCommand {
    addPhoto,
    setTool,
    perspective,
    finishArea,
    cancelArea,
    undo,
    redo,
    deleteSelected,
    saveLocal,
    publish,
    done,
};

// One control of the toolbar row, in the order shown; hidden controls are left out.
struct EditorToolbarControl
{
    enum class Kind { toolButton, iconButton, divider, filledButton, gap };
    Kind kind = Kind::divider;
    QString key; // the control's object name, empty for none
    QString text; // tooltip, and the label of a filled button
    char16_t glyph = 0;
    bool enabled = true;
    bool selected = false;
    EditorToolbarCommand command = EditorToolbarCommand::done;
    std::optional<ViewerEditorTool> tool; // for setTool

    bool operator==(const EditorToolbarControl &) const = default;
};

QList<EditorToolbarControl> editorToolbarControls(const EditorToolbarFacts &facts);

} // namespace korvane
