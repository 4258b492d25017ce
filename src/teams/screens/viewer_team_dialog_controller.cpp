/*
 * Drives the pages of a team dialog: it loads the overview or one team, accepts invitations,
 * creates teams and moves between pages. Cloud work goes through run, which gives it a ticket and
 * sets busy; continuations store their results in members, change the page and call done, which
 * clears busy. The ticket, blocked and shown in m_frame decide whether a late reply may still
 * write. An account change leads to block, which empties the loaded data and ends the running
 * ticket. A dialog opened for one invitation has its own page and its own path through acceptance.
 */
#include "teams/screens/viewer_team_dialog_controller.h"

#include "cloud/screens/cloud_screen_async.h"
#include "cloud/viewer_team_exception.h"
#include "teams/screens/viewer_team_dialog_steps_p.h"
#include "teams/viewer_team_service.h"

#include <QRegularExpression>

#include <algorithm>

namespace korvane {

using Page = ViewerTeamDialogPage;

// The account watch is connected before the first load, so a change during that load already
// blocks the dialog. A null service counts as another account, so such a dialog starts blocked and
// loads nothing.
ViewerTeamDialogController::ViewerTeamDialogController(ViewerTeamDialog dialog, QObject *parent)
    : QObject(parent)
    , m_dialog(std::move(dialog))
{
    if (isTargeted()) {
        m_frame.page = Page::targetInvitation;
    }
    if (m_dialog.service) {
        m_accountSubscription = connect(m_dialog.service, &ViewerCloudTeamGateway::accountIdChanged,
            this, [this](const std::optional<QString> &accountId) {
                if (accountId != m_dialog.accountId) {
                    block();
                }
            });
    }
    if (isSameAccount()) {
        refreshOverview();
    } else {
        // Set directly instead of through block, since nothing has been loaded that would need
        // clearing and nobody can be connected to changed yet.
        m_frame.blocked = true;
    }
}

ViewerTeamDialogController::~ViewerTeamDialogController()
{
    m_frame.ticket += 1;
    disconnect(m_accountSubscription);
}

// The dialog's own clock wins over the system one. Expiry checks on invitations and projects take
// their time from here.
Instant ViewerTeamDialogController::now() const
{
    return m_dialog.now ? m_dialog.now() : Instant::now();
}

bool ViewerTeamDialogController::isValidTargetId() const
{
    // Accepts lower-case hex only; the third group must start with 1 to 5 and the fourth with 8,
    // 9, a or b.
    static const QRegularExpression uuid(QStringLiteral(
        "^[a-f0-9]{8}-[a-f0-9]{4}-[1-5][a-f0-9]{3}-[89ab][a-f0-9]{3}-[a-f0-9]{12}$"));
    const std::optional<QString> &id = m_dialog.initialInvitationId;
    // The length is checked as well because $ also matches before a final newline: a valid id
    // followed by one would pass the pattern, but its size is 37.
    return id && id->size() == 36 && uuid.match(*id).hasMatch();
}

bool ViewerTeamDialogController::isSameAccount() const
{
    return m_dialog.service && m_dialog.service->currentAccountId() == m_dialog.accountId;
}

// A continuation must ask this before it touches members. The account is compared again here, so a
// reply is dropped even if the service switched accounts before its change signal reached block.
bool ViewerTeamDialogController::isCurrent(quint64 ticket) const
{
    return m_frame.shown && !m_frame.blocked && isSameAccount() && ticket == m_frame.ticket;
}

QString ViewerTeamDialogController::title() const
{
    // Blocked wins over the page, because block leaves m_frame.page as it was.
    if (m_frame.blocked) {
        return QStringLiteral("Prijavljeni račun se je spremenil");
    }
    switch (m_frame.page) {
    case Page::overview:
        return QStringLiteral("Ekipa in dostopi");
    case Page::targetInvitation:
        return QStringLiteral("Povabilo v ekipo");
    case Page::create:
        return QStringLiteral("Nova ekipa");
    case Page::admin:
        return m_admin ? m_admin->team.name : QStringLiteral("Ekipa");
    case Page::matrix:
        return QStringLiteral("Tabela dostopov");
    case Page::invite:
        return QStringLiteral("Povabi člana");
    case Page::inviteReview:
        return QStringLiteral("Preglej povabilo");
    case Page::inviteResults:
        return QStringLiteral("Rezultati povabil");
    case Page::invitation:
        return QStringLiteral("Podrobnosti povabila");
    case Page::accepted:
        return QStringLiteral("Povabilo je sprejeto");
    case Page::member:
        return QStringLiteral("Dostop člana");
    case Page::history:
        return QStringLiteral("Zgodovina dostopov");
    }
    return {};
}

int ViewerTeamDialogController::maxWidth() const
{
    return m_frame.page == Page::matrix ? 1180 : 820;
}

// Hidden during a confirmation, so the question has to be answered first, and in a targeted
// dialog, which has no overview to return to.
bool ViewerTeamDialogController::showsBack() const
{
    return !m_frame.blocked && !isTargeted() && m_frame.page != Page::overview
        && !m_frame.confirmation;
}

bool ViewerTeamDialogController::isAccountChanged(std::exception_ptr failure) const
{
    return teamFailureOf(failure) == ViewerTeamFailure::accountChanged;
}

void ViewerTeamDialogController::showFailure(std::exception_ptr failure)
{
    // An account change is not shown as a notice: block clears the notice and the data of the
    // former account together.
    if (isAccountChanged(failure)) {
        block();
        return;
    }
    m_frame.noticeIsError = true;
    m_frame.noticeText = teamFailureText(
        failure, QStringLiteral("Dejanja ni mogoče dokončati. Osveži podatke in poskusi znova."));
}

void ViewerTeamDialogController::run(Action action)
{
    // A second action is dropped, not queued, while one is under way.
    if (m_frame.blocked || m_frame.busy) {
        return;
    }
    if (!isSameAccount()) {
        block();
        return;
    }
    // Taking a new ticket makes continuations of earlier runs stale: the first run moves it from 0
    // to 1, and a reply still holding 1 is ignored once the ticket is 2.
    const quint64 ticket = ++m_frame.ticket;
    m_frame.busy = true;
    m_frame.noticeText.reset();
    m_frame.noticeIsError = false;
    Q_EMIT changed();
    // Shared by the copies of the callback, so a second call to done has no effect.
    auto ended = std::make_shared<bool>(false);
    action(ticket, [this, ticket, ended](std::exception_ptr failure) {
        if (*ended) {
            return;
        }
        *ended = true;
        if (failure && isCurrent(ticket)) {
            showFailure(failure);
        }
        // Asked again because showFailure may have blocked the dialog, which ends the ticket and
        // clears busy itself. A stale end leaves busy alone, as it may belong to a newer run.
        if (isCurrent(ticket)) {
            m_frame.busy = false;
        }
        Q_EMIT changed();
    });
}

// Does nothing once the dialog is closed or already blocked, so repeated account signals clear and
// notify only once.
void ViewerTeamDialogController::block()
{
    if (!m_frame.shown || m_frame.blocked) {
        return;
    }
    // The running action's ticket ends before its data goes, so its later replies cannot fill the
    // emptied members again.
    m_frame.ticket += 1;
    m_teamName.clear();
    m_form.recipients.clear();
    m_frame.blocked = true;
    m_frame.busy = false;
    m_overview.reset();
    m_admin.reset();
    m_selectedMember.reset();
    m_selectedInvitation.reset();
    m_form.editingInvitation.reset();
    m_acceptedInvitation.reset();
    m_acceptedProjects.reset();
    m_form.selectedProjects.clear();
    m_mail.clear();
    m_form.outcomes.clear();
    m_form.reviewedRecipients.clear();
    m_frame.noticeText.reset();
    m_frame.dropConfirmation();
    m_history.reset();
    Q_EMIT changed();
}

void ViewerTeamDialogController::go(ViewerTeamDialogPage page)
{
    if (page != Page::history) {
        m_history.reset();
    }
    m_frame.go(page);
    Q_EMIT changed();
}

bool ViewerTeamDialogController::canExport() const
{
    return m_frame.shown && !m_frame.blocked && isSameAccount() && !m_frame.busy;
}

// From the team, creation and accepted pages this reloads the overview, and the page changes only
// when the load succeeds; on failure the current page stays with a notice. Other pages return to
// the team without loading.
void ViewerTeamDialogController::back()
{
    if (!showsBack() || m_frame.busy) {
        return;
    }
    switch (m_frame.page) {
    case Page::inviteReview:
        go(Page::invite);
        return;
    case Page::admin:
    case Page::create:
    case Page::accepted:
        refreshOverview();
        return;
    default:
        go(Page::admin);
    }
}

void ViewerTeamDialogController::confirm(const QString &question, std::function<void()> action)
{
    m_frame.confirmation = question;
    m_frame.confirmAction = std::move(action);
    m_frame.noticeText.reset();
    Q_EMIT changed();
}

// Declining drops the stored action without running it.
void ViewerTeamDialogController::answerConfirmation(bool confirmed)
{
    if (!m_frame.confirmation || m_frame.busy) {
        return;
    }
    // The action is taken out and the confirmation dropped before it runs. An action that asks a
    // further question through confirm would otherwise have that new question erased.
    std::function<void()> action = std::move(m_frame.confirmAction);
    m_frame.dropConfirmation();
    Q_EMIT changed();
    if (confirmed && action) {
        action();
    }
}

// With shown false, isCurrent fails for every ticket and block becomes a no-op. No changed is
// emitted, since the pages are going away.
void ViewerTeamDialogController::close()
{
    m_frame.ticket += 1;
    m_frame.shown = false;
    m_history.reset();
    disconnect(m_accountSubscription);
}

void ViewerTeamDialogController::reconfigure(ViewerTeamDialog dialog)
{
    // Compared before the move, while both configurations are still whole. If only callbacks,
    // clock or projects differ, the new values are taken over and the dialog carries on.
    const bool differs = dialog.service != m_dialog.service
        || dialog.accountId != m_dialog.accountId
        || dialog.initialInvitationId != m_dialog.initialInvitationId;
    m_dialog = std::move(dialog);
    if (differs) {
        block();
    }
}

void ViewerTeamDialogController::setBusyFromSlot(bool busy)
{
    if (m_frame.shown && !m_frame.blocked) {
        m_frame.busy = busy;
        Q_EMIT changed();
    }
}

void ViewerTeamDialogController::markChanged()
{
    if (m_frame.shown && !m_frame.blocked) {
        // This flag becomes the dialog's result in closeResult, unless the dialog is targeted or
        // blocked.
        m_frame.changed = true;
        Q_EMIT changed();
    }
}

// Overview, creation and acceptance.

void ViewerTeamDialogController::refreshOverview()
{
    // A malformed id is never sent for, and after acceptance a reload would have nothing left to
    // offer.
    if (isTargeted() && (!isValidTargetId() || m_frame.targetAccepted)) {
        return;
    }
    run([this](quint64 ticket, Done done) {
        // A targeted dialog forgets the old list first, so a failed reload leaves no invitation
        // that could still be accepted. Otherwise the old overview stays until the new one
        // arrives.
        if (isTargeted()) {
            m_overview.reset();
        }
        step(ticket, m_dialog.service->listTeams(), done,
            [this, done](const ViewerTeamOverview &overview) {
                m_overview = overview;
                m_frame.go(isTargeted() ? Page::targetInvitation : Page::overview);
                done({});
            });
    });
}

// Mail memory is matched against the new snapshot before that snapshot replaces the old one and
// the access data stops counting as stale.
void ViewerTeamDialogController::storeAdmin(const ViewerTeamAdminSnapshot &snapshot)
{
    m_mail.reconcile(snapshot);
    m_admin = snapshot;
    m_accessStale = false;
}

void ViewerTeamDialogController::openTeam(const ViewerTeam &team)
{
    run([this, teamId = team.id](quint64 ticket, Done done) {
        step(ticket, m_dialog.service->loadAdmin(teamId), done,
            [this, done](const ViewerTeamAdminSnapshot &snapshot) {
                storeAdmin(snapshot);
                m_frame.go(Page::admin);
                done({});
            });
    });
}

void ViewerTeamDialogController::createTeam()
{
    const QString name = m_teamName.trimmed();
    if (name.isEmpty()) {
        m_frame.setNotice(QStringLiteral("Vpiši ime ekipe."), true);
        Q_EMIT changed();
        return;
    }
    run([this, name](quint64 ticket, Done done) {
        step(ticket, m_dialog.service->createTeam(name), done,
            [this, ticket, done](ViewerTeam team) {
                // Set before the team is loaded: the team exists by now, so the dialog must report
                // a change even if loadAdmin fails.
                m_frame.changed = true;
                step(ticket, m_dialog.service->loadAdmin(team.id), done,
                    [this, done](const ViewerTeamAdminSnapshot &snapshot) {
                        m_admin = snapshot;
                        m_frame.go(Page::admin);
                        // The name is cleared only after the load, so it is still in the field if
                        // either step fails.
                        m_teamName.clear();
                        done({});
                    });
            });
    });
}

// Gives the invitation only when it can be accepted now: a valid id, found exactly once, still
// pending. Two entries with the same id yield none, as it would be unclear which one is meant.
std::optional<ViewerTeamInvitation> ViewerTeamDialogController::targetInvitation() const
{
    if (!isValidTargetId() || m_frame.targetAccepted || !m_overview) {
        return std::nullopt;
    }
    std::optional<ViewerTeamInvitation> found;
    for (const ViewerTeamInvitation &invitation : m_overview->invitations) {
        if (invitation.id == *m_dialog.initialInvitationId) {
            if (found) {
                return std::nullopt;
            }
            found = invitation;
        }
    }
    if (!found || !found->isPending(now())) {
        return std::nullopt;
    }
    return found;
}

void ViewerTeamDialogController::acceptOverviewInvitation(const ViewerTeamInvitation &invitation)
{
    run([this, invitation](quint64 ticket, Done done) {
        step(ticket, m_dialog.service->accept(invitation.id), done,
            [=, this] { afterAcceptance(ticket, invitation, false, done); });
    });
}

void ViewerTeamDialogController::acceptTargetInvitation()
{
    const std::optional<ViewerTeamInvitation> invitation = targetInvitation();
    if (!isTargeted() || !invitation) {
        return;
    }
    run([this, invitation = *invitation](quint64 ticket, Done done) {
        whenCloudStepDone(
            this, m_dialog.service->accept(invitation.id),
            [=, this] {
                if (!isCurrent(ticket)) {
                    done({});
                    return;
                }
                afterAcceptance(ticket, invitation, true, done);
            },
            [this, ticket, done](std::exception_ptr failure) {
                // After a failed accept the list is dropped, so targetInvitation returns nothing
                // and another attempt needs a fresh overview. This happens before done, whose
                // changed signal redraws the page.
                if (isCurrent(ticket)) {
                    m_overview.reset();
                }
                done(failure);
            });
    });
}

// Records the acceptance before the project list is requested, so that request can fail without
// undoing it. A targeted dialog keeps its page and may close from here on, even while busy.
void ViewerTeamDialogController::afterAcceptance(
    quint64 ticket, const ViewerTeamInvitation &invitation, bool target, Done done)
{
    m_frame.changed = true;
    m_acceptedInvitation = invitation;
    m_acceptedProjects.reset();
    m_overview.reset();
    if (target) {
        m_frame.targetAccepted = true;
        m_frame.setNotice(QStringLiteral("Povabilo je sprejeto. Članstvo v ekipi je potrjeno."),
            m_frame.noticeIsError);
    } else {
        m_frame.go(Page::accepted);
        // The notice follows go, which would have cleared it.
        m_frame.noticeText = QStringLiteral("Članstvo v ekipi je potrjeno.");
    }
    Q_EMIT changed();
    refreshAcceptedProjects(ticket, invitation.teamId, done);
}

void ViewerTeamDialogController::refreshAcceptedProjects(
    quint64 ticket, const QString &teamId, Done done)
{
    whenCloudStepDone(
        this, m_dialog.service->listSharedProjects(),
        [this, ticket, teamId, done](const QList<ViewerTeamSharedProject> &shared) {
            if (!isCurrent(ticket)) {
                done({});
                return;
            }
            const Instant at = now();
            QMap<QString, ViewerTeamProjectRef> byKey;
            for (const ViewerTeamSharedProject &project : shared) {
                // Access that ends exactly now already counts as ended; no end date means it
                // stays.
                if (project.teamId == teamId
                    && (!project.accessExpiresAt
                        || project.accessExpiresAt->microsecondsSinceEpoch
                            > at.microsecondsSinceEpoch)) {
                    // Keyed by project, so a project shared more than once appears once, with the
                    // last entry kept.
                    byKey.insert(project.project.projectKey(), project.project);
                }
            }
            QList<ViewerTeamProjectRef> projects = byKey.values();
            std::sort(projects.begin(), projects.end(),
                [](const ViewerTeamProjectRef &a, const ViewerTeamProjectRef &b) {
                    const QString left = a.projectName.toLower();
                    const QString right = b.projectName.toLower();
                    // Names that differ only in case tie, as "Alfa" and "alfa" do, and the project
                    // key then gives a stable order.
                    return left != right ? left < right : a.projectKey() < b.projectKey();
                });
            // An empty list means that nothing is shared; an unset one means that the list is not
            // known.
            m_acceptedProjects = projects;
            done({});
        },
        [this, ticket, done](std::exception_ptr failure) {
            // An account change must reach run, which blocks the dialog. Any other failure ends as
            // a success with a plain notice, because the acceptance itself stands.
            if (!isCurrent(ticket) || isAccountChanged(failure)) {
                done(failure);
                return;
            }
            m_acceptedProjects.reset();
            m_frame.setNotice(QStringLiteral("Povabilo je sprejeto, osvežitev seznama pa ni "
                                             "uspela. Trenutne dostope ponovno preverimo ob "
                                             "prikazu projektov."),
                false);
            done({});
        });
}

bool ViewerTeamDialogController::canOpenAcceptedProjects() const
{
    return isSameAccount() && !m_frame.blocked && !m_frame.busy && m_acceptedInvitation;
}

void ViewerTeamDialogController::openAcceptedProjects()
{
    if (!canOpenAcceptedProjects()) {
        return;
    }
    // Passed only when exactly one project is known. With none, several or an unknown list the
    // callback gets the team alone.
    std::optional<QString> projectId;
    if (m_acceptedProjects && m_acceptedProjects->size() == 1) {
        projectId = m_acceptedProjects->front().projectId;
    }
    if (m_dialog.onOpenProjects) {
        m_dialog.onOpenProjects(m_acceptedInvitation->teamId, projectId);
    }
    Q_EMIT closeRequested(true);
}

// Blocked is deliberately not tested, so this still works after an account change has blocked the
// dialog; block has cleared busy by then.
void ViewerTeamDialogController::changeAccount()
{
    if (m_frame.busy || !m_dialog.onChangeAccount) {
        return;
    }
    m_dialog.onChangeAccount();
    Q_EMIT closeRequested(false);
}

} // namespace korvane
