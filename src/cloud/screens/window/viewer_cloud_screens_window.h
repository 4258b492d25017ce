#pragma once

#include "cloud/screens/viewer_data_sync_texts.h"
#include "cloud/viewer_cloud_service_handle.h"

#include <QFuture>

#include <functional>

namespace korvane {

class KorvaneViewerPage;
struct KorvaneWorkspaceSeams;
struct PageTab;
struct ViewerCloudOpenSelection;
struct ViewerCloudProject;
class ViewerCloudSaveAll;

// The window's save-all of the cloud dialog's listed projects, made once for the page, which
// owns it (its parent); none when the window cannot save them.
using ViewerCloudSaveAllFor = std::function<ViewerCloudSaveAll *(KorvaneViewerPage &page)>;

// What the cloud dialog of a window offers beyond opening a project; each empty one is left out.
struct ViewerCloudDialogOptions
{
    ViewerCloudSaveAllFor saveAll;
};

// Puts the cloud dialog of `cloud` in the program: the top bar's cloud button opens it over the
// page, and the project it gives back opens in a tab. Nothing happens without a cloud service.
void useViewerCloudDialog(KorvaneWorkspaceSeams &seams, ViewerCloudServiceHandle cloud,
    ViewerCloudDialogOptions options = {});

// Shows the cloud dialog of `cloud` over a page and answers true, handing `done` what the user
// opened there (none: closed without a selection); false without a cloud service, nothing
// shown. With `options.saveAll` the listed projects can also all be saved at once.
using ViewerCloudDialogShower = std::function<bool(KorvaneViewerPage &page,
    std::function<void(const std::optional<ViewerCloudOpenSelection> &)> done)>;
ViewerCloudDialogShower viewerCloudDialogShower(
    ViewerCloudServiceHandle cloud, ViewerCloudDialogOptions options = {});

// Opens the package the cloud dialog downloaded in a tab, as the owner's cloud project and
// recorded as a cloud file.
QFuture<void> openViewerCloudSelection(
    KorvaneViewerPage &page, const ViewerCloudOpenSelection &selection);

// Downloads the latest revision of the signed-in owner's `project` and opens it in a tab as
// the owner's cloud project; fails without a cloud service or its revision downloads, and
// when the download or the opening fails.
QFuture<void> openViewerCloudProject(
    KorvaneViewerPage &page, ViewerCloudService *cloud, const ViewerCloudProject &project);

// The save state of an open tab with a package, as far as the page knows it.
ViewerProjectSaveStatus viewerProjectSaveStatus(const PageTab &tab);

} // namespace korvane
