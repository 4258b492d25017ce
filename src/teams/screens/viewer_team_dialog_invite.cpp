/*
 * Carries an invitation from the form through review to sending, and handles mail and revocation
 * for existing invitations. beginInvitation fills m_form, reviewInvitation checks it and keeps the
 * parsed addresses, and sendReviewedInvitations copies what it needs into an InviteRun. Recipients
 * are then served strictly one after another: sendNext picks one, issue creates or changes the
 * invitation, mailOutcome sends the message, and each path leads back to sendNext until
 * finishSending refreshes the team. Results gather in m_form.outcomes, one entry for each
 * recipient reached, and every reply checks its ticket first.
 */
#include "base/failure.h"
#include "teams/screens/viewer_team_dialog_controller.h"
#include "teams/screens/viewer_team_dialog_steps_p.h"
#include "teams/viewer_team_presentation.h"
#include "teams/viewer_team_service.h"

namespace korvane {

using Page = ViewerTeamDialogPage;

// One send of reviewed invitations: what was captured when it started.
struct InviteRun
{
    QString teamId;
    // Fixed for the whole send, so each recipient gets the same projects and clearing the form at
    // the end cannot affect them.
    QList<ViewerTeamProjectRef> projects;
    QList<QString> recipients;
    // When set, the send changes this invitation instead of creating one, and the check for
    // existing members and invitations is skipped.
    std::optional<ViewerTeamInvitation> editing;
    bool sendEmail = true;
    // Read only when editing is set; it picks renewal over an update.
    bool renew = false;
};

namespace {

// Failures of the mail sender and rate limits may be sent again later; any other failure
// leaves the outcome of the send open.
ViewerTeamEmailStatus failedSendStatus(std::exception_ptr failure)
{
    // No recognised kind counts as uncertain too, since the message may have left before the
    // failure was reported.
    const std::optional<ViewerTeamFailure> kind = teamFailureOf(failure);
    const bool failed = kind
        && (*kind == ViewerTeamFailure::sendFailed
            || *kind == ViewerTeamFailure::senderNotConfigured
            || *kind == ViewerTeamFailure::senderAuthFailed
            || *kind == ViewerTeamFailure::rateLimited);
    return failed ? ViewerTeamEmailStatus::failed : ViewerTeamEmailStatus::uncertain;
}

} // namespace

// Resets the form completely, so nothing from an earlier invitation carries over. With an
// invitation its address and projects are filled in; without one only the focus project, if there
// is one, is preselected.
void ViewerTeamDialogController::beginInvitation(
    const std::optional<ViewerTeamInvitation> &invitation, bool renew)
{
    m_form.recipients = invitation ? invitation->email : QString();
    m_form.selectedProjects.clear();
    if (invitation) {
        for (const ViewerTeamProjectRef &project : invitation->projects) {
            m_form.selectedProjects.insert(project.projectKey());
        }
    } else if (m_dialog.focusProject) {
        m_form.selectedProjects.insert(m_dialog.focusProject->projectKey());
    }
    m_form.editingInvitation = invitation;
    m_form.renew = renew;
    m_form.projectSearch.clear();
    m_form.sendEmail = true;
    m_form.accessUntil.reset();
    m_form.accessUntilChosen = false;
    // The end date is prefilled only if the form reports no mixed ends, so the first project can
    // speak for them all. Otherwise it stays unset and accessUntilChosen false, as no date has
    // been picked yet.
    if (invitation && !invitation->projects.isEmpty() && !m_form.hasMixedEnds()) {
        m_form.accessUntil = invitation->projects.front().expiresAt;
    }
    m_form.outcomes.clear();
    go(Page::invite);
}

QList<ViewerTeamProjectRef> ViewerTeamDialogController::availableProjects() const
{
    return viewerTeamAvailableProjects(m_admin ? &*m_admin : nullptr, m_dialog.cloudProjects,
        m_dialog.accountId, m_dialog.focusProject);
}

QList<ViewerTeamProjectRef> ViewerTeamDialogController::invitedProjects() const
{
    return viewerTeamInvitedProjects(m_form, availableProjects());
}

// Counts available projects that are selected, not the selected keys. With three keys chosen and
// one of them unavailable the result is 2.
int ViewerTeamDialogController::selectedProjectCount() const
{
    int count = 0;
    for (const ViewerTeamProjectRef &project : availableProjects()) {
        count += m_form.selectedProjects.contains(project.projectKey()) ? 1 : 0;
    }
    return count;
}

void ViewerTeamDialogController::reviewInvitation()
{
    if (!m_admin || m_frame.busy) {
        return;
    }
    // Problems leave the user on the form with an error notice; nothing has been sent at this
    // stage.
    const auto fail = [this](const QString &text) {
        m_frame.setNotice(text, true);
        Q_EMIT changed();
    };
    QList<QString> recipients;
    try {
        recipients = parseViewerTeamRecipients(m_form.recipients);
    } catch (const FormatException &invalid) {
        fail(invalid.message());
        return;
    }
    // Only a single new address leads straight to the existing member or invitation. With several
    // addresses one page could not show them all, so sendNext marks existing ones individually.
    if (m_form.isNew() && recipients.size() == 1) {
        if (const auto member = viewerTeamExistingMember(*m_admin, recipients.front())) {
            m_selectedMember = member;
            m_filters.memberProjectSearch.clear();
            m_frame.go(Page::member);
            // Set after go, which clears the notice.
            m_frame.noticeText =
                QStringLiteral("Uporabnik je že član ekipe. Tukaj uredi njegove projekte.");
            Q_EMIT changed();
            return;
        }
        if (const auto invitation =
                viewerTeamExistingInvitation(*m_admin, recipients.front(), now())) {
            m_selectedInvitation = invitation;
            m_frame.go(Page::invitation);
            m_frame.noticeText = QStringLiteral("Za ta naslov že obstaja veljavno povabilo.");
            Q_EMIT changed();
            return;
        }
    }
    // Only available projects are ever invited: a chosen key that is not among them (a focus
    // project of another owner) does not count.
    const QList<ViewerTeamProjectRef> invited = invitedProjects();
    if (invited.isEmpty()) {
        fail(QStringLiteral("Izberi vsaj en projekt."));
        return;
    }
    const qint64 at = now().microsecondsSinceEpoch;
    for (const ViewerTeamProjectRef &project : invited) {
        // An end equal to the present moment is refused as well. One such project stops the whole
        // review.
        if (project.expiresAt && project.expiresAt->microsecondsSinceEpoch <= at) {
            fail(QStringLiteral("Izberi prihodnji datum konca dostopa."));
            return;
        }
    }
    // The parsed list is kept apart from the text field, and sending reads this list, so it uses
    // exactly the addresses that passed the checks.
    m_form.reviewedRecipients = recipients;
    go(Page::inviteReview);
}

// Copies the form into a run of its own before the first request. The results page opens at once,
// so outcomes appear on it as they arrive. An empty recipient list goes straight to finishSending.
void ViewerTeamDialogController::sendReviewedInvitations()
{
    if (!m_admin) {
        return;
    }
    run([this](quint64 ticket, Done done) {
        auto sending = std::make_shared<InviteRun>();
        sending->teamId = m_admin->team.id;
        sending->projects = invitedProjects();
        sending->recipients = m_form.reviewedRecipients;
        sending->editing = m_form.editingInvitation;
        sending->sendEmail = m_form.sendEmail;
        sending->renew = m_form.renew;
        m_form.outcomes.clear();
        m_frame.go(Page::inviteResults);
        Q_EMIT changed();
        sendNext(ticket, 0, sending, done);
    });
}

// Handles the recipient at index and continues with the next one only when that one is finished.
// Each call that reaches a recipient appends exactly one outcome to the emptied list, so an
// outcome has the same index as its recipient.
void ViewerTeamDialogController::sendNext(
    quint64 ticket, int index, std::shared_ptr<InviteRun> sending, Done done)
{
    if (!isCurrent(ticket)) {
        done({});
        return;
    }
    if (index >= sending->recipients.size()) {
        finishSending(ticket, done);
        return;
    }
    const QString email = sending->recipients.at(index);
    if (!sending->editing) {
        // m_admin can be read here because block, which resets it, also ends the ticket tested
        // above.
        const auto member = viewerTeamExistingMember(*m_admin, email);
        const auto invitation = viewerTeamExistingInvitation(*m_admin, email, now());
        if (member || invitation) {
            // Nothing is sent to this address. A member takes precedence over an invitation, so
            // the outcome holds one of the two, not both.
            m_form.outcomes.append({ .email = email,
                .invitation = member ? std::nullopt : invitation,
                .member = member,
                .existing = true });
            Q_EMIT changed();
            sendNext(ticket, index + 1, sending, done);
            return;
        }
    }
    m_form.outcomes.append({ .email = email, .pending = true });
    Q_EMIT changed();
    // The index is that of the entry just added. With three recipients of whom the second already
    // exists, issue runs with 0 and 2, while entry 1 was filled without a request.
    issue(ticket, m_form.outcomes.size() - 1, sending, done);
}

// Issues one invitation and records the result under its index. A failure concerns this recipient
// alone and the chain goes on; only an account change or a stale ticket ends it early.
void ViewerTeamDialogController::issue(
    quint64 ticket, int index, std::shared_ptr<InviteRun> sending, Done done)
{
    const QString email = m_form.outcomes.at(index).email;
    QFuture<ViewerTeamInvitation> issued;
    if (!sending->editing) {
        issued = m_dialog.service->invite(email, sending->projects, sending->teamId);
    } else if (sending->renew) {
        issued = m_dialog.service->renewInvitation(*sending->editing, sending->projects);
    } else {
        issued = m_dialog.service->updateInvitation(*sending->editing, sending->projects);
    }
    const int next = index + 1;
    whenCloudStepDone(
        this, issued,
        [=, this](const ViewerTeamInvitation &invitation) {
            if (!isCurrent(ticket)) {
                done({});
                return;
            }
            // Set at the first issued invitation, so the dialog reports a change even if mail,
            // later recipients or the final refresh fail.
            m_frame.changed = true;
            ViewerTeamInvitationOutcome &outcome = m_form.outcomes[index];
            outcome.invitation = invitation;
            // An updated or renewed invitation may have a mail result remembered from before,
            // which no longer describes it.
            m_mail.forget(invitation.id);
            const bool mail = sending->sendEmail && invitation.canSendEmail(now());
            // Stays pending while mail is to follow, so the entry is not shown as finished between
            // the two requests.
            outcome.pending = mail;
            Q_EMIT changed();
            if (mail) {
                mailOutcome(ticket, index, sending, invitation, done);
            } else {
                sendNext(ticket, next, sending, done);
            }
        },
        [=, this](std::exception_ptr failure) {
            if (!isCurrent(ticket)) {
                done({});
                return;
            }
            if (isAccountChanged(failure)) {
                done(failure);
                return;
            }
            // Both invitation and member stay unset here, and that is how finishSending recognises
            // the entries to look up again.
            ViewerTeamInvitationOutcome &outcome = m_form.outcomes[index];
            outcome.message = teamFailureText(failure,
                QStringLiteral(
                    "Izdaje povabila ni mogoče potrditi. Pred ponovnim poskusom osveži seznam."));
            outcome.pending = false;
            Q_EMIT changed();
            sendNext(ticket, next, sending, done);
        });
}

// Sends the message for an invitation that has already been issued. If that fails the invitation
// stays in the outcome; only the mail result and the message tell of the failure.
void ViewerTeamDialogController::mailOutcome(quint64 ticket, int index,
    std::shared_ptr<InviteRun> sending, const ViewerTeamInvitation &invitation, Done done)
{
    whenCloudStepDone(
        this, m_dialog.service->sendInvitationEmail(invitation.id),
        [=, this](const ViewerTeamEmailResult &result) {
            if (!isCurrent(ticket)) {
                done({});
                return;
            }
            m_form.outcomes[index].mailResult = result;
            m_form.outcomes[index].pending = false;
            m_mail.remember(invitation, result);
            Q_EMIT changed();
            sendNext(ticket, index + 1, sending, done);
        },
        [=, this](std::exception_ptr failure) {
            if (!isCurrent(ticket)) {
                done({});
                return;
            }
            if (isAccountChanged(failure)) {
                done(failure);
                return;
            }
            // The failure is turned into a status so that it can be remembered like a real reply:
            // failed where another send is in order, uncertain where the first may have gone
            // through.
            const ViewerTeamEmailResult result{ failedSendStatus(failure), std::nullopt };
            ViewerTeamInvitationOutcome &outcome = m_form.outcomes[index];
            outcome.message = teamFailureText(failure,
                QStringLiteral("Izida pošiljanja e-pošte ni mogoče potrditi. Osveži stanje; ne "
                               "pošiljaj znova."));
            outcome.mailResult = result;
            outcome.pending = false;
            m_mail.remember(invitation, result);
            Q_EMIT changed();
            sendNext(ticket, index + 1, sending, done);
        });
}

void ViewerTeamDialogController::finishSending(quint64 ticket, Done done)
{
    // Cleared before the refresh, so even a failed refresh does not leave the form filled for a
    // repeated send. The outcomes stay for the results page.
    m_form.recipients.clear();
    m_form.selectedProjects.clear();
    m_form.editingInvitation.reset();
    // Wraps done so that a failed refresh does not appear as a failed send: it becomes a plain
    // notice and the run ends normally. An account change is still passed on, for run to block the
    // dialog.
    refreshAdmin(ticket, std::nullopt, [this, ticket, done](std::exception_ptr failure) {
        if (!isCurrent(ticket)) {
            done({});
            return;
        }
        if (failure) {
            if (isAccountChanged(failure)) {
                done(failure);
                return;
            }
            m_frame.setNotice(QStringLiteral("Zgornji rezultati so potrjeni za vsakega prejemnika "
                                             "posebej. Seznama ni bilo mogoče osvežiti; osveži ga "
                                             "pred naslednjim povabilom."),
                false);
            done({});
            return;
        }
        // Settles entries whose request failed without a clear result. If the reply to an invite
        // was lost but the team now lists that address, the entry is marked as existing and its
        // failure message replaced. Entries that already hold an invitation or member are left as
        // they are.
        for (ViewerTeamInvitationOutcome &outcome : m_form.outcomes) {
            if (outcome.invitation || outcome.member) {
                continue;
            }
            outcome.member = viewerTeamExistingMember(*m_admin, outcome.email);
            outcome.invitation = viewerTeamExistingInvitation(*m_admin, outcome.email, now());
            if (outcome.member || outcome.invitation) {
                outcome.existing = true;
                outcome.message = QStringLiteral(
                    "Stanje je potrjeno po osvežitvi. E-pošte v tem poskusu nismo poslali.");
            }
        }
        done({});
    });
}

void ViewerTeamDialogController::selectMember(const ViewerTeamMember &member)
{
    m_selectedMember = member;
    // The search belongs to the member shown before and would hide projects of this one.
    m_filters.memberProjectSearch.clear();
    go(Page::member);
}

void ViewerTeamDialogController::selectInvitation(const ViewerTeamInvitation &invitation)
{
    m_selectedInvitation = invitation;
    go(Page::invitation);
}

// Sends the first message or a reminder for one invitation, then refreshes the team. The result is
// remembered before the refresh, so it survives if the refresh fails.
void ViewerTeamDialogController::sendInvitationMail(
    const ViewerTeamInvitation &invitation, bool reminder)
{
    run([this, invitation, reminder](quint64 ticket, Done done) {
        QFuture<ViewerTeamEmailResult> sent = reminder
            ? m_dialog.service->sendInvitationReminder(invitation.id)
            : m_dialog.service->sendInvitationEmail(invitation.id);
        whenCloudStepDone(
            this, sent,
            [=, this](const ViewerTeamEmailResult &result) {
                if (!isCurrent(ticket)) {
                    done({});
                    return;
                }
                m_frame.changed = true;
                m_mail.remember(invitation, result);
                refreshAdmin(ticket, viewerTeamEmailStatusText(result.status),
                    [this, ticket, done](std::exception_ptr failure) {
                        // The mail has gone out by now, so a failed refresh is reported as a plain
                        // notice and not as an error that would invite a second send.
                        if (failure && isCurrent(ticket) && !isAccountChanged(failure)) {
                            m_frame.setNotice(QStringLiteral("Izid pošiljanja je prikazan pri "
                                                             "povabilu. Seznama ni bilo mogoče "
                                                             "osvežiti."),
                                false);
                            done({});
                            return;
                        }
                        // Reached on success, on a stale ticket and on an account change; run
                        // ignores the stale one and blocks on the last.
                        done(failure);
                    });
            },
            [=, this](std::exception_ptr failure) {
                if (isCurrent(ticket) && !isAccountChanged(failure)) {
                    // Remembered as well, so the page can tell a send that may be repeated from
                    // one whose result is open. The failure then goes to run, which shows it.
                    m_mail.remember(invitation, { failedSendStatus(failure), std::nullopt });
                }
                done(failure);
            });
    });
}

// Only asks the question; the request starts when answerConfirmation receives a yes.
void ViewerTeamDialogController::revokeInvitation(const ViewerTeamInvitation &invitation)
{
    confirm(QStringLiteral("Prekličem povabilo za ") + invitation.email
            + QStringLiteral("? Uporabnik ga ne bo več mogel sprejeti."),
        [this, id = invitation.id] {
            mutation([this, id] { return m_dialog.service->revokeInvitation(id); },
                QStringLiteral("Povabilo je preklicano."));
        });
}

} // namespace korvane
