/*
 * Decides which controls the editing toolbar shows, in which order and in which state. The
 * controller's state is first reduced to a plain set of facts, and the row is then computed from
 * those facts alone, so equal facts give equal rows. Small builders fill in the descriptions, and
 * the command in a button's description says what a press asks for; nothing is carried out here.
 */
#include "workspace/editor/editor_toolbar_model.h"

#include "editing/edit_controller.h"
#include "workspace/editor/editor_glyphs.h"

namespace korvane {

using namespace Qt::StringLiterals;
using Kind = EditorToolbarControl::Kind;
using Command = EditorToolbarCommand;

EditorToolbarFacts editorToolbarFactsOf(
    const ViewerEditController &editor, bool hasDirtyEdits, bool cloudOwner)
{
    // Filled by position, so the order must follow the fields of the struct; several neighbours
    // are bools, and swapping two would still compile.
    return { editor.tool(), int(editor.draftAreaPoints().size()), editor.canUndo(),
        editor.canRedo(), editor.selection().has_value(), hasDirtyEdits, cloudOwner };
}

namespace {

EditorToolbarControl divider()
{
    // A default control is a divider, because that is the initial kind.
    return {};
}

EditorToolbarControl button(Kind kind, const QString &key, const QString &text, char16_t glyph,
    Command command, bool enabled = true)
{
    return { kind, key, text, glyph, enabled, false, command, std::nullopt };
}

EditorToolbarControl toolButton(const EditorToolbarFacts &facts, ViewerEditorTool tool,
    const QString &key, const QString &text, char16_t glyph)
{
    // The current tool's button is the selected one; the tool is stored as well, so that the
    // handler knows which one to set.
    return { Kind::toolButton, key, text, glyph, true, facts.tool == tool, Command::setTool, tool };
}

} // namespace

QList<EditorToolbarControl> editorToolbarControls(const EditorToolbarFacts &facts)
{
    namespace g = editorGlyphs;
    QList<EditorToolbarControl> row;
    if (facts.cloudOwner) {
        row << button(Kind::toolButton, u"cloud-add-photo-button"_s,
            u"Dodaj fotografijo v projekt"_s, g::addPhoto, Command::addPhoto)
            << divider();
    }
    row << toolButton(
        facts, ViewerEditorTool::pan, u"editor-tool-pan"_s, u"Premik pogleda"_s, g::pan)
        << toolButton(facts, ViewerEditorTool::select, u"editor-tool-select"_s,
               u"Izberi in premakni"_s, g::nearMe)
        << toolButton(facts, ViewerEditorTool::line, u"editor-tool-line"_s, u"Dodaj merilno črto"_s,
               g::ruler)
        << toolButton(facts, ViewerEditorTool::area, u"editor-tool-area"_s, u"Dodaj površino"_s,
               g::polyline)
        << toolButton(facts, ViewerEditorTool::text, u"editor-tool-text"_s, u"Dodaj zapis"_s,
               g::textFields)
        << toolButton(facts, ViewerEditorTool::marker, u"editor-tool-marker"_s, u"Dodaj oznako"_s,
               g::addLocation)
        << button(Kind::toolButton, u"editor-perspective"_s, u"Perspektiva · samodejno / ročno"_s,
               g::transform, Command::perspective);
    // The draft's controls exist only while the area tool is on. A draft of 2 points can be
    // cancelled but not finished; the third point enables finishing. Cancel has no key, so its
    // button gets no object name to be looked up by.
    if (facts.tool == ViewerEditorTool::area) {
        row << divider()
            << button(Kind::iconButton, u"editor-finish-area"_s, u"Zaključi površino"_s, g::done,
                   Command::finishArea, facts.areaDraftPoints >= 3)
            << button(Kind::iconButton, QString(), u"Prekliči površino"_s, g::close,
                   Command::cancelArea, facts.areaDraftPoints >= 1);
    }
    row << divider()
        << button(Kind::iconButton, u"editor-undo"_s, u"Razveljavi (Ctrl+Z)"_s, g::undo,
               Command::undo, facts.canUndo)
        << button(Kind::iconButton, u"editor-redo"_s, u"Ponovi (Ctrl+Y)"_s, g::redo, Command::redo,
               facts.canRedo)
        << button(Kind::iconButton, u"editor-delete"_s, u"Izbriši izbrani element (Delete)"_s,
               g::deleteOutline, Command::deleteSelected, facts.hasSelection)
        << divider()
        << button(Kind::iconButton, u"editor-save-local"_s,
               u"Shrani novo lokalno revizijo (Ctrl+Shift+S)"_s, g::saveAs, Command::saveLocal,
               facts.hasDirtyEdits);
    // Shares its enabled flag with the local save: without dirty edits both are greyed.
    if (facts.cloudOwner) {
        row << button(Kind::filledButton, u"editor-publish-cloud"_s, u"Objavi"_s, g::cloudUpload,
            Command::publish, facts.hasDirtyEdits);
    }
    // Only the kind matters here; the toolbar builds no button for a gap, so its default command
    // is never sent.
    EditorToolbarControl gap;
    gap.kind = Kind::gap;
    row << gap
        << button(Kind::filledButton, u"editor-done"_s, u"Končano"_s, g::done, Command::done);
    return row;
}

} // namespace korvane
