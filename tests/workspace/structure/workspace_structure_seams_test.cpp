// The structure edits the program gives the workspace before its window exists.

#include "workspace/capture_source_reader.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/structure_window/workspace_structure.h"
#include "workspace/workspace_floor_plan_destination_picker.h"
#include "workspace/workspace_floor_plan_marker_dialog.h"
#include "workspace/workspace_floor_plan_targets.h"
#include "workspace/workspace_seams.h"
#include "workspace/workspace_structure_edits.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;

TEST(WorkspaceStructureSeamsTest, EditsRefuseUntilTheWindowIsMade)
{
    KorvaneWorkspaceSeams seams;
    useWorkspaceStructure(seams);
    // ASSERT, as the lines below use the pointer.
    ASSERT_NE(seams.structureEdits, nullptr);
    EXPECT_TRUE(bool(seams.layoutParts));
    EXPECT_FALSE(seams.structureEdits->allowsPhotoReassignment());
    // From the workspace, not the grid, with no window to edit in.
    EXPECT_FALSE(seams.structureEdits->canStartStructureEdit(u"Sidranje fotografij"_s, false));
    // The first call gives a check that can be kept; the second runs it, and with no window it
    // must answer false.
    EXPECT_FALSE(seams.structureEdits->captureScope()());
    // The future must be finished at once, so a caller that waits for the link isn't left hanging.
    // It says nothing about success.
    EXPECT_TRUE(
        seams.structureEdits->linkCaptureToFloorPlan(u"plan"_s, { 0.5, 0.5 }, u"photo"_s, {})
            .isFinished());
}

} // namespace
} // namespace korvane
