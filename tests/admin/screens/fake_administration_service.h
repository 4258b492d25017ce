/*
 * Stands in for the administration service, so the screens can be tested without a backend. A call
 * that is recorded is noted first; then the matching function answers if a test has set one, and
 * otherwise the plain fields or a fixed failure do. The fields are read when the call comes in, so
 * a change affects later calls only. HeldCall supplements this: a test returns its future from
 * such a function and ends it later, to look at a screen while it waits.
 */
#pragma once

#include "admin/viewer_account_admin_exception.h"
#include "admin/viewer_administration_service.h"
#include "admin/viewer_app_invitation_exception.h"
#include "base/shared_future.h"
#include "cloud/viewer_admin_console_exception.h"

#include <QFuture>
#include <QPromise>

#include <functional>
#include <memory>

namespace korvane::testing {

// A call a test answers when it chooses: `future` is handed out, `answer` or `fail` end it.
template <typename T>
class HeldCall
{
public:
    // Started at once, so the future counts as running until the test ends it.
    HeldCall() { m_promise->start(); }
    QFuture<T> future() const { return m_promise->future(); }
    void answer(T value)
    {
        // The result goes in before the finish, because a finished promise takes no more results.
        // A call is ended once; a second answer would be ignored.
        m_promise->addResult(std::move(value));
        m_promise->finish();
    }
    template <typename Exception>
    void fail(const Exception &failure)
    {
        // The exception is copied by its static type, so a test passes the concrete exception and
        // not a reference to a base class.
        m_promise->setException(std::make_exception_ptr(failure));
        m_promise->finish();
    }

private:
    // A promise cannot be copied, so it is shared: copies of a held call end the same future. If
    // the last one goes away unanswered, the promise cancels its future.
    std::shared_ptr<QPromise<T>> m_promise = std::make_shared<QPromise<T>>();
};

// The administration as the screens see it. By default it answers at once from what a test
// sets; a test that sets an `on…` function answers that call itself (at once or held). Every
// call is noted as sent.
struct FakeAdministrationService : ViewerAdministrationService
{
    using UsersPage = ViewerAdminConsolePage<ViewerAdminConsoleUser>;

    std::optional<ViewerCloudAccount> signedIn;
    bool admin = true;
    // Affects the list of users only; the other calls do not look at it.
    std::optional<ViewerAdminConsoleFailure> consoleFailure;
    UsersPage users;
    QList<ViewerInstallationObservation> installations;
    ViewerAccountAdminReview review;
    ViewerAppInvitationPage invitations;

    std::function<QFuture<bool>()> onIsAdmin;
    std::function<QFuture<UsersPage>(qint64 offset, const QString &query)> onUsers;
    std::function<QFuture<QList<ViewerInstallationObservation>>()> onInstallations;
    std::function<QFuture<ViewerAccountAdminReview>()> onReview;
    std::function<QFuture<ViewerAccountAdminResult>(const QString &requestId)> onChange;
    std::function<QFuture<ViewerAppInvitation>(const QString &id, const QString &email)> onPrepare;
    std::function<QFuture<ViewerAppInvitationReceipt>(const QString &id)> onSend;
    std::function<QFuture<ViewerAppInvitationPage>(qint64 offset, const QString &query)>
        onInvitations;

    // What was sent, in order.
    QList<std::pair<qint64, QString>> usersAsked; // offset, query
    int reviewsAsked = 0;
    QStringList changeRequestIds;
    QStringList preparedIds;
    QStringList sentIds;
    QList<std::pair<qint64, QString>> invitationsAsked; // offset, query

    // Another account signs in (none: signs out), as the cloud service tells it.
    void switchAccount(const std::optional<ViewerCloudAccount> &account)
    {
        // Set before the signal, so a screen that asks for the account while handling it already
        // gets the new one.
        signedIn = account;
        Q_EMIT accountChanged(account);
    }

    std::optional<ViewerCloudAccount> account() const override { return signedIn; }
    QFuture<bool> isViewerAdmin() override
    {
        return onIsAdmin ? onIsAdmin() : QtFuture::makeReadyFuture(admin);
    }
    QFuture<UsersPage> listViewerUsers(int, qint64 offset, const QString &query) override
    {
        // Noted before any answer is chosen, so refused calls count as well. The page size is not
        // kept.
        usersAsked.append({ offset, query });
        if (onUsers) {
            return onUsers(offset, query);
        }
        if (consoleFailure) {
            return failedFuture<UsersPage>(ViewerAdminConsoleException(*consoleFailure));
        }
        // The same users come back whatever the offset and query, so a test of paging or searching
        // sets onUsers. That function comes first, then the failure, then this list.
        return QtFuture::makeReadyFuture(users);
    }
    QFuture<QList<ViewerInstallationObservation>> listViewerInstallations(
        const QStringList &) override
    {
        // The requested ids are not applied: all installations are returned, including those of
        // users nobody asked about.
        return onInstallations ? onInstallations() : QtFuture::makeReadyFuture(installations);
    }
    QFuture<ViewerAccountAdminReview> reviewViewerAccount(const QString &) override
    {
        ++reviewsAsked;
        // Reads the review as it stands now, so a test can change a count between two calls and so
        // act out an account that changed meanwhile.
        return onReview ? onReview() : QtFuture::makeReadyFuture(review);
    }
    QFuture<ViewerAccountAdminResult> changeViewerAccount(ViewerAccountAdminAction action,
        const QString &, const QString &requestId, const QString &userId) override
    {
        // Each attempt adds its id again, so three sends of one operation leave three equal
        // entries.
        changeRequestIds.append(requestId);
        if (onChange) {
            return onChange(requestId);
        }
        // The change is complete at once, with the final status of its action: a deletion answers
        // deleted. The review and the users are left as they were.
        return QtFuture::makeReadyFuture(ViewerAccountAdminResult{
            requestId, action, userId, viewerAccountAdminFinalStatus(action) });
    }
    QFuture<ViewerAppInvitation> prepareViewerAppInvitation(const QString &invitationId,
        const QString &, const QString &recipientEmail, const QString &) override
    {
        preparedIds.append(invitationId);
        if (onPrepare) {
            return onPrepare(invitationId, recipientEmail);
        }
        // No field holds a prepared invitation, so a test that needs one to succeed must set
        // onPrepare.
        return failedFuture<ViewerAppInvitation>(
            ViewerAppInvitationException(ViewerAppInvitationFailure::unavailable));
    }
    QFuture<ViewerAppInvitationReceipt> sendViewerAppInvitation(
        const QString &invitationId) override
    {
        sentIds.append(invitationId);
        if (onSend) {
            return onSend(invitationId);
        }
        // Without onSend the outcome of a sending is unknown to the dialog, neither sent nor
        // failed.
        return failedFuture<ViewerAppInvitationReceipt>(
            ViewerAppInvitationException(ViewerAppInvitationFailure::uncertain));
    }
    QFuture<ViewerAppInvitationPage> listViewerAppInvitations(
        int, qint64 offset, const QString &query) override
    {
        // Offset and query are noted but do not narrow the default answer, which is the whole page
        // as set.
        invitationsAsked.append({ offset, query });
        return onInvitations ? onInvitations(offset, query)
                             : QtFuture::makeReadyFuture(invitations);
    }
};

} // namespace korvane::testing
