/*
 * Checks which toolbar controls follow from a set of editor facts and whether they are enabled or
 * selected. The tests fill an EditorToolbarFacts, pass it to editorToolbarControls and search the
 * returned row, with no widget involved. An absent control and a disabled one are different
 * results: the lookup gives null for the first, and the enabled flag tells the second.
 */
#include "workspace/editor/editor_toolbar_model.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;

// Gives a pointer into row, or null when no control has the key. Keep the row in a variable that
// outlives the pointer, as one into a temporary list would dangle.
const EditorToolbarControl *find(const QList<EditorToolbarControl> &row, const QString &key)
{
    for (const EditorToolbarControl &control : row) {
        if (control.key == key) {
            return &control;
        }
    }
    return nullptr;
}

// Finds a control by its visible label; the first match wins and the pointer has the same lifetime
// as in find.
const EditorToolbarControl *findText(const QList<EditorToolbarControl> &row, const QString &text)
{
    for (const EditorToolbarControl &control : row) {
        if (control.text == text) {
            return &control;
        }
    }
    return nullptr;
}

TEST(EditorToolbarModel, AreaDraftDecidesFinishAndCancel)
{
    // Three points are needed to finish an area, but one is enough to have something to cancel. At
    // zero points both controls are still in the row, merely disabled.
    const struct
    {
        int points;
        bool finish;
        bool cancel;
    } cases[] = { { 0, false, false }, { 1, false, true }, { 2, false, true }, { 3, true, true } };
    for (const auto &item : cases) {
        EditorToolbarFacts facts;
        facts.tool = ViewerEditorTool::area;
        facts.areaDraftPoints = item.points;
        const auto row = editorToolbarControls(facts);
        ASSERT_TRUE(find(row, u"editor-finish-area"_s));
        EXPECT_EQ(find(row, u"editor-finish-area"_s)->enabled, item.finish) << item.points;
        EXPECT_EQ(findText(row, u"Prekliči površino"_s)->enabled, item.cancel) << item.points;
        EXPECT_TRUE(find(row, u"editor-tool-area"_s)->selected);
    }
    // Default facts select the select tool, and finish and cancel are then left out of the row.
    EditorToolbarFacts select;
    const auto row = editorToolbarControls(select);
    EXPECT_FALSE(find(row, u"editor-finish-area"_s));
    EXPECT_FALSE(findText(row, u"Prekliči površino"_s));
    EXPECT_TRUE(find(row, u"editor-tool-select"_s)->selected);
}

TEST(EditorToolbarModel, FreshEditingDisablesHistoryDeleteSaveAndPublish)
{
    EditorToolbarFacts facts;
    // The publish control exists only for an owner here, so without this flag the lookup would
    // give null and its enabled state could not be checked.
    facts.cloudOwner = true;
    const auto row = editorToolbarControls(facts);
    for (const QString key : { u"editor-undo"_s, u"editor-redo"_s, u"editor-delete"_s,
             u"editor-save-local"_s, u"editor-publish-cloud"_s }) {
        ASSERT_TRUE(find(row, key)) << key.toStdString();
        EXPECT_FALSE(find(row, key)->enabled) << key.toStdString();
    }
    EXPECT_TRUE(find(row, u"editor-done"_s)->enabled);
    EXPECT_TRUE(find(row, u"editor-perspective"_s)->enabled);
}

TEST(EditorToolbarModel, LocalPackageAndOwnersCloudProject)
{
    EditorToolbarFacts local;
    local.hasDirtyEdits = true;
    const auto localRow = editorToolbarControls(local);
    EXPECT_FALSE(find(localRow, u"cloud-add-photo-button"_s));
    EXPECT_FALSE(find(localRow, u"editor-publish-cloud"_s));
    EXPECT_EQ(localRow.size(), 15);

    // The owner's row grows from 15 entries to 18: the add-photo button, its divider and publish.
    // The dirty flag copied from local is what enables save and publish, which are both off in the
    // fresh editing test.
    EditorToolbarFacts cloud = local;
    cloud.cloudOwner = true;
    const auto cloudRow = editorToolbarControls(cloud);
    EXPECT_EQ(cloudRow.first().key, u"cloud-add-photo-button"_s);
    EXPECT_EQ(cloudRow[1].kind, EditorToolbarControl::Kind::divider);
    EXPECT_TRUE(find(cloudRow, u"editor-publish-cloud"_s)->enabled);
    EXPECT_TRUE(find(cloudRow, u"editor-save-local"_s)->enabled);
    EXPECT_EQ(cloudRow.last().key, u"editor-done"_s);
    EXPECT_EQ(cloudRow.size(), 18); // with the area tool's three, all 21
}

TEST(EditorToolbarModel, SelectionEnablesDelete)
{
    EditorToolbarFacts facts;
    facts.hasSelection = true;
    // Undo and redo have separate facts, so canUndo alone must leave redo disabled.
    facts.canUndo = true;
    const auto row = editorToolbarControls(facts);
    EXPECT_TRUE(find(row, u"editor-delete"_s)->enabled);
    EXPECT_TRUE(find(row, u"editor-undo"_s)->enabled);
    EXPECT_FALSE(find(row, u"editor-redo"_s)->enabled);
}

} // namespace
} // namespace korvane
