#pragma once

#include "model/viewer_project_package.h"

#include <QSet>
#include <QString>

#include <optional>

namespace korvane {

// The project grid's edits of the open project's structure (folders, moving and deleting
// photos), which the structure code above the layout gives the layout controller. Each decides
// itself whether it may start and says why not in the status line; the grid only offers them
// while `canMoveGridCaptures` holds and no folder archive change runs.
class WorkspaceGridStructureActions
{
public:
    virtual ~WorkspaceGridStructureActions() = default;

    virtual bool canMoveGridCaptures() const = 0;
    virtual bool folderArchiveBusy() const = 0;

    virtual void moveGridCapturesToFolder(
        const QSet<QString> &captureIds, const std::optional<QString> &folderId) = 0;
    virtual void createProjectFolder(const std::optional<QString> &parentFolderId) = 0;
    virtual void renameProjectFolder(const KorvaneFolder &folder) = 0;
    virtual void deleteProjectFolder(const KorvaneFolder &folder) = 0;
    virtual void moveProjectFolder(
        const QString &folderId, const std::optional<QString> &newParentId) = 0;
    virtual void deleteGridCaptures(const QSet<QString> &captureIds) = 0;
};

// The grids' export of chosen photos as annotated images ("png", else JPG), which the export
// code above the layout gives the layout controller.
class WorkspaceGridExports
{
public:
    virtual ~WorkspaceGridExports() = default;

    virtual void exportGridCaptures(const QSet<QString> &captureIds, const QString &format) = 0;
};

} // namespace korvane
