#pragma once

#include "base/instant.h"
#include "bridge/service/viewer_tarnel_live_link.h"
#include "cloud/library/viewer_cloud_project.h"
#include "cloud/viewer_structure_retarget.h"
#include "model/korvane_structure_snapshot.h"
#include "model/viewer_project_package.h"
#include "teams/viewer_team_opened_project.h"
#include "teams/viewer_team_shared_project.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace korvane {

// What the retarget and the read-only open of a link ask of the cloud, the team sharing and
// the disk, one operation each: the program binds them to the cloud service, its revision
// downloads, the team service and the package reader; tests give their own. Every operation
// runs on the UI thread and answers through its future; an empty one fails its step as
// "cloud_unavailable".
struct ViewerTarnelLinkServices
{
    // The signed-in owner's cloud projects, in library order.
    std::function<QFuture<QList<ViewerCloudProject>>()> listProjects;
    // The owner's project read afresh from the backend; none when missing, archived or trashed.
    std::function<QFuture<std::optional<ViewerCloudProject>>(const QString &projectId)>
        confirmProject;
    // The verified package file of the project's latest revision.
    std::function<QFuture<QString>(const ViewerCloudProject &project)> downloadLatest;
    // The package file opened fully, off the UI thread.
    std::function<QFuture<ViewerProjectPackage>(const QString &path)> openPackage;
    // The live link's health ("connection_health").
    ViewerTarnelLiveLinkActions::Connection connection;
    // The backend's switch of a link to another project; none when another account is
    // signed in.
    std::function<QFuture<std::optional<ViewerStructureRetargetResult>>(
        const ViewerStructureRetargetRequest &request)>
        retarget;
    // The linked structure of a project; none when the backend has none.
    std::function<QFuture<std::optional<KorvaneStructureSnapshot>>(
        const QString &ownerId, const QString &projectId, const std::optional<QString> &teamId)>
        loadStructure;
    // The account the team service reports; empty or none without a team service.
    std::function<std::optional<QString>()> teamAccountId;
    // The projects shared with the signed-in account.
    std::function<QFuture<QList<ViewerTeamSharedProject>>()> listSharedProjects;
    // A shared project downloaded into a folder of its own, released by its dispose.
    std::function<QFuture<std::shared_ptr<ViewerTeamOpenedProject>>(
        const ViewerTeamSharedProject &project)>
        openSharedProject;
    // A pause of the structure wait (empty: a timer on the UI thread).
    std::function<QFuture<void>(std::chrono::milliseconds pause)> pause;
    // The time of a trial structure (empty: the system clock).
    std::function<Instant()> now;
};

} // namespace korvane
