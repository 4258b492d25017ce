#pragma once

#include "model/viewer_project_package.h"

#include <QString>

#include <optional>

namespace korvane {

// The project tree's structure edits (folders, a capture's space, floor levels), which the
// structure code above the layout gives the layout controller. Each decides itself whether it
// may start and says why not in the status line.
class WorkspaceTreeStructureActions
{
public:
    virtual ~WorkspaceTreeStructureActions() = default;

    virtual void createProjectFolder(const std::optional<QString> &parentFolderId) = 0;
    virtual void renameProjectFolder(const KorvaneFolder &folder) = 0;
    virtual void deleteProjectFolder(const KorvaneFolder &folder) = 0;
    virtual void moveCaptureToFolder(const ViewerCapture &capture, const QString &folderId) = 0;
    virtual void manageFloorLevels() = 0;
};

} // namespace korvane
