#pragma once

#include "bridge/service/viewer_tarnel_connection_choice.h"
#include "bridge/store/viewer_tarnel_bridge_result.h"

#include <QFuture>
#include <QString>

#include <optional>

namespace korvane {

// What sibling launches and room openings ask of the page they run on.
class SiblingLaunchPage
{
public:
    virtual ~SiblingLaunchPage();

    // Interaction: each of these holding blocks it.
    virtual bool isMounted() const = 0;
    virtual bool isDisposing() const = 0;
    virtual bool isBusy() const = 0;
    virtual bool isHandlingInvitation() const = 0;
    virtual bool isCloudDialogOpen() const = 0;
    // The page's own screen is the topmost one: no modal widget over it, and a window of its
    // own.
    virtual bool isTopmost() const = 0;

    virtual bool hasCloudService() const = 0;
    // The signed-in account's id; none when signed out.
    virtual std::optional<QString> signedInAccountId() const = 0;

    virtual void updateInstallationReporting() = 0;
    // The dialog "Povezava s Tarnelom" with the receipt's message; true when the user chose
    // to sign in (offered only with `offerSignIn`).
    virtual QFuture<bool> askAboutReceipt(const QString &message, bool offerSignIn) = 0;
    // The cloud dialog (the user may sign in there); ends when it closed.
    virtual QFuture<void> showCloudProjects(bool resumeInvitation) = 0;
    virtual QFuture<void> refreshCloudProjects(bool background) = 0;
    // Disposes the cloud service when there is one and ends the process with exit code 0.
    virtual void exitApplication() = 0;

    // Room openings.
    virtual QFuture<void> openSharedProject(const ViewerTeamSharedProject &project) = 0;
    virtual QFuture<void> openCloudProject(const ViewerCloudProject &project) = 0;
    // Fetches again the floor plans of `ownerId`'s project whose download failed before.
    virtual QFuture<void> retryFailedFloorPlanDownloads(
        const QString &ownerId, const QString &projectId) = 0;
    virtual QFuture<void> refreshLinkedStructure() = 0;
    // The open package's project id; none without one.
    virtual std::optional<QString> openProjectId() const = 0;
    // The active tab's cloud owner id; none for a tab without one.
    virtual std::optional<QString> activeCloudOwnerId() const = 0;
    // The team-shared project the page has open; none when the open one is not shared.
    virtual std::optional<ViewerTeamSharedProject> openedSharedProject() const = 0;
    virtual bool hasSpace(const QString &spaceId) const = 0;
    virtual void showProjectGrid(bool allowBusy, bool clearSelection) = 0;
    virtual QFuture<void> selectSpace(const QString &spaceId) = 0;

    // The request service's questions.
    // The connection dialog over the page; none when it was closed without a choice.
    virtual QFuture<std::optional<ViewerTarnelConnectionChoice>> chooseConnection(
        const ViewerTarnelRequest &request, const QList<ViewerCloudProject> &projects) = 0;
    // An open tab of the cloud project (the shown one included) has an editor with unsaved or
    // unpublished edits.
    virtual bool hasPendingEdits(const QString &projectId) const = 0;
};

} // namespace korvane
