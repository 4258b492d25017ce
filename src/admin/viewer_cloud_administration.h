#pragma once

#include "admin/viewer_administration_service.h"
#include "cloud/realtime/realtime_timers.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace korvane {

class ViewerCloudService;

// The cloud service's administration members, which live above the cloud core: the
// installation report, the console's lists, and the account administration and app
// invitations, for which it makes a fresh client over the transport's backend client for
// every call (the app invitations' list always asks for 25). A disposed service reports no
// installation and refuses the lists.
class ViewerCloudAdministration : public ViewerAdministrationService
{
public:
    static constexpr auto kReportBudget = std::chrono::seconds(10);
    static constexpr int kInvitationPageLimit = 25;

    // `timers` limit the report's waits and `steadyMilliseconds` measures them (Qt's and a
    // monotonic clock when empty).
    explicit ViewerCloudAdministration(ViewerCloudService &service,
        std::shared_ptr<RealtimeTimers> timers = {},
        std::function<qint64()> steadyMilliseconds = {}, QObject *parent = nullptr);

    ViewerCloudService *service() const { return m_service.data(); }

    // One report of this installation for the signed-in account: the id (at most 10 s) and
    // the procedure share 10 s; the id load goes on past that and stays cached. Fails with
    // ViewerInstallationReportingException, whatever the cause; does nothing once the service
    // is disposed.
    QFuture<void> reportViewerInstallation();

    std::optional<ViewerCloudAccount> account() const override;
    QFuture<bool> isViewerAdmin() override;
    // The limit is always 20.
    QFuture<ViewerAdminConsolePage<ViewerAdminConsoleUser>> listViewerUsers(
        int limit, qint64 offset, const QString &query) override;
    QFuture<QList<ViewerInstallationObservation>> listViewerInstallations(
        const QStringList &userIds) override;

    QFuture<ViewerAccountAdminReview> reviewViewerAccount(const QString &userId) override;
    QFuture<ViewerAccountAdminResult> changeViewerAccount(ViewerAccountAdminAction action,
        const QString &expectedEmail, const QString &requestId, const QString &userId) override;

    // The personal message is always empty; the limit always 25.
    QFuture<ViewerAppInvitation> prepareViewerAppInvitation(const QString &invitationId,
        const QString &personalMessage, const QString &recipientEmail,
        const QString &recipientName) override;
    QFuture<ViewerAppInvitationReceipt> sendViewerAppInvitation(
        const QString &invitationId) override;
    QFuture<ViewerAppInvitationPage> listViewerAppInvitations(
        int limit, qint64 offset, const QString &query) override;

private:
    bool isAvailable() const;
    std::function<quint64()> accountGeneration() const;

    QPointer<ViewerCloudService> m_service;
    std::shared_ptr<RealtimeTimers> m_timers;
    std::function<qint64()> m_steadyMilliseconds;
};

} // namespace korvane
