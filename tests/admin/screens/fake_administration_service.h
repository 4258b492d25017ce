#pragma once

#include "admin/viewer_account_admin_exception.h"
#include "admin/viewer_administration_service.h"
#include "admin/viewer_app_invitation_exception.h"
#include "base/shared_future.h"
#include "cloud/viewer_admin_console_exception.h"

#include <QFuture>

namespace korvane::testing {

// The administration as the screens see it, answering at once from what a test sets.
struct FakeAdministrationService : ViewerAdministrationService
{
    std::optional<ViewerCloudAccount> signedIn;
    bool admin = true;
    std::optional<ViewerAdminConsoleFailure> consoleFailure;
    ViewerAdminConsolePage<ViewerAdminConsoleUser> users;
    QList<ViewerInstallationObservation> installations;
    ViewerAccountAdminReview review;
    ViewerAppInvitationPage invitations;

    std::optional<ViewerCloudAccount> account() const override { return signedIn; }
    QFuture<bool> isViewerAdmin() override { return QtFuture::makeReadyFuture(admin); }
    QFuture<ViewerAdminConsolePage<ViewerAdminConsoleUser>> listViewerUsers(
        int, qint64, const QString &) override
    {
        if (consoleFailure) {
            return failedFuture<ViewerAdminConsolePage<ViewerAdminConsoleUser>>(
                ViewerAdminConsoleException(*consoleFailure));
        }
        return QtFuture::makeReadyFuture(users);
    }
    QFuture<QList<ViewerInstallationObservation>> listViewerInstallations(
        const QStringList &) override
    {
        return QtFuture::makeReadyFuture(installations);
    }
    QFuture<ViewerAccountAdminReview> reviewViewerAccount(const QString &) override
    {
        return QtFuture::makeReadyFuture(review);
    }
    QFuture<ViewerAccountAdminResult> changeViewerAccount(ViewerAccountAdminAction action,
        const QString &, const QString &requestId, const QString &userId) override
    {
        return QtFuture::makeReadyFuture(ViewerAccountAdminResult{
            requestId, action, userId, viewerAccountAdminFinalStatus(action) });
    }
    QFuture<ViewerAppInvitation> prepareViewerAppInvitation(
        const QString &, const QString &, const QString &, const QString &) override
    {
        return failedFuture<ViewerAppInvitation>(
            ViewerAppInvitationException(ViewerAppInvitationFailure::unavailable));
    }
    QFuture<ViewerAppInvitationReceipt> sendViewerAppInvitation(const QString &) override
    {
        return failedFuture<ViewerAppInvitationReceipt>(
            ViewerAppInvitationException(ViewerAppInvitationFailure::uncertain));
    }
    QFuture<ViewerAppInvitationPage> listViewerAppInvitations(int, qint64, const QString &) override
    {
        return QtFuture::makeReadyFuture(invitations);
    }
};

} // namespace korvane::testing
