/*
 * Connects the administration code to the page, the settings dialog, the account details and the
 * team dialog. For the page, a factory makes a PageInstallationReporting, start() builds its
 * reporter, and the feed passes the account and activity on to it. For the dialogs,
 * administrationOf() turns the cloud gateway into an administration for an entry or a console to
 * work with. Gateway, page and parent are held in QPointer where a callback may outlast them.
 */
#include "admin/screens/viewer_administration_window.h"

#include "admin/screens/viewer_admin_console.h"
#include "admin/screens/viewer_admin_console_entry.h"
#include "admin/screens/viewer_app_invitation_entry.h"
#include "admin/viewer_cloud_administration.h"
#include "admin/viewer_installation_reporter.h"
#include "cloud/screens/cloud_screen_async.h"
#include "cloud/viewer_cloud_service.h"
#include "shell/dialogs/viewer_settings_dialog.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_services.h"
#include "teams/viewer_team_admin_snapshot.h"

#include <QPromise>

namespace korvane {

namespace {

// The administration over the dialog's cloud service, or none without one.
ViewerAdministrationService *administrationOf(ViewerCloudGateway *cloud)
{
    // qobject_cast gives null both for a null gateway and for one of another class, so callers
    // must cope with none. The new object has no parent: whoever receives it must own or delete
    // it.
    auto *service = qobject_cast<ViewerCloudService *>(cloud);
    return service ? new ViewerCloudAdministration(*service) : nullptr;
}

} // namespace

PageInstallationReporting::PageInstallationReporting(
    ViewerCloudServiceHandle cloud, std::shared_ptr<RealtimeTimers> timers, QObject *parent)
    : QObject(parent)
    , m_cloud(std::move(cloud))
    , m_timers(std::move(timers))
{
}

PageInstallationReporting::~PageInstallationReporting()
{
    dispose();
}

PageInstallationReporting *PageInstallationReporting::of(KorvaneViewerPage &page)
{
    return dynamic_cast<PageInstallationReporting *>(&page.installation());
}

void PageInstallationReporting::start()
{
    ViewerCloudService *service = m_cloud.service();
    // A second start keeps the first reporter, and a start after dispose() makes none.
    if (m_disposed || m_reporter || !service) {
        return;
    }
    // The reporter's callback holds a bare pointer to the administration, so this is made first;
    // the member order in the class also destroys the reporter before it.
    m_administration = std::make_unique<ViewerCloudAdministration>(*service, m_timers);
    m_reporter = std::make_unique<ViewerInstallationReporter>(
        [administration = m_administration.get()] {
            return administration->reportViewerInstallation();
        },
        m_timers);
}

void PageInstallationReporting::dispose()
{
    if (m_disposed) {
        return;
    }
    m_disposed = true;
    if (m_reporter) {
        m_reporter->dispose();
    }
}

void PageInstallationReporting::update(const std::optional<QString> &accountId, bool active)
{
    // Before start(), or without a cloud service, there is no reporter and the values are dropped,
    // not kept for later.
    if (m_reporter) {
        m_reporter->update(accountId, active);
    }
}

PageInstallationReportFeed::PageInstallationReportFeed(KorvaneViewerPage &page)
    : m_page(&page)
{
}

void PageInstallationReportFeed::update(const std::optional<QString> &accountId, bool active)
{
    if (PageInstallationReporting *reporting =
            m_page ? PageInstallationReporting::of(*m_page) : nullptr) {
        reporting->update(accountId, active);
    }
}

void useViewerInstallationReporting(PageServices &services, ViewerCloudServiceHandle cloud)
{
    services.installation = [cloud](KorvaneViewerPage &) -> std::unique_ptr<PageInstallationHooks> {
        return std::make_unique<PageInstallationReporting>(cloud);
    };
}

void useViewerAdministrationEntries(ViewerSettingsDialogExtras &extras)
{
    extras.adminConsoleEntry = [](ViewerCloudGateway *cloud, WinterPreviewAction *preview) {
        return new ViewerAdminConsoleEntry(administrationOf(cloud), preview);
    };
    extras.appInvitationEntry = [](ViewerCloudGateway *cloud) {
        return new ViewerAppInvitationEntry(administrationOf(cloud));
    };
}

QWidget *makeViewerAccountDetailsAdminEntry(ViewerCloudGateway *cloud)
{
    return new ViewerAdminConsoleEntry(administrationOf(cloud));
}

ViewerManageMemberAccount viewerManageMemberAccount(ViewerCloudGateway *cloud, QWidget *parent)
{
    // The gateway is read through the QPointer at each call; once it has gone, administrationOf()
    // gives none and no console opens.
    return viewerManageMemberAccount(
        [cloud = QPointer<ViewerCloudGateway>(cloud)] { return administrationOf(cloud); }, parent);
}

ViewerManageMemberAccount viewerManageMemberAccount(
    std::function<ViewerAdministrationService *()> make, QWidget *parent)
{
    return [make = std::move(make), parent = QPointer<QWidget>(parent)](
               const ViewerTeamMember &member) -> QFuture<void> {
        // make() runs only while the parent lives: the administration it creates is freed through
        // the console's destruction, so without a console it would leak.
        ViewerAdministrationService *administration = parent ? make() : nullptr;
        if (!administration) {
            return endedCloudStep();
        }
        ViewerAdminConsole *console =
            showViewerAdminConsole(parent->window(), *administration, member.email);
        // The administration outlives the console and the account dialog inside it.
        QObject::connect(console, &QObject::destroyed, administration, &QObject::deleteLater);
        // The slot below keeps the shared promise alive after this call returns. It finishes on
        // destroyed, not on finished, so waiting code resumes when the console object is going.
        auto closed = std::make_shared<QPromise<void>>();
        closed->start();
        QObject::connect(console, &QObject::destroyed, [closed] { closed->finish(); });
        return closed->future();
    };
}

QFuture<std::optional<ViewerManageMemberAccount>> viewerManageMemberAccountForAdministrator(
    ViewerCloudGateway *cloud, QWidget *parent)
{
    using Answer = std::optional<ViewerManageMemberAccount>;
    // Shared by the two handlers below: if both are dropped without running, the last copy goes
    // with them and QPromise cancels the unfinished future.
    auto answer = std::make_shared<QPromise<Answer>>();
    answer->start();
    const auto give = [answer](Answer value) {
        answer->addResult(std::move(value));
        answer->finish();
    };
    auto *service = qobject_cast<ViewerCloudService *>(cloud);
    if (!service || !parent || !service->account()) {
        give(std::nullopt);
        return answer->future();
    }
    // A refusal or a failed check gives none; an answer for an account that has since changed
    // gives none too.
    whenCloudStepDone(
        parent, service->isViewerAdmin(),
        [give, parent = QPointer<QWidget>(parent), service = QPointer(service),
            id = service->account()->id](bool isAdmin) {
            // Signing out, or switching from account A to B during the check, makes this false
            // even when the answer for A was yes.
            const bool same = service && service->account() && service->account()->id == id;
            give(isAdmin && same && parent ? Answer(viewerManageMemberAccount(service, parent))
                                           : Answer());
        },
        [give](const std::exception_ptr &) { give(std::nullopt); });
    return answer->future();
}

} // namespace korvane
