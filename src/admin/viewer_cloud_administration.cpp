/*
 * Carries administration calls from the app to the signed-in cloud service and turns a destroyed
 * or disposed service into a ready answer or a failed future. Installation calls run inside a load
 * scope opened for the current account, so an answer that arrives after an account change is not
 * taken as valid. The account and invitation calls instead hand their client a function that reads
 * the transport's session generation. The installation report chains two waits, first for the id
 * and then for the recording, under one shared time budget.
 */
#include "admin/viewer_cloud_administration.h"

#include "admin/admin_time_limit_p.h"
#include "admin/supabase_viewer_account_administration.h"
#include "admin/supabase_viewer_app_invitations.h"
#include "admin/viewer_account_admin_exception.h"
#include "admin/viewer_admin_transport.h"
#include "admin/viewer_app_invitation_exception.h"
#include "base/when_finished.h"
#include "build_constants.h"
#include "cloud/cloud_future.h"
#include "cloud/library/viewer_cloud_load_scope.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud/viewer_admin_console_exception.h"
#include "cloud/viewer_cloud_service.h"

#include <QElapsedTimer>

namespace korvane {

namespace {

// Copies of the returned function share one timer, as std::function copies what it holds and the
// shared pointer keeps a single start. Only the difference of two readings means anything.
std::function<qint64()> monotonicMilliseconds()
{
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    return [started] { return started->elapsed(); };
}

} // namespace

ViewerCloudAdministration::ViewerCloudAdministration(ViewerCloudService &service,
    std::shared_ptr<RealtimeTimers> timers, std::function<qint64()> steadyMilliseconds,
    QObject *parent)
    : ViewerAdministrationService(parent)
    , m_service(&service)
    , m_timers(timers ? std::move(timers) : qtRealtimeTimers())
    , m_steadyMilliseconds(
          steadyMilliseconds ? std::move(steadyMilliseconds) : monotonicMilliseconds())
{
    connect(&service, &ViewerCloudGateway::signInChanged, this,
        &ViewerAdministrationService::accountChanged);
}

// The QPointer turns null when the service is destroyed, so both a destroyed and a disposed
// service count as unavailable. Methods check this before they dereference m_service.
bool ViewerCloudAdministration::isAvailable() const
{
    return m_service && !m_service->isDisposed();
}

// Call only after isAvailable(), as m_service is dereferenced here. The result holds the transport
// by QPointer and does not hold this object, so it may be kept and called after either is gone.
std::function<quint64()> ViewerCloudAdministration::accountGeneration() const
{
    return [transport = QPointer(&m_service->transport())]() -> quint64 {
        // A transport that is gone counts as a generation no call noted.
        return transport ? transport->sessionGeneration() : ~quint64(0);
    };
}

std::optional<ViewerCloudAccount> ViewerCloudAdministration::account() const
{
    return isAvailable() ? m_service->account() : std::nullopt;
}

QFuture<bool> ViewerCloudAdministration::isViewerAdmin()
{
    if (!isAvailable()) {
        return failedFuture<bool>(
            ViewerAdminConsoleException(ViewerAdminConsoleFailure::unavailable));
    }
    return m_service->isViewerAdmin();
}

QFuture<void> ViewerCloudAdministration::reportViewerInstallation()
{
    // A service that is gone counts as a report done, while a missing account fails below;
    // ViewerInstallationReporter would wait 300 s after the first and 30 s after the second.
    if (!isAvailable()) {
        return QtFuture::makeReadyFuture();
    }
    ViewerCloudService &service = *m_service;
    const std::optional<ViewerCloudAccount> signedIn = service.account();
    if (!signedIn) {
        return failedFuture<void>(ViewerInstallationReportingException());
    }
    auto scope = ViewerCloudLibraryLoadScope::open(service.transport(), signedIn->id);
    const qint64 started = m_steadyMilliseconds();
    SharedPromise<void> promise;
    // The pointer is tested first because the service may have been destroyed during a wait. Both
    // the loaded id and the finished recording must pass this check before they count.
    const auto stillCurrent = [service = QPointer(&service), scope] {
        return service && !service->isDisposed() && scope->isCurrent();
    };
    // Whatever went wrong, the caller gets the same exception, and the scope is closed before the
    // promise settles.
    const auto fail = [promise, scope] {
        scope->dispose();
        promise.fail(ViewerInstallationReportingException());
    };
    QFuture<QString> id = withAdminTimeLimit(
        this, service.installationClientId(), *m_timers, std::chrono::milliseconds(kReportBudget));
    whenFinished(this, id,
        [this, promise, scope, stillCurrent, fail, started, service = QPointer(&service)](
            QFuture<QString> loaded) {
            QFuture<void> recorded;
            try {
                const QString installationId = loaded.result();
                // This check must come before service->transport() is used below: it proves the
                // captured pointer is not null.
                if (!stillCurrent()) {
                    fail();
                    return;
                }
                // validBuild compares the channel in lower case, so "Dev" must become "dev" before
                // the check. make throws on a malformed build, and the catch below turns that into
                // fail().
                const ViewerInstallationReport report =
                    ViewerInstallationReport::make(build::channel().toLower(), installationId);
                // With a budget of 10,000 ms and an id that took 3,200 ms, 6,800 ms are left for
                // the recording. At zero or less the procedure is not called at all.
                const qint64 remaining = std::chrono::milliseconds(kReportBudget).count()
                    - (m_steadyMilliseconds() - started);
                if (remaining <= 0) {
                    fail();
                    return;
                }
                recorded = withAdminTimeLimit(this,
                    ViewerAdminTransport(service->transport()).recordViewerInstallation(report),
                    *m_timers, std::chrono::milliseconds(remaining));
            } catch (...) {
                fail();
                return;
            }
            whenFinished(this, recorded, [promise, scope, stillCurrent, fail](QFuture<void> done) {
                try {
                    // The future is already finished, so this does not block; it rethrows a stored
                    // failure. A failure and an outdated scope both fall through to fail().
                    done.waitForFinished();
                    if (stillCurrent()) {
                        scope->dispose();
                        promise.resolve();
                        return;
                    }
                } catch (...) {
                }
                fail();
            });
        });
    return promise.future();
}

QFuture<ViewerAdminConsolePage<ViewerAdminConsoleUser>> ViewerCloudAdministration::listViewerUsers(
    int limit, qint64 offset, const QString &query)
{
    Q_UNUSED(limit); // the procedure's page is always ViewerAdminTransport::kUsersPageLimit
    if (!isAvailable()) {
        return failedFuture<ViewerAdminConsolePage<ViewerAdminConsoleUser>>(
            ViewerAdminConsoleException(ViewerAdminConsoleFailure::unavailable));
    }
    return ViewerAdminTransport(m_service->transport()).listViewerUsers(offset, query);
}

QFuture<QList<ViewerInstallationObservation>> ViewerCloudAdministration::listViewerInstallations(
    const QStringList &userIds)
{
    using Rows = QList<ViewerInstallationObservation>;
    try {
        // The ids are checked before the service, so a bad list is reported as invalid input even
        // when the service is gone.
        ViewerInstallationObservation::validateUserIds(userIds);
    } catch (...) {
        return failedFuture<Rows>(std::current_exception());
    }
    if (!isAvailable()) {
        return failedFuture<Rows>(
            ViewerAdminConsoleException(ViewerAdminConsoleFailure::unavailable));
    }
    ViewerCloudService &service = *m_service;
    const std::optional<ViewerCloudAccount> signedIn = service.account();
    if (!signedIn) {
        return failedFuture<Rows>(
            ViewerAdminConsoleException(ViewerAdminConsoleFailure::signInRequired));
    }
    auto scope = ViewerCloudLibraryLoadScope::open(service.transport(), signedIn->id);
    SharedPromise<Rows> promise;
    whenFinished(this, ViewerAdminTransport(service.transport()).listViewerInstallations(userIds),
        [promise, scope, service = QPointer(&service)](QFuture<Rows> done) {
            // Read before the scope is disposed, so that closing it cannot affect the answer.
            const bool current = service && !service->isDisposed() && scope->isCurrent();
            scope->dispose();
            try {
                // result() rethrows the call's own failure, so that failure wins; accountChanged
                // replaces only rows that did arrive, which were asked for under the earlier
                // account.
                Rows rows = done.result();
                if (!current) {
                    throw ViewerAdminConsoleException(ViewerAdminConsoleFailure::accountChanged);
                }
                promise.resolve(std::move(rows));
            } catch (...) {
                promise.fail(std::current_exception());
            }
        });
    return promise.future();
}

QFuture<ViewerAccountAdminReview> ViewerCloudAdministration::reviewViewerAccount(
    const QString &userId)
{
    if (!isAvailable()) {
        return failedFuture<ViewerAccountAdminReview>(
            ViewerAccountAdminException(ViewerAccountAdminFailure::unavailable));
    }
    // The generation goes along as a function and not as a number, so it can be read again after
    // the account has changed.
    return SupabaseViewerAccountAdministration(m_service->transport().client(), accountGeneration())
        .reviewViewerAccount(userId);
}

QFuture<ViewerAccountAdminResult> ViewerCloudAdministration::changeViewerAccount(
    ViewerAccountAdminAction action, const QString &expectedEmail, const QString &requestId,
    const QString &userId)
{
    if (!isAvailable()) {
        return failedFuture<ViewerAccountAdminResult>(
            ViewerAccountAdminException(ViewerAccountAdminFailure::unavailable));
    }
    return SupabaseViewerAccountAdministration(m_service->transport().client(), accountGeneration())
        .changeViewerAccount(action, expectedEmail, requestId, userId);
}

QFuture<ViewerAppInvitation> ViewerCloudAdministration::prepareViewerAppInvitation(
    const QString &invitationId, const QString &personalMessage, const QString &recipientEmail,
    const QString &recipientName)
{
    Q_UNUSED(personalMessage); // the app sends no personal message
    if (!isAvailable()) {
        return failedFuture<ViewerAppInvitation>(
            ViewerAppInvitationException(ViewerAppInvitationFailure::unavailable));
    }
    return SupabaseViewerAppInvitations(m_service->transport().client(), accountGeneration())
        .prepareViewerAppInvitation(invitationId, QString(), recipientEmail, recipientName);
}

QFuture<ViewerAppInvitationReceipt> ViewerCloudAdministration::sendViewerAppInvitation(
    const QString &invitationId)
{
    if (!isAvailable()) {
        return failedFuture<ViewerAppInvitationReceipt>(
            ViewerAppInvitationException(ViewerAppInvitationFailure::unavailable));
    }
    return SupabaseViewerAppInvitations(m_service->transport().client(), accountGeneration())
        .sendViewerAppInvitation(invitationId);
}

QFuture<ViewerAppInvitationPage> ViewerCloudAdministration::listViewerAppInvitations(
    int limit, qint64 offset, const QString &query)
{
    Q_UNUSED(limit);
    if (!isAvailable()) {
        return failedFuture<ViewerAppInvitationPage>(
            ViewerAppInvitationException(ViewerAppInvitationFailure::unavailable));
    }
    // The caller's limit has no effect, so offsets must step by 25 to page without gaps or
    // repeats: 0, 25, 50.
    return SupabaseViewerAppInvitations(m_service->transport().client(), accountGeneration())
        .listViewerAppInvitations(kInvitationPageLimit, offset, query);
}

} // namespace korvane
