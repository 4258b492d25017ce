/*
 * Holds the controller operations for administering a team: reloading the snapshot, changing
 * project access, roles and membership, and opening the matrix and history pages. Requests are
 * started inside run(), which hands out a ticket and a done callback; a reply is checked against
 * the ticket, and done must be called on each path. Simple changes go through mutation(), which
 * sends the change and then reloads the snapshot with refreshAdmin(). Access changes have their
 * own path in setMatrixAccess(), because they show a provisional result and block further edits
 * through m_accessStale. Withdrawals are first explained by reviewRevocation(), which stores the
 * action until it is confirmed.
 */
#include "teams/screens/viewer_team_dialog_controller.h"
#include "teams/screens/viewer_team_dialog_steps_p.h"
#include "teams/viewer_team_presentation.h"
#include "teams/viewer_team_service.h"

#include <QPointer>

namespace korvane {

using Page = ViewerTeamDialogPage;

// Loads the snapshot again within a running operation, so it takes that operation's ticket and
// done. The selected invitation and member are then looked up again by id, as the old objects hold
// the values from before the reload.
void ViewerTeamDialogController::refreshAdmin(
    quint64 ticket, const std::optional<QString> &message, Done done)
{
    // With no team loaded there is nothing to refresh; the empty failure tells the caller that the
    // step ended without error.
    if (!m_admin) {
        done({});
        return;
    }
    step(ticket, m_dialog.service->loadAdmin(m_admin->team.id), done,
        [this, message, done](const ViewerTeamAdminSnapshot &snapshot) {
            storeAdmin(snapshot);
            // Replaces the previous notice in any case: without a message the old one is cleared.
            m_frame.noticeText = message;
            if (m_selectedInvitation) {
                // The id is copied out before reset() destroys the object that holds it.
                const QString id = m_selectedInvitation->id;
                m_selectedInvitation.reset();
                for (const ViewerTeamInvitation &invitation : snapshot.invitations) {
                    if (invitation.id == id) {
                        m_selectedInvitation = invitation;
                    }
                }
                // The invitation is no longer in the snapshot, so its page would have nothing to
                // show; other pages are left as they are.
                if (!m_selectedInvitation && m_frame.page == Page::invitation) {
                    m_frame.page = Page::admin;
                }
            }
            if (m_selectedMember) {
                const QString userId = m_selectedMember->userId;
                m_selectedMember.reset();
                for (const ViewerTeamMember &member : snapshot.members) {
                    if (member.userId == userId) {
                        m_selectedMember = member;
                    }
                }
                // A revoked member may still be listed, so being inactive also closes the member
                // page. In that case the selection itself stays set.
                if ((!m_selectedMember || !m_selectedMember->isActive)
                    && m_frame.page == Page::member) {
                    m_frame.page = Page::admin;
                }
            }
            // Emitted only after selection and page fit the new snapshot, so that a listener does
            // not draw a page for something that has gone.
            Q_EMIT changed();
            done({});
        });
}

// Sends one change and reloads the snapshot; the message appears only if the reload succeeds as
// well. The change is passed as a function and not as a future, so that the request starts inside
// run() and not before it.
void ViewerTeamDialogController::mutation(
    std::function<QFuture<void>()> change, const QString &message)
{
    run([this, change = std::move(change), message](quint64 ticket, Done done) {
        step(ticket, change(), done, [this, ticket, message, done] {
            // Set before the reload: the change is already saved, and a failed reload must not
            // make the dialog report that nothing changed.
            m_frame.changed = true;
            refreshAdmin(ticket, message, done);
        });
    });
}

// Gives or withdraws a member's view of one project, or sets its end date. After the service
// confirms, a provisional snapshot is shown at once and the real one is loaded. Nothing is sent
// while access data is stale, for an inactive member or for the project's owner.
void ViewerTeamDialogController::setMatrixAccess(const ViewerTeamMember &member,
    const ViewerTeamProjectRef &project, bool allowed, const std::optional<Instant> &expiresAt,
    bool updateExpiry)
{
    if (m_accessStale || !member.isActive || viewerTeamOwns(member, project) || !m_admin) {
        return;
    }
    // The capture copies member, project and expiresAt although they arrive as references; the
    // replies come after this method has returned.
    run([=, this](quint64 ticket, Done done) {
        const QString teamId = m_admin->team.id;
        // Shared by the callbacks below, which need one common value. It tells the failure handler
        // whether the change itself failed or only the reload after it.
        auto saved = std::make_shared<bool>(false);
        // Serves both the change and the reload. An outdated ticket or a changed account is passed
        // on to done as it is; any other failure marks the access data stale and shows its own
        // notice, so done then receives an empty failure.
        const auto failed = [this, ticket, saved, done](std::exception_ptr failure) {
            if (!isCurrent(ticket) || isAccountChanged(failure)) {
                done(failure);
                return;
            }
            m_accessStale = true;
            m_frame.setNotice(*saved
                    ? QStringLiteral("Sprememba dostopa je shranjena, osvežitev tabele pa ni "
                                     "uspela. Pred naslednjo spremembo klikni »Osveži«.")
                    : QStringLiteral("Spremembe dostopa ni mogoče potrditi. Klikni »Osveži«, da "
                                     "preveriš trenutno stanje, preden poskusiš znova."),
                true);
            done({});
        };
        // With updateExpiry only the end date is sent and `allowed` is not, though it still
        // decides the provisional grant and the message. memberProjectCard passes true for both.
        QFuture<void> call = updateExpiry
            ? m_dialog.service->setProjectAccessUntil(expiresAt, project, teamId, member.userId)
            : m_dialog.service->setProjectAccess(allowed, project, teamId, member.userId);
        whenCloudStepDone(
            this, call,
            [=, this] {
                if (!isCurrent(ticket)) {
                    done({});
                    return;
                }
                *saved = true;
                m_frame.changed = true;
                // Works on a copy and removes the old grant before adding the new one, so that
                // member and project keep a single entry. Moving an end date thus replaces the
                // grant; a withdrawal stops after the removal.
                ViewerTeamAdminSnapshot optimistic = *m_admin;
                optimistic.grants.removeIf([&](const ViewerTeamGrant &grant) {
                    return grant.userId == member.userId && grant.ownerId == project.ownerId
                        && grant.projectId == project.projectId;
                });
                if (allowed) {
                    optimistic.grants.append({ member.userId, project.ownerId, project.projectId,
                        updateExpiry ? expiresAt : std::nullopt });
                }
                // Set before changed() goes out, so that the provisional grants can be seen but
                // not edited until fresh data has arrived.
                m_accessStale = true;
                m_admin = optimistic;
                Q_EMIT changed();
                // A failure here reaches `failed` with *saved already true, so the user reads that
                // the change was stored and only the refresh is lacking.
                refreshAdmin(ticket,
                    allowed ? QStringLiteral("Ogled projekta prek te ekipe je dovoljen.")
                            : QStringLiteral("Dostop do projekta prek te ekipe je preklican."),
                    [failed, done](std::exception_ptr failure) {
                        if (failure) {
                            failed(failure);
                        } else {
                            done({});
                        }
                    });
            },
            failed);
    });
}

// Prepares the question before a withdrawal and changes no access itself. With a project it asks
// about that one alone, without a project about removal from the team. The service is asked which
// other access the member keeps, and that goes into the text.
void ViewerTeamDialogController::reviewRevocation(const ViewerTeamMember &member,
    const std::optional<ViewerTeamProjectRef> &project, std::function<void()> action)
{
    if (!m_admin) {
        return;
    }
    const QString question = project ? QStringLiteral("Prekličem ogled projekta »")
            + project->projectName + QStringLiteral("« prek te ekipe za ") + member.email + u'?'
                                     : QStringLiteral("Odstranim ") + member.email
            + QStringLiteral(" iz ekipe? Preklicani bodo vsi njegovi dostopi prek te ekipe.");
    run([=, this](quint64 ticket, Done done) {
        step(ticket, m_dialog.service->reviewMemberAccess(m_admin->team.id, member.userId), done,
            [=, this](const ViewerTeamAccessReview &review) {
                QStringList lines;
                for (const ViewerTeamProjectAccessReview &entry : review.projects) {
                    // The review covers more than the one project asked about, so entries with
                    // another owner id or project id are skipped. For a removal every entry is
                    // used.
                    if (project
                        && (entry.project.ownerId != project->ownerId
                            || entry.project.projectId != project->projectId)) {
                        continue;
                    }
                    QStringList paths;
                    if (entry.isOwner) {
                        paths.append(QStringLiteral("lastni dostop"));
                    }
                    for (const ViewerTeamAccessSource &source : entry.otherTeams) {
                        paths.append(QStringLiteral("ekipa ") + source.teamName
                            + (source.expiresAt
                                    ? QStringLiteral(" do ") + viewerTeamDate(*source.expiresAt)
                                    : QString()));
                    }
                    // A project with no other path adds no line. An owner who also has access
                    // through team B without an end date gives "X: ostane lastni dostop, ekipa B."
                    if (!paths.isEmpty()) {
                        lines.append(entry.project.projectName + QStringLiteral(": ostane ")
                            + paths.join(QStringLiteral(", ")) + u'.');
                    }
                    // Independent of the line above, so one project can have both: the known paths
                    // and the remark that there may be more.
                    if (entry.otherAccessMayExist) {
                        lines.append(entry.project.projectName
                            + QStringLiteral(": drugih poti dostopa s tem računom ni mogoče v "
                                             "celoti prikazati."));
                    }
                }
                const QString remaining = lines.isEmpty()
                    ? QStringLiteral("Preklic velja samo za to ekipo. Lastništvo ali dovoljenje "
                                     "druge ekipe se s tem ne spremeni.")
                    : lines.join(u'\n');
                // Text and action are set together, since the confirmation needs both, and the old
                // notice is removed so that it does not stand beside the question.
                m_frame.confirmation = question + QStringLiteral("\n\n") + remaining
                    + QStringLiteral("\n\nŽe izvoženih datotek ni mogoče odvzeti.");
                m_frame.confirmAction = action;
                m_frame.noticeText.reset();
                done({});
            });
    });
}

void ViewerTeamDialogController::openMatrix()
{
    run([this](quint64 ticket, Done done) {
        // The page is switched in the callback of the reload. If that fails or the ticket is
        // outdated, the user stays on the present page and the earlier matrix state is kept.
        refreshAdmin(ticket, std::nullopt, [this, ticket, done](std::exception_ptr failure) {
            if (!failure && isCurrent(ticket)) {
                m_matrixState = {};
                m_frame.go(Page::matrix);
            }
            done(failure);
        });
    });
}

void ViewerTeamDialogController::refreshMatrix()
{
    // A question may be waiting whose text and action belong to the present data, so the reload is
    // not started.
    if (m_frame.confirmation) {
        return;
    }
    run([this](quint64 ticket, Done done) {
        // Marked stale before the load, so that edits remain blocked if it fails.
        m_accessStale = true;
        refreshAdmin(ticket, std::nullopt, done);
    });
}

void ViewerTeamDialogController::openHistory()
{
    if (!m_admin || m_frame.busy) {
        return;
    }
    go(Page::history);
    // Each opening begins with a new state. Its callback holds a QPointer and not `this`, because
    // the state is shared and could outlive the controller; the pointer then becomes null and
    // nothing is emitted.
    m_history = std::make_shared<ViewerTeamHistoryState>();
    m_history->changed = [guard = QPointer<ViewerTeamDialogController>(this)] {
        if (guard) {
            Q_EMIT guard->changed();
        }
    };
    Q_EMIT changed();
}

void ViewerTeamDialogController::attachProject(const ViewerTeamProjectRef &project)
{
    if (!m_admin) {
        return;
    }
    // The team id is copied when the button is pressed, so the request goes to that team even if
    // the snapshot is replaced meanwhile.
    mutation(
        [this, project, teamId = m_admin->team.id] {
            return m_dialog.service->attachProject(project, teamId);
        },
        QStringLiteral("Projekt je dodan. Dostop dodeli izbranim članom."));
}

// Sends the role through mutation(). The role is optional because the service takes an empty one
// as removal, which is how removeMember uses it.
void ViewerTeamDialogController::setMemberRole(
    const ViewerTeamMember &member, std::optional<ViewerTeamRole> role)
{
    if (!m_admin) {
        return;
    }
    mutation(
        [this, role, teamId = m_admin->team.id, userId = member.userId] {
            return m_dialog.service->setMemberRole(role, teamId, userId);
        },
        QStringLiteral("Vloga člana je posodobljena."));
}

void ViewerTeamDialogController::removeMember(const ViewerTeamMember &member)
{
    if (!m_admin) {
        return;
    }
    // The team id is taken before the review, so the confirmed removal applies to the team the
    // question was about. The request is made only when the stored action runs.
    reviewRevocation(member, std::nullopt, [this, teamId = m_admin->team.id, member] {
        mutation(
            [this, teamId, userId = member.userId] {
                return m_dialog.service->setMemberRole(std::nullopt, teamId, userId);
            },
            QStringLiteral("Član in njegovi dostopi so preklicani."));
    });
}

void ViewerTeamDialogController::manageAccount(const ViewerTeamMember &member)
{
    // mayManageAccount also ensures that the callback is set, so it must be tested before the call
    // below.
    if (m_frame.busy || !isSameAccount() || !mayManageAccount(member)) {
        return;
    }
    m_dialog.onManageAccount(member);
}

// Only the team's owner may change roles, and neither an owner's role nor the user's own can be
// changed.
bool ViewerTeamDialogController::mayChangeRole(const ViewerTeamMember &member) const
{
    return m_admin && m_admin->team.role == ViewerTeamRole::owner
        && member.role != ViewerTeamRole::owner && member.userId != m_dialog.accountId;
}

// Plain members may be removed by whoever has the administration snapshot, administrators only by
// the team's owner, and an owner by nobody. An administrator therefore cannot remove another
// administrator, and no one can remove themselves here.
bool ViewerTeamDialogController::mayRemove(const ViewerTeamMember &member) const
{
    if (!m_admin || member.userId == m_dialog.accountId) {
        return false;
    }
    return member.role == ViewerTeamRole::member
        || (m_admin->team.role == ViewerTeamRole::owner && member.role != ViewerTeamRole::owner);
}

bool ViewerTeamDialogController::mayManageAccount(const ViewerTeamMember &member) const
{
    return m_dialog.onManageAccount && member.userId != m_dialog.accountId;
}

} // namespace korvane
