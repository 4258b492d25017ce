#pragma once

#include "bridge/service/viewer_tarnel_link_cloud.h"

#include <functional>

namespace korvane {

class ViewerCloudService;

// Connect and sync over the program's cloud service: its library and project confirmation,
// the revision download, and the package transfer's publishes (a new project's first revision
// as "viewer_project_create", the rooms' revisions as "viewer_photo_import"). Fails with a
// StateFailure once the service is gone or has no package transfer.
class ViewerTarnelServiceLinkCloud : public ViewerTarnelLinkCloud
{
public:
    // Gives the cloud service at each call (none once it is gone).
    using ServiceOf = std::function<ViewerCloudService *()>;

    explicit ViewerTarnelServiceLinkCloud(ServiceOf service);

    QFuture<QList<ViewerCloudProject>> listProjects() override;
    QFuture<std::optional<ViewerCloudProject>> confirmProject(const QString &projectId) override;
    QFuture<ViewerTarnelInitialPackage> prepareNewProject(const QString &projectId,
        const QString &name, const QStringList &roomNames, const QStringList &spaceIds,
        const QList<qint64> &sortOrders) override;
    QFuture<void> createProject(const ViewerTarnelInitialPackage &package, const QString &projectId,
        const QString &name) override;
    QFuture<QString> downloadLatest(const ViewerCloudProject &project) override;
    QFuture<void> publishRevision(
        const ViewerCloudProject &project, const ViewerCloudRevisionArtifact &artifact) override;

private:
    ViewerCloudService &service() const;

    ServiceOf m_service;
};

} // namespace korvane
