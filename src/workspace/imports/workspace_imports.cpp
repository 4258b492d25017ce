/*
 * Puts the cloud imports behind a workspace's photo actions. useWorkspaceImports wraps the actions
 * and the layout hook already in the seams, and both wrappers share one WorkspaceImports. The
 * import objects need the page and the workspace, so they are made in bind when the layout hook
 * runs; import operations called earlier do nothing. After that, an import operation goes to
 * CloudPhotoImport or CloudFloorPlanImport, which reach the page through WorkspaceCloudImportPage,
 * and the other operations go to the wrapped actions.
 */
#include "workspace/imports/workspace_imports.h"

#include "shell/page/file_dialog_service.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "workspace/capture_navigation_controller.h"
#include "workspace/capture_selection_controller.h"
#include "workspace/imports/cloud_floor_plan_import.h"
#include "workspace/imports/cloud_import_gateway.h"
#include "workspace/imports/cloud_import_page.h"
#include "workspace/imports/cloud_photo_import.h"
#include "workspace/imports/cloud_revision_publish.h"
#include "workspace/imports/import_choices.h"
#include "workspace/imports/import_dialogs.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/workspace_page.h"

namespace korvane {

namespace {

// The imports' view of the page, read from the workspace and its page.
class WorkspaceCloudImportPage : public CloudImportPage
{
public:
    // Keeps a reference, so the workspace must outlive this object. Nothing is cached: each
    // question is answered from the state at the time of the call.
    explicit WorkspaceCloudImportPage(KorvaneWorkspaceController &workspace)
        : m_workspace(workspace)
    {
    }

    bool requireEditAccess() override { return m_workspace.selection().requireEditAccess(); }
    bool isActive() const override { return page().liveness().isActive(); }
    bool isBusy() const override { return page().status().isBusy(); }
    void setBusy(bool busy) override { page().status().setBusy(busy); }
    void setStatus(const QString &text, bool isError) override
    {
        page().status().setStatus(text, isError);
    }
    QWidget *dialogParent() const override { return page().dialogParent(); }
    PagePackage package() const override { return page().view().package; }
    PagePackage displayPackage() const override
    {
        const PagePackage package = page().view().package;
        if (!package) {
            return package;
        }
        // Works on a copy, so that putting in the effective captures leaves the package held by
        // the page as it is. Without a package, the empty pointer is returned above.
        auto displayed = std::make_shared<ViewerProjectPackage>(*package);
        displayed->captures = m_workspace.selection().effectiveCaptures();
        return displayed;
    }
    std::optional<ViewerCapture> selectedCapture() const override
    {
        // The capture goes through the workspace as in displayPackage, whereas package() and
        // holdsCapture() use the package just as the page holds it.
        const std::optional<ViewerCapture> &selected = page().view().selectedCapture;
        return selected ? std::optional<ViewerCapture>(m_workspace.effectiveCapture(*selected))
                        : std::nullopt;
    }
    std::optional<QString> cloudProjectId() const override { return page().view().cloudProjectId; }
    std::optional<QString> cloudOwnerId() const override { return page().view().cloudOwnerId; }
    std::optional<QString> accountId() const override { return page().accountId(); }
    bool canMutateCloudProject() const override { return m_workspace.canMutateCloudProject(); }
    bool hasDirtyEdits() const override { return m_workspace.selection().hasDirtyEdits(); }
    // The imports set no drop highlight on the project tree.
    void setPhotoDropTarget(const std::optional<PagePhotoDropTarget> &) override { }
    void clearBackStack() override { m_workspace.state().backStack.clear(); }
    void pushBackStack(const QString &captureId) override
    {
        m_workspace.state().backStack.append(captureId);
    }
    bool holdsCapture(const QString &captureId) const override
    {
        const PagePackage package = page().view().package;
        return package && package->captureById(captureId);
    }
    void selectCapture(const QString &captureId) override
    {
        // This shared pointer keeps the capture alive during the navigation, even if the page gets
        // another package meanwhile. With no package or an unknown id, the selection stays as it
        // is.
        const PagePackage package = page().view().package;
        if (const ViewerCapture *capture = package ? package->captureById(captureId) : nullptr) {
            m_workspace.navigation().selectCaptureFromTree(*capture);
        }
    }

private:
    WorkspacePage &page() const { return m_workspace.page(); }

    KorvaneWorkspaceController &m_workspace;
};

// The imports of one workspace, made when its window is made.
class WorkspaceImports
{
public:
    // Fills in the dialogs and the file dialog when none were given. The gateway waits for bind,
    // because gatewayFor needs the page.
    explicit WorkspaceImports(WorkspaceImportTools tools)
        : m_tools(std::move(tools))
    {
        if (!m_tools.dialogs) {
            m_tools.dialogs = std::make_shared<ViewerCloudImportDialogs>();
        }
        if (!m_tools.fileDialog) {
            m_tools.fileDialog = std::make_shared<SystemFileDialogService>();
        }
    }

    void bind(KorvaneViewerPage &page, KorvaneWorkspaceController &workspace)
    {
        // A further run of the layout hook keeps the first objects. Replacing them would break the
        // references they hold to one another and cut off an import under way.
        if (m_page) {
            return;
        }
        // A gateway made for the page takes the place of one given directly. If neither gives one,
        // the refusing gateway steps in, so the dereferences below have an object.
        if (m_tools.gatewayFor) {
            m_tools.gateway = m_tools.gatewayFor(page);
        }
        if (!m_tools.gateway) {
            m_tools.gateway = std::make_shared<RefusingCloudImportGateway>();
        }
        // The order matters: the choices and the publisher take the page, and the two imports take
        // references to these in turn.
        m_page = std::make_unique<WorkspaceCloudImportPage>(workspace);
        m_choices = std::make_unique<CloudImportChoices>(*m_page, *m_tools.dialogs);
        m_publish = std::make_unique<CloudRevisionPublish>(*m_page, *m_tools.gateway);
        m_photos = std::make_unique<CloudPhotoImport>(
            *m_page, *m_tools.gateway, *m_tools.dialogs, m_tools.fileDialog, *m_publish);
        m_floorPlans = std::make_unique<CloudFloorPlanImport>(*m_page, *m_tools.gateway,
            *m_tools.dialogs, *m_choices, m_tools.fileDialog, *m_publish);
    }

    // Null until bind has run, as is floorPlans(); callers must check.
    CloudPhotoImport *photos() const { return m_photos.get(); }
    CloudFloorPlanImport *floorPlans() const { return m_floorPlans.get(); }

private:
    // Members are destroyed in reverse order, so the imports go before the page, the choices, the
    // publisher and the tools they refer to. Keep the declarations in this order.
    WorkspaceImportTools m_tools;
    std::unique_ptr<WorkspaceCloudImportPage> m_page;
    std::unique_ptr<CloudImportChoices> m_choices;
    std::unique_ptr<CloudRevisionPublish> m_publish;
    std::unique_ptr<CloudPhotoImport> m_photos;
    std::unique_ptr<CloudFloorPlanImport> m_floorPlans;
};

// The photo actions given before, with the imports in their place. Every other operation goes
// to the actions given before; a new operation of WorkspacePhotoActions is forwarded here too.
class ImportingPhotoActions : public WorkspacePhotoActions
{
public:
    // Without earlier actions, a plain WorkspacePhotoActions takes their place, so the forwarding
    // methods can use m_inner unchecked.
    ImportingPhotoActions(
        std::unique_ptr<WorkspacePhotoActions> inner, std::shared_ptr<WorkspaceImports> imports)
        : m_inner(inner ? std::move(inner) : std::make_unique<WorkspacePhotoActions>())
        , m_imports(std::move(imports))
    {
    }

    // Forwarding has to be written out for each operation: one that is not overridden would run
    // the base class's version and not reach m_inner.
    void selectMeasurementLine(std::optional<int> index, bool extend) override
    {
        m_inner->selectMeasurementLine(index, extend);
    }
    void placeText(const NormalizedPoint &point) override { m_inner->placeText(point); }
    void placeMarker(const NormalizedPoint &point) override { m_inner->placeMarker(point); }
    void openPhoneFloorPlanMarker(const ViewerCapture &floorPlan, const QString &markerId) override
    {
        m_inner->openPhoneFloorPlanMarker(floorPlan, markerId);
    }
    void linkExistingCaptureToFloorPlan(
        const NormalizedPoint &point, const ViewerCapture &capture) override
    {
        m_inner->linkExistingCaptureToFloorPlan(point, capture);
    }
    void openFloorPlanTarget(
        const KorvaneCapture &floorPlan, const WorkspaceFloorPlanTarget &target) override
    {
        m_inner->openFloorPlanTarget(floorPlan, target);
    }
    bool canReassignPhoto() const override { return m_inner->canReassignPhoto(); }
    void choosePhotoMeasurement(const ViewerCapture &capture) override
    {
        m_inner->choosePhotoMeasurement(capture);
    }
    void movePhotoToMeasurement(const KorvaneCapture &capture, const KorvaneCapture &floorPlan,
        const WorkspaceFloorPlanTarget &target) override
    {
        m_inner->movePhotoToMeasurement(capture, floorPlan, target);
    }

    // This and the three operations below replace the earlier actions altogether: they do not
    // reach m_inner, even when bind has not run yet.
    void addPhotoToCloudProject(const std::optional<QString> &spaceId) override
    {
        if (CloudPhotoImport *photos = m_imports->photos()) {
            photos->addPhotoToCloudProject(std::nullopt, spaceId);
        }
    }
    void importFloorPlanToCloudProject() override
    {
        if (CloudFloorPlanImport *floorPlans = m_imports->floorPlans()) {
            floorPlans->importFloorPlanToCloudProject();
        }
    }
    void importDroppedPhoto(const QString &path, const PagePhotoDropTarget &target) override
    {
        if (CloudPhotoImport *photos = m_imports->photos()) {
            photos->importDroppedPhoto(path, target);
        }
    }
    void addLinkedPhotoToFloorPlan(const QString &path, const NormalizedPoint &point) override
    {
        if (CloudFloorPlanImport *floorPlans = m_imports->floorPlans()) {
            floorPlans->addLinkedPhotoToFloorPlan(path, point);
        }
    }

private:
    std::unique_ptr<WorkspacePhotoActions> m_inner;
    // Shared with the layout hook set in useWorkspaceImports, so that the objects bind makes there
    // are the ones used here.
    std::shared_ptr<WorkspaceImports> m_imports;
};

} // namespace

// Call this after other code has set its photo actions and layout hook, since a later assignment
// to either would drop the wrapper made here. Both must be in place before the workspace uses the
// seams.
void useWorkspaceImports(KorvaneWorkspaceSeams &seams, WorkspaceImportTools tools)
{
    auto imports = std::make_shared<WorkspaceImports>(std::move(tools));
    seams.photoActions =
        std::make_unique<ImportingPhotoActions>(std::move(seams.photoActions), imports);
    // The earlier hook is moved into the closure before the new one is assigned over it. It may be
    // empty, hence the check before the call.
    seams.layoutParts = [previous = std::move(seams.layoutParts), imports](
                            WorkspaceLayoutParts &parts, KorvaneViewerPage &page,
                            KorvaneWorkspaceController &workspace) {
        if (previous) {
            previous(parts, page, workspace);
        }
        // Comes after the earlier hook, so whatever that one sets up is in place before gatewayFor
        // and the import constructors run.
        imports->bind(page, workspace);
    };
}

} // namespace korvane
