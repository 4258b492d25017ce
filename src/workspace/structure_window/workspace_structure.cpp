/*
 * Connects the structure edits to a workspace in two stages that share one slot. The photo
 * placement's seam is handed out at once and answers no until the layout hook has put the parts
 * into the slot; the hook also wraps the project tree's factory, which gives the layout the tree's
 * and the grid's commands. Those commands go on to the shared operations or floor-level flow,
 * while a placement edit builds its draft here and gives it straight to the publisher.
 */
#include "workspace/structure_window/workspace_structure.h"

#include "workspace/korvane_workspace_controller.h"
#include "workspace/layout/grid_actions.h"
#include "workspace/layout/tree_structure_actions.h"
#include "workspace/layout/workspace_layout_controller.h"
#include "workspace/layout/workspace_real_parts.h"
#include "workspace/layout/workspace_screen.h"
#include "workspace/structure/floor_levels_flow.h"
#include "workspace/structure/structure_draft_publisher.h"
#include "workspace/structure/widget_structure_dialogs.h"
#include "workspace/structure/workspace_structure_cloud.h"
#include "workspace/structure/workspace_structure_operations.h"
#include "workspace/structure_window/workspace_structure_page.h"
#include "workspace/workspace_structure_edits.h"

namespace korvane {

namespace {

// Everything the structure edits of one workspace share, made with the window.
struct StructureParts
{
    // `cloudRecords` must not be null: the publisher, the operations and the floor levels are all
    // built from the dereferenced pointer.
    StructureParts(KorvaneWorkspaceController &workspace,
        std::unique_ptr<WorkspaceStructureCloud> cloudRecords)
        : page(workspace)
        , cloud(std::move(cloudRecords))
        , publisher(page, *cloud)
        , operations(page, *cloud, dialogs, publisher)
        , floorLevels(page, *cloud, dialogs)
    {
    }

    // Members are built in this order and destroyed in reverse. The later ones are given
    // references to the page, cloud, dialogs and publisher, so those have to stay declared above
    // them.
    WorkspaceStructurePage page;
    std::unique_ptr<WorkspaceStructureCloud> cloud;
    WidgetStructureDialogs dialogs;
    StructureDraftPublisher publisher;
    WorkspaceStructureOperations operations;
    FloorLevelsFlow floorLevels;
};

// The seams are filled before the workspace exists; its structure parts come with the window.
struct StructureSlot
{
    // May be empty; the base cloud records are then used instead.
    WorkspaceStructureCloudMaker makeCloud;
    // Null until the layout hook first runs, then kept for as long as the slot lives.
    std::unique_ptr<StructureParts> parts;
};

// The photo placement's structure seam over the parts, refusing until the window made them.
class SlotStructureEdits : public WorkspaceStructureEdits
{
public:
    explicit SlotStructureEdits(std::shared_ptr<StructureSlot> slot)
        : m_slot(std::move(slot))
    {
    }

    bool allowsPhotoReassignment() const override
    {
        // Moving a placed photo needs the same cloud permission as a move in the grid, and waits
        // while a folder archive is busy.
        const StructureParts *parts = m_slot->parts.get();
        return parts && parts->cloud->canMoveGridCaptures() && !parts->cloud->folderArchiveBusy();
    }

    bool canStartStructureEdit(const QString &label, bool fromGrid) override
    {
        // Without parts the answer is false and no status text is set, since the operations that
        // would give the reason do not exist yet.
        return m_slot->parts && m_slot->parts->operations.canStartStructureEdit(label, fromGrid);
    }

    std::function<bool()> captureScope() override
    {
        // A predicate that never holds, so work begun before the window made its parts counts as
        // out of scope.
        if (!m_slot->parts) {
            return [] { return false; };
        }
        // The scope is taken now and kept inside the predicate, so a later call tests the
        // situation of this moment and not a newly taken one.
        return [scope = m_slot->parts->operations.structureEditScope()] { return scope.holds(); };
    }

    QFuture<void> linkCaptureToFloorPlan(const QString &floorPlanId, const NormalizedPoint &point,
        const QString &photoId, const WorkspaceStructurePublishTexts &texts) override
    {
        // `publish` runs the builder before it returns, so capturing the arguments by reference is
        // enough even though the publishing itself may finish later.
        return publish(
            [&](const ViewerProjectStructureEditor &editor, const ViewerProjectPackage &package) {
                // The editor takes the photo before the point, the reverse of this method's own
                // order.
                return editor.linkCaptureToFloorPlan(package, floorPlanId, photoId, point);
            },
            texts);
    }

    QFuture<void> moveCaptureToMeasurement(const QString &targetId, const QString &floorPlanId,
        const QString &photoId, const WorkspaceStructurePublishTexts &texts) override
    {
        return publish(
            [&](const ViewerProjectStructureEditor &editor, const ViewerProjectPackage &package) {
                // The editor wants photo, floor plan, target, while this method receives target,
                // floor plan, photo. All three are strings, so a mix-up would still compile.
                return editor.moveCaptureToMeasurement(package, photoId, floorPlanId, targetId);
            },
            texts);
    }

private:
    using Build = std::function<ViewerProjectStructureDraft(
        const ViewerProjectStructureEditor &, const ViewerProjectPackage &)>;

    // Builds a draft from the package as shown and publishes it. Without parts or an open package
    // it returns an already finished future and publishes nothing.
    QFuture<void> publish(const Build &build, const WorkspaceStructurePublishTexts &texts)
    {
        StructureParts *parts = m_slot->parts.get();
        if (!parts) {
            return QtFuture::makeReadyFuture();
        }
        try {
            const std::optional<ViewerProjectPackage> shown = parts->page.displayPackage();
            if (!shown) {
                return QtFuture::makeReadyFuture();
            }
            // The draft is built while the arguments are evaluated, inside the try, so an editor's
            // refusal never reaches the publisher.
            return parts->publisher.publish(
                build(parts->operations.editor(), *shown), texts.progress, texts.success);
        } catch (...) {
            // Turns an exception into a failed future, so the caller meets a failed build in the
            // same place as a failed publish.
            return QtFuture::makeExceptionalFuture(std::current_exception());
        }
    }

    // Shared with the layout hook, so parts made after this object was handed out are seen here at
    // the next call.
    std::shared_ptr<StructureSlot> m_slot;
};

// The tree's commands over the parts.
class TreeStructureActions : public WorkspaceTreeStructureActions
{
public:
    explicit TreeStructureActions(StructureParts &parts)
        : m_parts(parts)
    {
    }

    void createProjectFolder(const std::optional<QString> &parentFolderId) override
    {
        // Leaves `fromGrid` at its default of false, so the tree's edits also need edit mode and
        // the right to edit.
        m_parts.operations.createProjectFolder(parentFolderId);
    }
    void renameProjectFolder(const KorvaneFolder &folder) override
    {
        m_parts.operations.renameProjectFolder(folder);
    }
    void deleteProjectFolder(const KorvaneFolder &folder) override
    {
        m_parts.operations.deleteProjectFolder(folder);
    }
    void moveCaptureToFolder(const ViewerCapture &capture, const QString &folderId) override
    {
        m_parts.operations.moveCaptureToFolder(capture, folderId);
    }
    void manageFloorLevels() override { m_parts.floorLevels.manageFloorLevels(); }

private:
    // Borrowed from the slot, which must outlive these commands.
    StructureParts &m_parts;
};

// The project grid's commands over the parts, each with the grid's start rules.
class GridStructureActions : public WorkspaceGridStructureActions
{
public:
    explicit GridStructureActions(StructureParts &parts)
        : m_parts(parts)
    {
    }

    // Read from the cloud records on each call, so the grid gets the present state and not the one
    // at its making.
    bool canMoveGridCaptures() const override { return m_parts.cloud->canMoveGridCaptures(); }
    bool folderArchiveBusy() const override { return m_parts.cloud->folderArchiveBusy(); }

    void moveGridCapturesToFolder(
        const QSet<QString> &captureIds, const std::optional<QString> &folderId) override
    {
        m_parts.operations.moveGridCapturesToFolder(captureIds, folderId);
    }
    void createProjectFolder(const std::optional<QString> &parentFolderId) override
    {
        // The true marks the edit as the grid's own, which frees it from the tree's demand for
        // edit mode.
        m_parts.operations.createProjectFolder(parentFolderId, true);
    }
    void renameProjectFolder(const KorvaneFolder &folder) override
    {
        m_parts.operations.renameProjectFolder(folder, true);
    }
    void deleteProjectFolder(const KorvaneFolder &folder) override
    {
        m_parts.operations.deleteProjectFolder(folder, true);
    }
    void moveProjectFolder(
        const QString &folderId, const std::optional<QString> &newParentId) override
    {
        // Takes no `fromGrid` flag, as the operation has none to pass on.
        m_parts.operations.moveProjectFolder(folderId, newParentId);
    }
    void deleteGridCaptures(const QSet<QString> &captureIds) override
    {
        m_parts.operations.deleteGridCaptures(captureIds);
    }

private:
    StructureParts &m_parts;
};

} // namespace

void useWorkspaceStructure(KorvaneWorkspaceSeams &seams, WorkspaceStructureCloudMaker makeCloud)
{
    // One slot for both the seam and the hook: filling its parts in the hook is what brings the
    // seam to life.
    auto slot = std::make_shared<StructureSlot>();
    slot->makeCloud = std::move(makeCloud);
    seams.structureEdits = std::make_unique<SlotStructureEdits>(slot);
    // The earlier hook is moved into the new one and runs first, so a tree factory it sets is
    // wrapped below and not lost.
    seams.layoutParts = [previous = std::move(seams.layoutParts), slot](WorkspaceLayoutParts &parts,
                            KorvaneViewerPage &page, KorvaneWorkspaceController &workspace) {
        if (previous) {
            previous(parts, page, workspace);
        }
        // A repeated run keeps the parts made first, because commands already given to the layout
        // refer to them.
        if (!slot->parts) {
            slot->parts = std::make_unique<StructureParts>(workspace,
                slot->makeCloud ? slot->makeCloud(page, workspace)
                                : std::make_unique<WorkspaceStructureCloud>());
        }
        // Falls back to the real tree only if no earlier hook chose one. It is copied out before
        // the member is overwritten, so the wrapper calls the old factory and not itself.
        WorkspacePartFactory tree =
            parts.projectTree ? parts.projectTree : workspaceParts(page, workspace).projectTree;
        // The window's layout exists by the time it makes its parts.
        parts.projectTree = [tree, slot, &workspace](WorkspaceLayoutActions &actions) {
            // Both sets of commands are given here, before the tree is made, so that the tree can
            // already find them in the layout. Without a layout the tree is still made, only
            // without this step.
            if (WorkspaceLayoutController *layout = workspace.layout()) {
                layout->setTreeStructureActions(
                    std::make_shared<TreeStructureActions>(*slot->parts));
                layout->setGridStructureActions(
                    std::make_shared<GridStructureActions>(*slot->parts));
            }
            return tree(actions);
        };
    };
}

} // namespace korvane
