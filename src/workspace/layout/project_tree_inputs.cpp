/*
 * Translates the page's state into the data and callbacks the project tree works with. Data is
 * copied from `facts`, while the callbacks forward to `actions` or to its structure edits. A
 * callback left unset marks a command that is not on offer, so the conditions here decide what the
 * tree can do. The result holds references to `actions` and must not be used after it is gone.
 */
#include "workspace/layout/project_tree_inputs.h"

#include "workspace/layout/tree_structure_actions.h"

namespace korvane {

KorvaneProjectTreeInputs projectTreeInputs(const WorkspaceLayoutFacts &facts,
    WorkspaceLayoutActions &actions, KorvaneProjectTreeController *controller,
    ViewerCaptureSort captureSort, bool compact)
{
    KorvaneProjectTreeInputs inputs;
    // The visible package wins over the full one; with neither, inputs.package keeps its default
    // value.
    if (const auto &shown = facts.visiblePackage ? facts.visiblePackage : facts.package) {
        inputs.package = *shown;
    }
    if (facts.selectedCapture) {
        inputs.selectedCaptureId = facts.selectedCapture->capture.id;
    }
    inputs.selectedSpaceId = facts.selectedSpaceId;
    // An explicitly selected space comes first; otherwise the space of the selected capture is
    // used, if there is a capture.
    if (!inputs.selectedSpaceId && facts.selectedCapture) {
        inputs.selectedSpaceId = facts.selectedCapture->capture.spaceId;
    }
    inputs.linkedCaptureId = facts.linkedCaptureId;
    inputs.cloudProjectId = facts.cloudProjectId;
    inputs.archivedCaptureIds = facts.archivedCaptureIds;
    inputs.controller = controller;
    const bool structure = facts.structureEditable();
    // The structure edits are offered while editing a project; outside the owner's cloud
    // project their own start check refuses them with its reason.
    WorkspaceTreeStructureActions *edits = actions.treeStructureActions();
    // `edits` may be null when the page has no structure edits, and the folder callbacks below
    // rely on this check before they use it.
    const bool offerEdits = edits && facts.hasPackage() && facts.editToolsAllowed();
    inputs.canEditStructure = structure || offerEdits;
    // Dropping photos needs `structure` itself. With `structure` false and `offerEdits` true, the
    // tree may edit folders and floor levels, but it gets no photo drops and no archive or restore
    // callbacks.
    inputs.canDropPhotos = structure;
    inputs.canManageFloorLevels = structure || offerEdits;
    inputs.captureSort = captureSort;
    inputs.compact = compact;

    inputs.onCaptureSelected = [&actions](const ViewerCapture &capture) {
        actions.selectCaptureFromTree(capture);
    };
    inputs.onSpaceSelected = [&actions](
                                 const KorvaneSpace &space) { actions.selectSpaceFromTree(space); };
    inputs.onCaptureHover = [&actions](const std::optional<ViewerCapture> &capture,
                                const std::optional<QPointF> &position) {
        actions.handleRailHover(capture, position);
    };
    if (facts.cloudProjectId) {
        inputs.onSaveCloudPhotoLocally = [&actions](const ViewerCapture &capture) {
            actions.saveCloudPhotoLocally(capture);
        };
    }
    // Archiving and restoring are one operation with a flag: true archives, false restores.
    if (structure) {
        inputs.onArchiveCapture = [&actions](const ViewerCapture &capture) {
            actions.setCloudPhotoArchived(capture, true);
        };
        inputs.onRestoreCapture = [&actions](const ViewerCapture &capture) {
            actions.setCloudPhotoArchived(capture, false);
        };
    }
    // These callbacks copy the `edits` pointer, so the object behind it has to live as long as the
    // inputs are in use.
    if (offerEdits) {
        inputs.onCreateFolder = [edits](const std::optional<QString> &parentFolderId) {
            edits->createProjectFolder(parentFolderId);
        };
        inputs.onRenameFolder = [edits](const KorvaneFolder &folder) {
            edits->renameProjectFolder(folder);
        };
        inputs.onDeleteFolder = [edits](const KorvaneFolder &folder) {
            edits->deleteProjectFolder(folder);
        };
        inputs.onMoveCaptureToFolder = [edits](
                                           const ViewerCapture &capture, const QString &folderId) {
            edits->moveCaptureToFolder(capture, folderId);
        };
        inputs.onManageFloorLevels = [edits] { edits->manageFloorLevels(); };
    }
    // Archiving a folder has its own condition and depends on neither `structure` nor
    // `offerEdits`.
    if (facts.folderArchiveAvailable) {
        inputs.onArchiveFolder = [&actions](const KorvaneFolder &folder) {
            actions.setFolderArchived(folder, true);
        };
    }
    inputs.onCaptureDragStarted = [&actions](const ViewerCapture &capture) {
        actions.setDraggedTreeCapture(capture);
    };
    // An empty value ends the drag, clearing the capture that onCaptureDragStarted set.
    inputs.onCaptureDragEnded = [&actions] { actions.setDraggedTreeCapture(std::nullopt); };
    return inputs;
}

} // namespace korvane
