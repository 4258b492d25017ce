#pragma once

#include "cloud/realtime/realtime_timers.h"
#include "cloud/viewer_cloud_service_handle.h"
#include "shell/page/page_hooks.h"
#include "sync/page/cloud_sync_parts.h"

#include <QFuture>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class KorvaneViewerPage;
class ViewerAdministrationService;
class ViewerCloudAdministration;
class ViewerCloudGateway;
class ViewerInstallationReporter;
struct PageServices;
struct ViewerSettingsDialogExtras;
struct ViewerTeamMember;

// The page's installation reporting: a reporter over the program's cloud service, made when
// the page starts (only with a cloud service) and disposed first when the page goes. The page's
// cloud synchronisation feeds it the signed-in account and whether the app is active.
class PageInstallationReporting : public QObject, public PageInstallationHooks
{
public:
    PageInstallationReporting(ViewerCloudServiceHandle cloud,
        std::shared_ptr<RealtimeTimers> timers = {}, QObject *parent = nullptr);
    ~PageInstallationReporting() override;

    // The page's own, when its installation hooks are one; else none.
    static PageInstallationReporting *of(KorvaneViewerPage &page);

    void start() override;
    void dispose() override;
    // The signed-in account (none when signed out) and whether the app is active.
    void update(const std::optional<QString> &accountId, bool active);

    ViewerInstallationReporter *reporter() const { return m_reporter.get(); }

private:
    ViewerCloudServiceHandle m_cloud;
    std::shared_ptr<RealtimeTimers> m_timers;
    std::unique_ptr<ViewerCloudAdministration> m_administration;
    std::unique_ptr<ViewerInstallationReporter> m_reporter;
    bool m_disposed = false;
};

// The page cloud synchronisation's reporter part: hands the signed-in account and whether the
// app is active to the page's installation reporting.
class PageInstallationReportFeed : public CloudInstallationReporter
{
public:
    explicit PageInstallationReportFeed(KorvaneViewerPage &page);
    void update(const std::optional<QString> &accountId, bool active) override;

private:
    QPointer<KorvaneViewerPage> m_page;
};

// Gives the page its installation reporting over `cloud`.
void useViewerInstallationReporting(PageServices &services, ViewerCloudServiceHandle cloud);

// The settings dialog's administration entries (the console's, with the seasonal preview under
// it, and the app invitations') over the cloud service the dialog is given; without a cloud
// service they show nothing.
void useViewerAdministrationEntries(ViewerSettingsDialogExtras &extras);

// The console entry of the account details dialog, under the account's e-mail: over `cloud`,
// without a trailing element; it shows nothing without a cloud service or to users who are
// not administrators.
QWidget *makeViewerAccountDetailsAdminEntry(ViewerCloudGateway *cloud);

// The team dialog's management of a member's whole account (its `onManageAccount`): opens the
// console over `parent`'s window searching for the member's e-mail, where the account is
// blocked, unblocked or deleted; completes once the console has closed (at once when `parent`
// has gone).
using ViewerManageMemberAccount = std::function<QFuture<void>(const ViewerTeamMember &member)>;
ViewerManageMemberAccount viewerManageMemberAccount(ViewerCloudGateway *cloud, QWidget *parent);
// The same over the administrations `make` gives (none: nothing opens), one for each console,
// deleted once the console has gone.
ViewerManageMemberAccount viewerManageMemberAccount(
    std::function<ViewerAdministrationService *()> make, QWidget *parent);

// The team dialog is given the member account management only when the backend confirms the
// signed-in account as an administrator: answers it then, and none otherwise (no cloud service,
// signed out, a refusal, a failed check, or another account by the time it answered). The
// future is canceled when `parent` goes before the check answers.
QFuture<std::optional<ViewerManageMemberAccount>> viewerManageMemberAccountForAdministrator(
    ViewerCloudGateway *cloud, QWidget *parent);

} // namespace korvane
