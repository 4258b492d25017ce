#pragma once

#include "sync/page/sibling_launch_page.h"

#include <QPointer>

#include <functional>

namespace korvane {

class KorvaneViewerPage;

// What sibling launches need of the program above the page's cloud synchronisation: the cloud
// dialog, the opening of an own cloud project and the floor-plan retry. Each empty one stands
// for "not available": no cloud dialog (never open, ends at once), an opening that fails, no
// retry.
struct SiblingLaunchSeams
{
    std::function<bool()> isCloudDialogOpen;
    // Ends when the cloud dialog closed.
    std::function<QFuture<void>(bool resumeInvitation)> showCloudProjects;
    std::function<QFuture<void>(const ViewerCloudProject &project)> openCloudProject;
    std::function<QFuture<void>(const QString &ownerId, const QString &projectId)>
        retryFailedFloorPlanDownloads;
};

// Sibling launches on the program's page: its liveness, status, tabs and workspace, its cloud
// synchronisation (refreshes, shared projects, the linked structure, the invitation being
// handled) and the app's exit; the rest through `SiblingLaunchSeams`. Answers "not mounted"
// once the page is gone.
class ViewerSiblingLaunchPage : public SiblingLaunchPage
{
public:
    ViewerSiblingLaunchPage(KorvaneViewerPage &page, SiblingLaunchSeams seams);

    bool isMounted() const override;
    bool isDisposing() const override;
    bool isBusy() const override;
    bool isHandlingInvitation() const override;
    bool isCloudDialogOpen() const override;
    bool isTopmost() const override;
    bool hasCloudService() const override;
    std::optional<QString> signedInAccountId() const override;
    void updateInstallationReporting() override;
    QFuture<bool> askAboutReceipt(const QString &message, bool offerSignIn) override;
    QFuture<void> showCloudProjects(bool resumeInvitation) override;
    QFuture<void> refreshCloudProjects(bool background) override;
    void exitApplication() override;

    QFuture<void> openSharedProject(const ViewerTeamSharedProject &project) override;
    QFuture<void> openCloudProject(const ViewerCloudProject &project) override;
    QFuture<void> retryFailedFloorPlanDownloads(
        const QString &ownerId, const QString &projectId) override;
    QFuture<void> refreshLinkedStructure() override;
    std::optional<QString> openProjectId() const override;
    std::optional<QString> activeCloudOwnerId() const override;
    std::optional<ViewerTeamSharedProject> openedSharedProject() const override;
    bool hasSpace(const QString &spaceId) const override;
    void showProjectGrid(bool allowBusy, bool clearSelection) override;
    QFuture<void> selectSpace(const QString &spaceId) override;
    QFuture<std::optional<ViewerTarnelConnectionChoice>> chooseConnection(
        const ViewerTarnelRequest &request, const QList<ViewerCloudProject> &projects) override;
    bool hasPendingEdits(const QString &projectId) const override;

private:
    QPointer<KorvaneViewerPage> m_page;
    SiblingLaunchSeams m_seams;
};

} // namespace korvane
