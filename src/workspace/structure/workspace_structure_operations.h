#pragma once

#include "floorplans/structure/viewer_project_structure_editor.h"
#include "workspace/structure/structure_edit_scope.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace korvane {

class StructureDraftPublisher;
class StructureEditPage;
class WorkspaceStructureCloud;
class WorkspaceStructureDialogs;

// The page's structure edits of the open cloud project, as the project tree and the grid call
// them: each checks that it may start, asks the user where it must, builds the draft with the
// structure editor from the package as shown and publishes it as a new revision. Outcomes are
// status texts; nothing is thrown.
class WorkspaceStructureOperations : public QObject
{
    Q_OBJECT

public:
    WorkspaceStructureOperations(StructureEditPage &page, WorkspaceStructureCloud &cloud,
        WorkspaceStructureDialogs &dialogs, StructureDraftPublisher &publisher,
        ViewerProjectStructureEditor editor = ViewerProjectStructureEditor(),
        QObject *parent = nullptr);
    ~WorkspaceStructureOperations() override;

    // Whether an edit named `label` may start; a refusal shows its reason in the status line.
    // Edits not offered by the grid need edit mode and the right to edit.
    bool canStartStructureEdit(const QString &label, bool fromGrid = false);
    StructureEditScope structureEditScope() const;

    void createProjectFolder(const std::optional<QString> &parentFolderId, bool fromGrid = false);
    void renameProjectFolder(const KorvaneFolder &folder, bool fromGrid = false);
    void deleteProjectFolder(const KorvaneFolder &folder, bool fromGrid = false);
    void moveProjectFolder(const QString &folderId, const std::optional<QString> &newParentId);
    void moveCaptureToFolder(const ViewerCapture &capture, const QString &folderId);
    void moveGridCapturesToFolder(
        const QSet<QString> &captureIds, const std::optional<QString> &folderId);
    void deleteGridCaptures(const QSet<QString> &captureIds);

    // A folder and all its descendants, however the list is ordered.
    static QSet<QString> folderTreeIds(
        const ViewerProjectPackage &package, const QString &folderId);

    const ViewerProjectStructureEditor &editor() const { return m_editor; }

private:
    using Build = std::function<ViewerProjectStructureDraft(const ViewerProjectPackage &)>;
    using Failed = std::function<void(const std::exception_ptr &)>;

    // Builds the draft from the package as shown and publishes it; `failed` gets an editor's or
    // publisher's failure.
    void publishEdit(const Build &build, const QString &progress, const QString &success,
        const Failed &failed, const std::function<void()> &done = {});
    // A failure handler that shows `prefix` and the failure's text while `stillShown` holds.
    Failed reportWhile(const QString &prefix, std::function<bool()> stillShown);
    // Leaves the status text and its failure flag as they are.
    void inform(const QString &text);

    StructureEditPage &m_page;
    WorkspaceStructureCloud &m_cloud;
    WorkspaceStructureDialogs &m_dialogs;
    StructureDraftPublisher &m_publisher;
    ViewerProjectStructureEditor m_editor;
};

} // namespace korvane
