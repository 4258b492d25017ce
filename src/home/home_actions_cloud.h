#pragma once

#include "cloud/library/viewer_cloud_project.h"
#include "cloud/viewer_cloud_service_handle.h"
#include "home/create_cloud_project_dialog.h"
#include "transfer/viewer_cloud_project_package.h"

#include <QFuture>

#include <functional>
#include <memory>

namespace korvane {

// What the page's cloud library actions ask of the cloud: revision downloads, archiving a
// project, and writing and publishing a new project's first revision. The program gives the
// one over its cloud service (`liveHomeActionsCloud`); tests give fakes.
class HomeActionsCloud
{
public:
    virtual ~HomeActionsCloud();

    // The installation has a cloud service and it has not been released.
    virtual bool isAvailable() const = 0;
    // The verified package file of the revision in the package cache.
    virtual QFuture<QString> downloadBackup(const ViewerCloudBackup &revision) = 0;
    virtual QFuture<void> setProjectArchived(const ViewerCloudProject &project, bool archived) = 0;
    // The first revision package of a new project, written on a worker; the caller disposes it.
    virtual QFuture<ViewerCloudInitialProjectArtifact> writeNewProject(
        const CloudProjectDraft &draft) = 0;
    // Publishes the package as the new project's first revision.
    virtual QFuture<ViewerCloudBackup> publishNewProject(
        const ViewerCloudInitialProjectArtifact &artifact) = 0;
};

// Over the program's cloud service and its package transfer, asked of `cloud` at every call.
std::shared_ptr<HomeActionsCloud> liveHomeActionsCloud(ViewerCloudServiceHandle cloud);

} // namespace korvane
