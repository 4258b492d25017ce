/*
 * Binds the local save and the perspective step to the open workspace. Both work on one shared
 * Page, an adapter that implements the interface each of them expects and passes every question on
 * to the workspace, its selection or its page. Apart from the recorder the adapter stores no
 * state, so an operation that asks again later gets the answer of that moment. The public entry
 * points only forward to the two operations.
 */
#include "workspace/edit_operations/workspace_edit_operations.h"

#include "shell/page/page_hooks.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "workspace/capture_selection_controller.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/perspective/photo_perspective_step.h"
#include "workspace/saving/local_revision_save.h"
#include "workspace/workspace_page.h"

namespace korvane {

// Both operations' view of the page, read from the workspace and its page.
class WorkspaceEditOperations::Page : public LocalSavePage, public PerspectiveEditPage
{
public:
    // The workspace is kept by reference and must outlive this adapter; the recorder is owned
    // here.
    Page(KorvaneWorkspaceController &workspace, RecentPackageRecorder recordRecent)
        : m_workspace(workspace)
        , m_recordRecent(std::move(recordRecent))
    {
    }

    bool requireEditAccess() override { return m_workspace.selection().requireEditAccess(); }
    bool canEdit() const override { return m_workspace.canEdit(); }
    bool isMounted() const override { return page().liveness().isActive(); }
    bool isEditMode() const override { return page().view().editMode; }
    bool isBusy() const override { return page().status().isBusy(); }
    void setBusy(bool busy) override { page().status().setBusy(busy); }
    void setStatus(const QString &text, bool isError) override
    {
        page().status().setStatus(text, isError);
    }
    QWidget *dialogParent() const override { return page().dialogParent(); }
    PagePackage package() const override { return page().view().package; }
    // Reads the id straight from the page's view, without working out the effective capture as
    // selectedCapture() does; none when nothing is selected.
    std::optional<QString> selectedCaptureId() const override
    {
        const std::optional<ViewerCapture> &selected = page().view().selectedCapture;
        return selected ? std::optional<QString>(selected->capture.id) : std::nullopt;
    }
    ViewerEditController *activeEditor() override { return m_workspace.selection().activeEditor(); }
    PageEditors editors() const override { return page().view().editors; }
    QList<ViewerCapture> effectiveCaptures() const override
    {
        return m_workspace.selection().effectiveCaptures();
    }
    quint64 syncGeneration() const override { return page().cloudSync().syncGeneration(); }
    std::optional<QString> accountId() const override { return page().accountId(); }

    // Passes the view's capture through effectiveCapture() first, so the caller gets the
    // workspace's effective form of it and not the one the view holds.
    std::optional<ViewerCapture> selectedCapture() const override
    {
        const std::optional<ViewerCapture> &selected = page().view().selectedCapture;
        return selected ? std::optional<ViewerCapture>(m_workspace.effectiveCapture(*selected))
                        : std::nullopt;
    }
    std::optional<QByteArray> loadedPhoto() const override { return page().view().photoBytes; }
    QSet<QString> hiddenLineIds(const QString &captureId) const override
    {
        // A capture without an entry yields an empty set, not an error.
        return page().view().hiddenLineIds.value(captureId);
    }
    bool showsMeasurementUnits() const override { return page().settings().showMeasurementUnits; }
    bool hasDirtyEdits() const override { return m_workspace.selection().hasDirtyEdits(); }
    void scheduleAutomaticCloudPublish() override
    {
        page().cloudSync().scheduleAutomaticCloudPublish();
    }
    void recordRecentPackage(const QString &path) override
    {
        // The recorder is optional and empty by default; calling an empty std::function would
        // throw.
        if (m_recordRecent) {
            m_recordRecent(path);
        }
    }

private:
    // Fetched from the workspace on each call and not cached. It hands out a mutable page even
    // from the const overrides, since constness does not reach through the reference member.
    WorkspacePage &page() const { return m_workspace.page(); }

    KorvaneWorkspaceController &m_workspace;
    RecentPackageRecorder m_recordRecent;
};

// Members are initialised in the order the class declares them, and m_page comes first there
// because both operations are given a reference to it. Destruction runs in reverse, so the page
// outlives them; keep that order when adding an operation.
WorkspaceEditOperations::WorkspaceEditOperations(KorvaneWorkspaceController &workspace,
    std::shared_ptr<ExportFileDialogs> dialogs,
    std::shared_ptr<PerspectiveEditorLauncher> perspectiveEditor,
    RecentPackageRecorder recordRecentPackage, QObject *parent)
    : QObject(parent)
    , m_page(std::make_unique<Page>(workspace, std::move(recordRecentPackage)))
    , m_save(std::make_unique<LocalRevisionSave>(*m_page, std::move(dialogs)))
    , m_perspective(std::make_unique<PhotoPerspectiveStep>(*m_page, std::move(perspectiveEditor)))
{
}

// Defined here because the header only forward-declares the types its unique_ptr members own, and
// deleting them needs the complete types.
WorkspaceEditOperations::~WorkspaceEditOperations() = default;

void WorkspaceEditOperations::saveEditedPackageLocally()
{
    m_save->saveEditedPackageLocally();
}

void WorkspaceEditOperations::editPhotoPerspective()
{
    m_perspective->editPhotoPerspective();
}

} // namespace korvane
