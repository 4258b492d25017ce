/*
 * Runs the choice of the capture a project opens on through a table of small projects. Each row
 * lists captures, folders and the id expected to win; captureOf and folderOf turn the short rows
 * into the real model types, and a single parameterized test compares the chosen id with the
 * expected one. The rows cover floor plans by kind, floor plans by name, plan-named hubs, the walk
 * through the folders and the last fallback by name.
 */
#include "shell/tabs/initial_project_capture.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;

// The table fills these fields by position, so their order must not change. Leaving kind out gives
// photo, but a {} written in its place gives the enumerator of value zero instead of this default.
struct CaptureRow
{
    QString id;
    QString photoName;
    qint64 sortOrder = 0;
    KorvaneCaptureKind kind = KorvaneCaptureKind::photo;
    std::optional<QString> folderId;
    QStringList linkTargets; // photo-link markers of its document
    QString originalFileName = u"IMG.jpg"_s;
};

ViewerCapture captureOf(const CaptureRow &row)
{
    ViewerCapture capture;
    capture.capture.id = row.id;
    capture.capture.photoName = row.photoName;
    capture.capture.originalFileName = row.originalFileName;
    capture.capture.sortOrder = row.sortOrder;
    capture.capture.kind = row.kind;
    capture.capture.folderId = row.folderId;
    // Each target becomes a photo-link marker in the capture's document. These links are what can
    // make a capture a hub; a link to itself or to an id outside the list does not count.
    for (const QString &target : row.linkTargets) {
        SketchMarker marker;
        marker.id = u"marker-"_s + target;
        marker.symbol = SketchMarkerSymbol::photoLink;
        marker.targetCaptureId = target;
        capture.capture.document.markers.push_back(marker);
    }
    return capture;
}

// Without a parent the folder stands at the top level. The sort order has an effect only together
// with structureManaged.
KorvaneFolder folderOf(const QString &id, const QString &name, std::optional<QString> parent = {},
    qint64 sortOrder = 0, bool structureManaged = false, bool isProjectRoot = false)
{
    KorvaneFolder folder;
    folder.id = id;
    folder.name = name;
    folder.parentFolderId = parent;
    folder.sortOrder = sortOrder;
    folder.structureManaged = structureManaged;
    folder.isProjectRoot = isProjectRoot;
    return folder;
}

struct SelectionCase
{
    const char *name;
    // List order matters too: of two floor plans with equal sort order 2, the first in the list
    // wins, although the other comes first by name.
    QList<CaptureRow> captures;
    // The walk goes depth first. Structure-managed folders come first by sort order, so order 1
    // named Z beats order 2 named A; the others go by name with numbers read as numbers, so 2
    // comes before 10. Captures directly in the project root are passed over, but its subfolders
    // are walked. A folder with a missing parent or in a parent cycle is not reached, which leaves
    // its captures to the last fallback.
    QList<KorvaneFolder> folders;
    // Empty only for the empty list; every other row expects some capture to be chosen.
    std::optional<QString> expectedId;
};

constexpr auto floorPlan = KorvaneCaptureKind::floorPlan;

// Names match without regard to case and as whole words of ASCII characters: tlorisč matches,
// Tlorisi and tloris_1 do not. Among plan-named hubs, one that another hub links to drops out:
// plan A (order 5) links to plan B (order 0), so A wins. In the last row Slika 10 sorts behind the
// three named slika 2, order 4 loses to 3, and id x comes before y.
const SelectionCase selectionCases[] = {
    { "empty list", {}, {}, std::nullopt },
    { "a single capture", { { u"only"_s, u"Kuhinja"_s } }, {}, u"only"_s },
    { "a floor plan wins over a named one of smaller sort order",
        { { u"named"_s, u"Tloris"_s, 0 }, { u"plan"_s, u"Pritličje"_s, 5, floorPlan } }, {},
        u"plan"_s },
    { "the floor plan of smallest sort order",
        { { u"three"_s, u"A"_s, 3, floorPlan }, { u"one"_s, u"B"_s, 1, floorPlan } }, {},
        u"one"_s },
    { "equal floor plans: the first in the list",
        { { u"first"_s, u"B"_s, 2, floorPlan }, { u"second"_s, u"A"_s, 2, floorPlan } }, {},
        u"first"_s },
    { "Tloris pritličja is a named floor plan",
        { { u"photo"_s, u"Kuhinja"_s, 0 }, { u"named"_s, u"Tloris pritličja"_s, 4 } }, {},
        u"named"_s },
    { "Tlorisi is no named floor plan", { { u"b"_s, u"Tlorisi"_s, 0 }, { u"a"_s, u"Dnevna"_s, 1 } },
        {}, u"a"_s },
    { "Floor-plan is a named floor plan",
        { { u"a"_s, u"Atrij"_s, 0 }, { u"named"_s, u"Floor-plan 1"_s, 1 } }, {}, u"named"_s },
    { "floorplan is a named floor plan",
        { { u"a"_s, u"Atrij"_s, 0 }, { u"named"_s, u"my floorplan"_s, 1 } }, {}, u"named"_s },
    { "FLOOR PLAN is a named floor plan",
        { { u"a"_s, u"Atrij"_s, 0 }, { u"named"_s, u"FLOOR PLAN"_s, 1 } }, {}, u"named"_s },
    { "a letter outside ASCII is no word character: tlorisč still names a floor plan",
        { { u"a"_s, u"Atrij"_s, 0 }, { u"named"_s, u"tlorisč"_s, 1 } }, {}, u"named"_s },
    { "an underscore is a word character: tloris_1 names no floor plan",
        { { u"named"_s, u"tloris_1"_s, 0 }, { u"a"_s, u"Atrij"_s, 1 } }, {}, u"a"_s },
    { "an empty photo name falls back to the original file name",
        { { u"a"_s, u"Atrij"_s, 0 }, { u"file"_s, u""_s, 1, {}, {}, {}, u"tloris.jpg"_s } }, {},
        u"file"_s },
    { "plan kuhinje is no floor plan but a plan-named hub",
        { { u"a"_s, u"Atrij"_s, 0 }, { u"hub"_s, u"plan kuhinje"_s, 2, {}, {}, { u"a"_s } } }, {},
        u"hub"_s },
    { "a hub that is not plan-named does not count",
        { { u"a"_s, u"Atrij"_s, 0 }, { u"hub"_s, u"Kuhinja"_s, 2, {}, {}, { u"a"_s } } }, {},
        u"a"_s },
    { "links only to itself make no hub",
        { { u"a"_s, u"Atrij"_s, 0 }, { u"self"_s, u"plan"_s, 2, {}, {}, { u"self"_s } } }, {},
        u"a"_s },
    { "links to ids not in the list make no hub",
        { { u"a"_s, u"Atrij"_s, 0 }, { u"hub"_s, u"plan"_s, 2, {}, {}, { u"gone"_s } } }, {},
        u"a"_s },
    { "a plan-named hub another hub links to is dropped despite its smaller sort order",
        { { u"b"_s, u"plan B"_s, 0, {}, {}, { u"c"_s } },
            { u"a"_s, u"plan A"_s, 5, {}, {}, { u"b"_s } }, { u"c"_s, u"Kopalnica"_s, 1 } },
        {}, u"a"_s },
    { "hubs linking each other are all kept, the earliest wins",
        { { u"b"_s, u"plan B"_s, 4, {}, {}, { u"a"_s } },
            { u"a"_s, u"plan A"_s, 3, {}, {}, { u"b"_s } } },
        {}, u"a"_s },
    { "first photo of the first folder in folder order",
        { { u"in-10"_s, u"A"_s, 0, {}, u"f10"_s }, { u"in-2"_s, u"Z"_s, 9, {}, u"f2"_s } },
        { folderOf(u"f10"_s, u"10"_s), folderOf(u"f2"_s, u"2"_s) }, u"in-2"_s },
    { "structure-managed folders first, by sort order before name",
        { { u"plain"_s, u"A"_s, 0, {}, u"plain"_s }, { u"late"_s, u"A"_s, 0, {}, u"late"_s },
            { u"early"_s, u"A"_s, 0, {}, u"early"_s } },
        { folderOf(u"plain"_s, u"A"_s), folderOf(u"late"_s, u"A"_s, {}, 2, true),
            folderOf(u"early"_s, u"Z"_s, {}, 1, true) },
        u"early"_s },
    { "folders that are not structure-managed ignore their sort orders",
        { { u"b"_s, u"A"_s, 0, {}, u"fb"_s }, { u"a"_s, u"A"_s, 0, {}, u"fa"_s } },
        { folderOf(u"fb"_s, u"B"_s, {}, 0), folderOf(u"fa"_s, u"A"_s, {}, 9) }, u"a"_s },
    { "depth first: a child comes before the parent's next sibling",
        { { u"child"_s, u"A"_s, 0, {}, u"child"_s }, { u"next"_s, u"A"_s, 0, {}, u"next"_s } },
        { folderOf(u"first"_s, u"1"_s), folderOf(u"next"_s, u"2"_s),
            folderOf(u"child"_s, u"x"_s, u"first"_s) },
        u"child"_s },
    { "within a folder by sort order, then by name",
        { { u"late"_s, u"A"_s, 2, {}, u"f"_s }, { u"b"_s, u"Slika 10"_s, 1, {}, u"f"_s },
            { u"a"_s, u"slika 9"_s, 1, {}, u"f"_s } },
        { folderOf(u"f"_s, u"F"_s) }, u"a"_s },
    { "captures in the project root only by the last fallback",
        { { u"root-z"_s, u"Z"_s, 0, {}, u"root"_s }, { u"root-a"_s, u"a"_s, 5, {}, u"root"_s } },
        { folderOf(u"root"_s, u"Projekt"_s, {}, 0, false, true) }, u"root-a"_s },
    { "the root's children are still walked",
        { { u"root-a"_s, u"A"_s, 0, {}, u"root"_s }, { u"sub"_s, u"Z"_s, 0, {}, u"sub"_s } },
        { folderOf(u"root"_s, u"Projekt"_s, {}, 0, false, true),
            folderOf(u"sub"_s, u"Sub"_s, u"root"_s) },
        u"sub"_s },
    { "folders whose parent is missing are never reached",
        { { u"orphan"_s, u"A"_s, 0, {}, u"orphan"_s }, { u"loose"_s, u"B"_s, 0 } },
        { folderOf(u"orphan"_s, u"O"_s, u"missing"_s) }, u"orphan"_s },
    { "a cycle of parent links ends the walk",
        { { u"c1"_s, u"B"_s, 0, {}, u"c1"_s }, { u"loose"_s, u"A"_s, 0 } },
        { folderOf(u"c1"_s, u"1"_s, u"c2"_s), folderOf(u"c2"_s, u"2"_s, u"c1"_s) }, u"loose"_s },
    { "last fallback: by name, then sort order, then id",
        { { u"y"_s, u"Slika 2"_s, 3 }, { u"x"_s, u"slika 2"_s, 3 }, { u"w"_s, u"Slika 10"_s, 0 },
            { u"v"_s, u"slika 2"_s, 4 } },
        {}, u"x"_s },
};

// Adds nothing of its own; it only ties the table's row type to the parameterized test.
class SelectInitialProjectCaptureTest : public ::testing::TestWithParam<SelectionCase>
{
};

} // namespace

TEST_P(SelectInitialProjectCaptureTest, ChoosesByTheFirstRuleThatYields)
{
    const SelectionCase &c = GetParam();
    // The test instances are named by number only, so the trace is what shows the row's
    // description on a failure.
    SCOPED_TRACE(c.name);
    QList<ViewerCapture> captures;
    for (const CaptureRow &row : c.captures) {
        captures.append(captureOf(row));
    }
    const std::optional<ViewerCapture> chosen = selectInitialProjectCapture(captures, c.folders);
    // Compares ids only. A result without a capture becomes an empty optional, so choosing nothing
    // passes just where nothing is expected.
    EXPECT_EQ(chosen ? std::optional(chosen->capture.id) : std::nullopt, c.expectedId);
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, SelectInitialProjectCaptureTest,
    ::testing::ValuesIn(selectionCases),
    [](const ::testing::TestParamInfo<SelectionCase> &info) { return std::to_string(info.index); });

} // namespace korvane
