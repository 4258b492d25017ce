#pragma once

#include "cloud/realtime/realtime_timers.h"
#include "cloud/viewer_cloud_service_handle.h"
#include "shell/page/page_hooks.h"
#include "sync/page/cloud_sync_parts.h"
#include "sync/page/linked_structure_cache.h"

#include <QObject>

#include <functional>
#include <memory>

namespace korvane {

class CloudAccountController;
class CloudAccountState;
class CloudLibraryState;
class CloudRefreshController;
class CloudSyncService;
class KorvaneViewerPage;
struct PageServices;

// The page's cloud synchronisation: one object for the page's cloud sync hooks, owning the
// library and account state and the controllers that keep them (the refresh cycle and the
// account changes), and the parts of later subsystems that they start (drafts and publishing,
// the open head, the linked structure, the inbox, teams, the home screen's state and pictures,
// installation reporting). The page owns it; the parts below it in the program (structure
// edits, imports, photo moves) read its state through `of`.
class PageCloudSync : public QObject, public PageCloudSyncHooks
{
public:
    PageCloudSync(KorvaneViewerPage &page, std::unique_ptr<CloudSyncService> service,
        std::shared_ptr<RealtimeTimers> timers, CloudSyncParts parts);
    ~PageCloudSync() override;

    // The page's own, when its cloud sync hooks are one; else none.
    static PageCloudSync *of(KorvaneViewerPage &page);

    CloudLibraryState &library() const { return *m_library; }
    CloudAccountState &account() const { return *m_account; }
    CloudRefreshController &refresh() const { return *m_refresh; }
    CloudAccountController &accounts() const { return *m_accounts; }
    CloudSyncParts &parts() { return m_parts; }
    // The linked structure applied to the page's cloud projects, by structure key.
    LinkedStructureCache &linkedStructures() { return m_linkedStructures; }

    // Hands the launch to the page's sibling launches, when its sibling hooks take them.
    void handleSiblingLaunch(const WindowsTarnelBridgeLaunch &launch) override;
    void updateInstallationReporting() override;
    void handleCloudAccountChanged(const std::optional<ViewerCloudAccount> &account) override;
    void handleCloudSignIn() override;
    void bindCloudChanges() override;
    void startCloudRefreshTimer() override;
    void refreshCloudProjects(bool background) override;
    void refreshTeamProjects() override;
    void openPendingTeamInvitation() override;
    void foregroundChanged(bool foreground) override;

    void scheduleAutomaticCloudPublish() override;
    void cancelPublishTimers() override;
    void cancelPublishTimer(const PageTab &tab) override;
    void publishEditedPackageToCloud() override;
    QFuture<void> refreshOpenCloudHead(const ViewerCloudProject &project) override;

    QFuture<void> refreshLinkedStructure(bool allowBusy) override;
    QFuture<void> restoreSessionDraft(std::shared_ptr<PageTab> tab) override;
    QFuture<void> openSharedProject(const ViewerTeamSharedProject &project) override;
    quint64 teamAccessGeneration() const override;
    int sharedProjectNews() const override;
    bool persistSessionDraft(PageTab &tab) override;
    std::optional<ViewerDraftScope> draftScope(const PageTab &tab) const override;
    bool isSharedCaptureVisible(const ViewerCapture &capture) const override;
    quint64 syncGeneration() const override;
    bool isPublishingLinkedStructure() const override;

    void clearCloudInbox() override;
    void cancelTimersAndSubscriptions() override;

private:
    KorvaneViewerPage &m_page;
    std::unique_ptr<CloudSyncService> m_service;
    CloudSyncParts m_parts;
    std::unique_ptr<CloudLibraryState> m_library;
    std::unique_ptr<CloudAccountState> m_account;
    std::unique_ptr<CloudRefreshController> m_refresh;
    std::unique_ptr<CloudAccountController> m_accounts;
    LinkedStructureCache m_linkedStructures;
};

// What a window's cloud synchronisation is made with; each empty member stands for the
// program's own.
struct ViewerCloudSyncOptions
{
    // The cloud side for the page; empty: the program's cloud service.
    std::function<std::unique_ptr<CloudSyncService>(KorvaneViewerPage &page)> service{};
    // Empty: timers on Qt's event loop.
    std::shared_ptr<RealtimeTimers> timers{};
    // Fills the parts for the page; every part left empty does nothing.
    std::function<void(CloudSyncParts &parts, KorvaneViewerPage &page)> parts;
};

// Gives the page its cloud synchronisation over `cloud`, in place of any given before.
void useViewerCloudSync(
    PageServices &services, ViewerCloudServiceHandle cloud, ViewerCloudSyncOptions options = {});

} // namespace korvane
