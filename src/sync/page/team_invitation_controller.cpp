/*
 * Takes a pending team invitation from the page through sign-in, the team dialog, a refresh of the
 * teams and on to the shared project, and also shows the same dialog on request without an
 * invitation. The steps are asynchronous and hand on a shared run or shared promise, so the state
 * lives as long as a callback holds it. Account id and ticket are captured before a dialog opens
 * and compared again before later account-bound steps, so an answer given under one account is not
 * applied to another. Both paths meet in refreshTeamsForAction and continueAfterTeamAcceptance, in
 * that order.
 */
#include "sync/page/team_invitation_controller.h"

#include "base/guarded_call.h"
#include "base/when_finished.h"
#include "sync/page/team_invitation_page.h"

#include <QPromise>

namespace korvane {

TeamInvitationPage::~TeamInvitationPage() = default;

// One run of opening the pending invitation.
struct TeamInvitationController::Run
{
    QString invitationId;
    bool changeAccount = false;
    // The account and ticket the team dialog was opened under; openDialog fills them in, and they
    // are unset before that.
    QString accountId;
    quint64 ticket = 0;
    bool changeWanted = false;
    // Team id and optional project id, written by the dialog's callback and read only after the
    // dialog has closed and the teams are refreshed.
    std::optional<std::pair<QString, std::optional<QString>>> acceptance;
    bool startAgain = false;
    QPromise<void> done;
};

namespace {

// Runs `next` once `future` succeeded, else `fail`; `next` may throw into `fail` too.
template <typename T, typename Next, typename Fail>
void then(QObject *context, QFuture<T> future, Next next, Fail fail)
{
    // The exception itself is dropped here: `fail` learns only that something failed.
    whenSucceeded(context, std::move(future), std::move(next),
        [fail = std::move(fail)](std::exception_ptr) { fail(); });
}

} // namespace

TeamInvitationController::TeamInvitationController(std::unique_ptr<TeamInvitationPage> page)
    : m_page(std::move(page))
{
}

TeamInvitationController::~TeamInvitationController() = default;

// Both values must match. With ticket 4 captured and 5 on the page, the answer is false even if
// the account id is the same.
bool TeamInvitationController::isCurrent(const QString &accountId, quint64 ticket) const
{
    return m_page->isMounted() && m_page->signedInAccountId() == accountId
        && m_page->accountTicket() == ticket;
}

QFuture<void> TeamInvitationController::openPendingTeamInvitation(bool changeAccount)
{
    const std::optional<QString> pending = m_page->pendingInvitationId();
    // A refused call returns a finished future and changes nothing, so the invitation stays
    // pending for a later call. m_handling keeps a second run from starting beside the first.
    if (!pending || m_handling || m_page->isCloudDialogOpen() || m_page->isSiblingLaunchPending()
        || m_page->isBusy() || !m_page->isTopmost()) {
        return QtFuture::makeReadyFuture();
    }
    auto run = std::make_shared<Run>();
    run->invitationId = *pending;
    run->changeAccount = changeAccount;
    run->done.start();
    QFuture<void> done = run->done.future();

    // Set before the page is touched, so a call that comes back here from showHome or updateScreen
    // is turned away by the check above.
    m_handling = true;
    m_message.reset();
    m_page->showHome();
    m_page->updateScreen();
    // Catches what is thrown before a future exists; later failures arrive through the callbacks.
    // Both end in failed(), which releases m_handling.
    try {
        if (!m_page->hasCloudService()) {
            m_message = kNoCloudMessage;
            finish(run);
        } else if (changeAccount || !m_page->signedInAccountId()) {
            signInThenOpen(run);
        } else {
            openDialog(run);
        }
    } catch (...) {
        failed(run);
    }
    return done;
}

void TeamInvitationController::signInThenOpen(const std::shared_ptr<Run> &run)
{
    // Read before the account view opens, so that an unchanged value afterwards means no switch
    // took place. This matters only when a change was asked for; a plain sign-in that was
    // abandoned is caught in openDialog by the missing account.
    const quint64 ticket = m_page->accountTicket();
    then(
        this, m_page->showCloudProjects(false),
        [this, run, ticket] {
            if (run->changeAccount && m_page->accountTicket() == ticket) {
                finish(run); // the account was not changed
                return;
            }
            openDialog(run);
        },
        [this, run] { failed(run); });
}

void TeamInvitationController::openDialog(const std::shared_ptr<Run> &run)
{
    // The page is gone: only the waiting caller is released, and no page state is touched.
    if (!m_page->isMounted()) {
        run->done.finish();
        return;
    }
    // Asked afresh, since a sign-in may have come in between and the invitation may have been
    // replaced or cleared during it.
    const std::optional<QString> accountId = m_page->signedInAccountId();
    if (m_page->pendingInvitationId() != run->invitationId || !accountId) {
        finish(run);
        return;
    }
    run->accountId = *accountId;
    run->ticket = m_page->accountTicket();
    if (!m_page->hasTeamService()) {
        m_message = kNoTeamServiceMessage;
        finish(run);
        return;
    }
    TeamDialogRequest request;
    request.accountId = run->accountId;
    request.invitationId = run->invitationId;
    // The callbacks only take notes in the run, which they keep alive; acting on them waits until
    // the dialog has closed.
    request.onAccepted = [run](const QString &teamId, const std::optional<QString> &projectId) {
        run->acceptance = std::make_pair(teamId, projectId);
    };
    request.onChangeAccount = [run] { run->changeWanted = true; };
    whenFinished(this, m_page->showTeamDialog(request), [this, run](QFuture<bool> closed) {
        try {
            // result() rethrows a failure of the dialog, so it reaches the same catch as an error
            // in dialogClosed.
            dialogClosed(run, closed.result());
        } catch (...) {
            failed(run);
        }
    });
}

void TeamInvitationController::dialogClosed(const std::shared_ptr<Run> &run, bool wasAccepted)
{
    if (!m_page->isMounted() || m_page->pendingInvitationId() != run->invitationId) {
        finish(run);
        return;
    }
    // A wish to change the account goes before an acceptance. The run starts again only if the
    // ticket moved: 7 before and 8 after restarts it, 7 and 7 just ends it.
    if (run->changeWanted) {
        const quint64 ticket = m_page->accountTicket();
        then(
            this, m_page->showCloudProjects(false),
            [this, run, ticket] {
                run->startAgain = m_page->isMounted()
                    && m_page->pendingInvitationId() == run->invitationId
                    && m_page->signedInAccountId() && m_page->accountTicket() != ticket;
                finish(run);
            },
            [this, run] { failed(run); });
        return;
    }
    // The team service must belong to the same account too; otherwise the run ends and the
    // invitation is not cleared.
    if (wasAccepted && isCurrent(run->accountId, run->ticket)
        && m_page->teamServiceAccountId() == run->accountId) {
        accepted(run);
        return;
    }
    finish(run);
}

void TeamInvitationController::accepted(const std::shared_ptr<Run> &run)
{
    // Cleared before the refresh, so a later error does not offer an accepted invitation again.
    // Once the id no longer matches, failed() ends the run without setting its message.
    m_page->clearPendingInvitation();
    m_message.reset();
    m_page->updateScreen();
    then(
        this, refreshTeamsForAction(run->accountId, run->ticket),
        [this, run] {
            if (!run->acceptance) {
                finish(run);
                return;
            }
            then(
                this,
                continueAfterTeamAcceptance(
                    run->accountId, run->ticket, run->acceptance->first, run->acceptance->second),
                [this, run] { finish(run); }, [this, run] { failed(run); });
        },
        [this, run] { failed(run); });
}

void TeamInvitationController::failed(const std::shared_ptr<Run> &run)
{
    // The message concerns this invitation, so it is left out when another one, or none, is
    // pending by now.
    if (m_page->isMounted() && m_page->pendingInvitationId() == run->invitationId) {
        m_message = kFailedMessage;
    }
    finish(run);
}

void TeamInvitationController::finish(const std::shared_ptr<Run> &run)
{
    if (m_page->isMounted()) {
        // Must be released before the restart below, which would otherwise be refused as a second
        // run.
        m_handling = false;
        m_page->updateScreen();
    }
    run->done.finish();
    // The restart is a run of its own: the future finished above does not cover it. It passes
    // false because the account has just been changed.
    if (run->startAgain && m_page->isMounted()) {
        openPendingTeamInvitation(false);
    }
}

void TeamInvitationController::showTeams(const std::optional<ViewerCloudProject> &project)
{
    // A button's call: the failure ends here.
    guardedCall(logFailure, [&] {
        // The outer guard takes what is thrown at once, the inner one what the future carries:
        // waitForFinished rethrows it and does not block, as the future is already finished.
        whenFinished(this, showTeamsDialog(project),
            [](QFuture<void> done) { guardedCall(logFailure, [&] { done.waitForFinished(); }); });
    });
}

QFuture<void> TeamInvitationController::showTeamsDialog(
    const std::optional<ViewerCloudProject> &project)
{
    const std::optional<QString> accountId = m_page->signedInAccountId();
    if (!m_page->hasTeamService() || !accountId || m_teamsDialogOpen) {
        return QtFuture::makeReadyFuture();
    }
    // Stays set through the refresh and the follow-up, not just while the dialog is visible. Every
    // way out must therefore pass through `end` or `fail`, which clear it before the promise
    // finishes.
    m_teamsDialogOpen = true;
    const quint64 ticket = m_page->accountTicket();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto acceptance = std::make_shared<std::optional<std::pair<QString, std::optional<QString>>>>();
    const auto fail = [this, promise](std::exception_ptr failure) {
        m_teamsDialogOpen = false;
        promise->setException(failure);
        promise->finish();
    };
    const auto end = [this, promise] {
        m_teamsDialogOpen = false;
        promise->finish();
    };
    // Id and ticket were read just above; what this adds is the check that the page is still
    // mounted.
    if (!isCurrent(*accountId, ticket)) {
        end();
        return promise->future();
    }
    TeamDialogRequest request;
    request.accountId = *accountId;
    request.focusProject = project;
    request.onAccepted = [acceptance](
                             const QString &teamId, const std::optional<QString> &projectId) {
        *acceptance = std::make_pair(teamId, projectId);
    };
    try {
        // The dialog's bool is ignored: the teams are refreshed however it closed, and the
        // recorded acceptance alone decides whether anything follows.
        whenSucceeded(
            this, m_page->showTeamDialog(request),
            [this, accountId = *accountId, ticket, acceptance, end, fail](bool) {
                if (!isCurrent(accountId, ticket)) {
                    end();
                    return;
                }
                whenSucceeded(
                    this, refreshTeamsForAction(accountId, ticket),
                    [this, accountId, ticket, acceptance, end, fail] {
                        if (!*acceptance) {
                            end();
                            return;
                        }
                        whenSucceeded(this,
                            continueAfterTeamAcceptance(
                                accountId, ticket, (*acceptance)->first, (*acceptance)->second),
                            end, fail);
                    },
                    fail);
            },
            fail);
    } catch (...) {
        fail(std::current_exception());
    }
    return promise->future();
}

QFuture<void> TeamInvitationController::refreshTeamsForAction(
    const QString &accountId, quint64 ticket)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    waitForRefresh(accountId, ticket, promise);
    return promise->future();
}

// Waits for a running refresh first, so that the new one is not refused as a second.
void TeamInvitationController::waitForRefresh(
    const QString &accountId, quint64 ticket, const std::shared_ptr<QPromise<void>> &promise)
{
    const auto fail = [promise](std::exception_ptr failure) {
        promise->setException(failure);
        promise->finish();
    };
    // Checked on each pass, as the account may change during a wait. The promise then finishes
    // without an error and without a refresh, so success here does not prove that the teams were
    // reloaded.
    if (!isCurrent(accountId, ticket)) {
        promise->finish();
        return;
    }
    if (m_page->isTeamRefreshRunning()) {
        // With no future to wait for, it ends here rather than asking again in a loop.
        const std::optional<QFuture<void>> running = m_page->teamRefreshCompletion();
        if (!running) {
            promise->finish();
            return;
        }
        // The outcome of the earlier refresh does not matter, only its end. The whole check then
        // runs again, because another refresh may have started meanwhile.
        whenFinished(this, *running, [this, accountId, ticket, promise](QFuture<void>) {
            waitForRefresh(accountId, ticket, promise);
        });
        return;
    }
    whenSucceeded(
        this, m_page->refreshTeamProjects(true), [promise] { promise->finish(); }, fail);
}

QFuture<void> TeamInvitationController::continueAfterTeamAcceptance(const QString &accountId,
    quint64 ticket, const QString &teamId, const std::optional<QString> &projectId)
{
    if (!isCurrent(accountId, ticket) || m_page->teamServiceAccountId() != accountId) {
        return QtFuture::makeReadyFuture();
    }
    const std::optional<ViewerTeamSharedProject> shared =
        projectId ? m_page->sharedProject(teamId, *projectId) : std::nullopt;
    // Falls back to the team's list when the acceptance named no project, the project is not found
    // in that team, or the page reports a team error.
    if (!shared || m_page->hasTeamError()) {
        m_page->showSharedProjects(teamId);
        return QtFuture::makeReadyFuture();
    }
    return m_page->openSharedProject(*shared);
}

} // namespace korvane
