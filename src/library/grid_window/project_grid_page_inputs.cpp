/*
 * Builds the project grid's inputs from the layout's facts and wires the grid's callbacks to the
 * layout's actions. Facts are read once, when the inputs are built, while the structure edits and
 * exports are fetched again when a choice arrives. The callbacks hold the actions by reference, so
 * the actions object must outlive the inputs. A callback left unset means that operation is not
 * given to the grid.
 */
#include "library/grid_window/project_grid_page_inputs.h"

#include "workspace/layout/grid_actions.h"
#include "workspace/layout/workspace_layout_page.h"

namespace korvane {

namespace {

// Copies the grid's ids into the QSet type that the layout's actions take.
QSet<QString> gridIdSet(const ViewerCaptureIdSet &ids)
{
    return QSet<QString>(ids.cbegin(), ids.cend());
}

// Runs `edit` on the structure edits the layout holds when the choice arrives.
void withGridStructure(WorkspaceLayoutActions &actions,
    const std::function<void(WorkspaceGridStructureActions &)> &edit)
{
    // The edits may have gone since the inputs were built; the choice is then dropped without
    // effect.
    if (WorkspaceGridStructureActions *edits = actions.gridStructureActions()) {
        edit(*edits);
    }
}

void addStructureEdits(ViewerProjectGridInputs &inputs, const WorkspaceLayoutFacts &facts,
    WorkspaceLayoutActions &actions)
{
    const WorkspaceGridStructureActions *edits = actions.gridStructureActions();
    // With no structure edits, the move, folder and delete inputs keep their defaults.
    if (!edits) {
        return;
    }
    const bool allowed = edits->canMoveGridCaptures();
    // For example, when moves are allowed but the page is busy, this is false, though the
    // callbacks below are still set. The flag, not a missing callback, tells the grid that moving
    // is off.
    inputs.canMoveCaptures = allowed && !facts.busy && !edits->folderArchiveBusy();
    inputs.canEditFolders = inputs.canMoveCaptures;
    using Edits = WorkspaceGridStructureActions;
    inputs.onMoveCapturesToFolder = [&actions](const ViewerCaptureIdSet &ids,
                                        const std::optional<QString> &folderId) {
        // The inner lambda may capture by reference because withGridStructure runs it before
        // returning.
        withGridStructure(
            actions, [&](Edits &e) { e.moveGridCapturesToFolder(gridIdSet(ids), folderId); });
    };
    inputs.onRenameFolder = [&actions](const KorvaneFolder &folder) {
        withGridStructure(actions, [&](Edits &e) { e.renameProjectFolder(folder); });
    };
    inputs.onCreateFolder = [&actions](const std::optional<QString> &parentFolderId) {
        withGridStructure(actions, [&](Edits &e) { e.createProjectFolder(parentFolderId); });
    };
    inputs.onDeleteFolder = [&actions](const KorvaneFolder &folder) {
        withGridStructure(actions, [&](Edits &e) { e.deleteProjectFolder(folder); });
    };
    inputs.onMoveFolder = [&actions](
                              const QString &folderId, const std::optional<QString> &parentId) {
        withGridStructure(actions, [&](Edits &e) { e.moveProjectFolder(folderId, parentId); });
    };
    // Depends on the permission alone, so unlike moving, deletion stays wired while the page is
    // busy.
    if (allowed) {
        inputs.onDeleteCaptures = [&actions](const ViewerCaptureIdSet &ids) {
            withGridStructure(actions, [&](Edits &e) { e.deleteGridCaptures(gridIdSet(ids)); });
        };
    }
}

} // namespace

ViewerProjectGridInputs projectGridPageInputs(
    const WorkspaceLayoutFacts &facts, WorkspaceLayoutActions &actions)
{
    ViewerProjectGridInputs inputs;
    // The grid shows no folder the archive hides, nor what lies in one, nor an archived photo.
    inputs.package = facts.gridPackage
        ? facts.gridPackage
        : (facts.visiblePackage ? facts.visiblePackage : facts.package);
    inputs.onOpenCapture = [&actions](
                               const ViewerCapture &capture) { actions.openGridCapture(capture); };
    inputs.busy = facts.blockingBusy();
    inputs.currentCapture = facts.selectedCapture;
    // The space is looked up in the full package, not in the one chosen for display. Without a
    // selected space, or with an id that matches none, the initial folder keeps its default.
    if (facts.package && facts.selectedSpaceId) {
        for (const KorvaneSpace &space : facts.package->spaces) {
            if (space.id == *facts.selectedSpaceId) {
                inputs.initialFolderId = space.folderId;
            }
        }
    }
    addStructureEdits(inputs, facts, actions);
    // Photo archiving is withheld during any busy state, as facts.busy is tested here and not
    // blockingBusy.
    if (actions.canArchiveGridCaptures() && !facts.busy) {
        inputs.onArchiveCaptures = [&actions](const ViewerCaptureIdSet &ids) {
            actions.archiveGridCaptures(gridIdSet(ids));
        };
    }
    if (facts.folderArchiveAvailable) {
        inputs.onArchiveFolder = [&actions](const KorvaneFolder &folder) {
            // The fixed true means this entry can only archive a folder, not bring one back.
            actions.setFolderArchived(folder, true);
        };
    }
    // Checked here to decide whether export is offered, and again inside the callback because the
    // exports may be gone by the time a format is chosen.
    if (actions.gridExports()) {
        inputs.onExportCaptures = [&actions](const ViewerCaptureIdSet &ids, const QString &format) {
            if (WorkspaceGridExports *exports = actions.gridExports()) {
                exports->exportGridCaptures(gridIdSet(ids), format);
            }
        };
    }
    return inputs;
}

} // namespace korvane
