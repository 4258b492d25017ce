#pragma once

#include "workspace/editor/workspace_editor_surfaces.h"

#include <QObject>

#include <functional>
#include <memory>

namespace korvane {

class ExportFileDialogs;
class KorvaneWorkspaceController;
class LocalRevisionSave;
class PerspectiveEditorLauncher;
class PhotoPerspectiveStep;

// The page's edit operations that work on the whole open tab, over the workspace: saving the
// tab's edits as a new package, and the perspective step of the shown photo. The editor
// toolbar takes it as its edit actions; the page's shortcuts call the same entry points.
class WorkspaceEditOperations : public QObject, public WorkspaceEditActions
{
    Q_OBJECT

public:
    // Records a saved package file in the recent files; runs on without being awaited.
    using RecentPackageRecorder = std::function<void(const QString &path)>;

    WorkspaceEditOperations(KorvaneWorkspaceController &workspace,
        std::shared_ptr<ExportFileDialogs> dialogs,
        std::shared_ptr<PerspectiveEditorLauncher> perspectiveEditor,
        RecentPackageRecorder recordRecentPackage = {}, QObject *parent = nullptr);
    ~WorkspaceEditOperations() override;

    void saveEditedPackageLocally();
    void editPhotoPerspective() override;
    void saveEditsLocally() override { saveEditedPackageLocally(); }

private:
    class Page;
    std::unique_ptr<Page> m_page;
    std::unique_ptr<LocalRevisionSave> m_save;
    std::unique_ptr<PhotoPerspectiveStep> m_perspective;
};

} // namespace korvane
