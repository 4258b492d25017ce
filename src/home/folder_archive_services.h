#pragma once

#include "cloud/library/viewer_folder_archive.h"
#include "home/home_actions_library.h"
#include "model/viewer_project_package.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class KorvaneViewerPage;
struct ViewerCloudProject;

// The backend's folder archives as the page's folder archive reads and changes them
// (ViewerFolderArchiveGateway in the program; tests give fakes).
class FolderArchiveCloud
{
public:
    virtual ~FolderArchiveCloud();
    virtual bool isAvailable() const = 0;
    // The project's snapshot; the placeholder (not available) where the backend has none.
    virtual QFuture<ViewerFolderArchiveSnapshot> loadProjectArchives(
        const QString &ownerId, const QString &projectId, const std::optional<QString> &teamId) = 0;
    // The snapshot after the change, bound to `expectedRevisionKey`.
    virtual QFuture<ViewerFolderArchiveSnapshot> setArchived(bool archived,
        const QString &expectedRevisionKey, const QString &folderId, const QString &ownerId,
        const QString &projectId) = 0;
};

// What the folder archive asks of the open-project workspace.
class FolderArchiveWorkspace
{
public:
    virtual ~FolderArchiveWorkspace();
    // A structure edit named `label`, offered by the grids, may start now; a refusal has said
    // why in the status line.
    virtual bool canStartStructureEdit(const QString &label) = 0;
    // The open cloud project may be changed by the signed-in account.
    virtual bool canMutateCloudProject() const = 0;
    // The shown capture goes: its selection is cleared, the tab shows the project's photo grid,
    // and the selected space and the way back through photo links are forgotten.
    virtual void leaveShownCapture() = 0;
    // Shows the capture in the workspace, as a photo opened from the grid.
    virtual void openCapture(const ViewerCapture &capture) = 0;
};

// What the page's folder archive works with; each empty member takes the program's own.
struct FolderArchiveServices
{
    std::shared_ptr<FolderArchiveCloud> cloud; // the page's cloud service
    std::shared_ptr<FolderArchiveWorkspace> workspace; // the page's workspace
    std::shared_ptr<HomeActionsLibrary> library; // the page's cloud synchronisation
    // Asks the card of an own listed project for its preview again (its archived folders may
    // have changed); none asks nothing.
    std::function<void(const ViewerCloudProject &project)> retryCardPreview;
};

// The program's own: the cloud service the page was given, its workspace and its library.
std::shared_ptr<FolderArchiveCloud> pageFolderArchiveCloud(KorvaneViewerPage &page);
std::shared_ptr<FolderArchiveWorkspace> pageFolderArchiveWorkspace(KorvaneViewerPage &page);

} // namespace korvane
