/*
 * Fills the dialog pages for composing, reviewing and sending invitations, and for looking at one
 * already issued. What a page shows is read from the controller while it is being built.
 * Afterwards the callbacks write to controller.form() or call a controller action, and no label is
 * updated here. The form links the steps: the first page fills it, the review page reads its
 * reviewedRecipients, and the results page reads its outcomes. Callbacks capture the controller by
 * reference, so it must outlive the widgets, while invitations, members and project keys are
 * captured as copies.
 */
#include "home/home_glyphs.h"
#include "teams/screens/date_picker.h"
#include "teams/screens/viewer_team_access_end_date.h"
#include "teams/screens/viewer_team_dialog_controller.h"
#include "teams/screens/viewer_team_dialog_pages_p.h"
#include "teams/screens/viewer_team_dialog_widgets_p.h"
#include "teams/viewer_team_presentation.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

// The most characters the recipients field takes.
constexpr int kMaxRecipientText = 5200;

// Joins the names into one line. A project without an end gets its bare name even when ends are
// asked for.
QString projectNames(const QList<ViewerTeamProjectRef> &projects, bool withEnds)
{
    QStringList names;
    for (const ViewerTeamProjectRef &project : projects) {
        names.append(project.projectName
            + (withEnds && project.expiresAt
                    ? QStringLiteral(" (ogled do ") + viewerTeamDate(*project.expiresAt) + u')'
                    : QString()));
    }
    return names.join(QStringLiteral(" · "));
}

// The recipients field: multi-line, Enter starts a new line, cut at the character limit.
QPlainTextEdit *recipientsField(ViewerTeamDialogController &controller, bool enabled)
{
    auto *field = new QPlainTextEdit(controller.form().recipients);
    field->setObjectName(QStringLiteral("team-recipient"));
    // Tab moves on to the next control instead of putting a tab character into the address list.
    field->setTabChangesFocus(true);
    field->setEnabled(enabled);
    const int line = field->fontMetrics().lineSpacing();
    // The field is between one and four text lines high, plus 16 pixels: with a line spacing of 20
    // that is 36 to 96.
    field->setMinimumHeight(line + 16);
    field->setMaximumHeight(line * 4 + 16);
    // Connected after the initial text is set, so filling the field from the form does not trigger
    // it. Typing is stored in the form without a call to touch(), unlike the other inputs on this
    // page.
    QObject::connect(field, &QPlainTextEdit::textChanged, field, [field, &controller] {
        QString text = field->toPlainText();
        if (text.size() > kMaxRecipientText) {
            text.truncate(kMaxRecipientText);
            // setPlainText fires textChanged again, but the nested run sees a text within the
            // limit and only stores it, so this does not loop. It also puts the cursor at the
            // start, hence the move to the end. The cut is made at the end of the text: pasting
            // into the middle of a full field drops the last addresses, not the pasted ones.
            field->setPlainText(text);
            field->moveCursor(QTextCursor::End);
        }
        controller.form().recipients = text;
    });
    return field;
}

} // namespace

// Adds nothing until the admin snapshot is there, since the team name comes from it. The busy
// state is read once and disables the inputs that would change the invitation; the project search
// stays usable.
void addViewerTeamInvite(ViewerTeamPageContext context, QVBoxLayout &page)
{
    ViewerTeamDialogController &controller = context.controller;
    if (!controller.admin()) {
        return;
    }
    ViewerTeamInviteForm &form = controller.form();
    const bool busy = controller.frame().busy;
    page.addWidget(teamText(QStringLiteral("Ekipa: ") + controller.admin()->team.name));
    page.addWidget(teamText(QStringLiteral("E-poštni naslovi sodelavcev")));
    // The recipients can be typed only for a new invitation. An edited or renewed one keeps its
    // address, as the note further down tells the user.
    page.addWidget(recipientsField(controller, !busy && form.isNew()));
    QLabel *guidance = teamText(
        QStringLiteral("Največ 20 naslovov, ločenih z vejico, podpičjem ali novo vrstico."));
    guidance->setMaximumHeight(guidance->fontMetrics().lineSpacing() * 3);
    page.addWidget(guidance);
    if (!form.isNew()) {
        page.addWidget(teamText(QStringLiteral("Naslova prejemnika ni mogoče spremeniti. Napačno "
                                               "povabilo prekliči in izdaj novo.")));
    }

    page.addWidget(teamHeading(QStringLiteral("Dodeli ogled projektov")));
    page.addWidget(
        teamSearch(QStringLiteral("Poišči projekt"), QStringLiteral("team-invite-project-search"),
            form.projectSearch, [&controller](const QString &typed) {
                // Stored trimmed and in lower case because the filter below lowers only the
                // project name before comparing.
                controller.form().projectSearch = typed.trimmed().toLower();
                controller.touch();
            }));
    QLabel *count = teamText(
        QStringLiteral("Izbrano: ") + viewerTeamProjectCount(controller.selectedProjectCount()));
    count->setObjectName(QStringLiteral("team-invite-selected-count"));
    page.addWidget(count);
    const QList<ViewerTeamProjectRef> available = controller.availableProjects();
    QList<ViewerTeamProjectRef> shown;
    for (const ViewerTeamProjectRef &project : available) {
        // An empty search is contained in every name, so it shows all available projects.
        if (project.projectName.toLower().contains(form.projectSearch)) {
            shown.append(project);
        }
    }
    // Having no projects at all and having none that match the search need different advice, so
    // the two cases are told apart.
    if (available.isEmpty()) {
        page.addWidget(teamText(QStringLiteral("Najprej ustvari oziroma shrani projekt v Cloud. "
                                               "Nato ga lahko dodeliš članu.")));
    } else if (shown.isEmpty()) {
        page.addWidget(teamText(QStringLiteral("Ni projektov za to iskanje.")));
    }
    for (const ViewerTeamProjectRef &project : shown) {
        const QString key = project.projectKey();
        // The selection lives in the form by key, not in the checkboxes. A project hidden by the
        // search therefore stays selected.
        page.addWidget(teamCheck(
            project.projectName, form.selectedProjects.contains(key), !busy,
            [&controller, key](bool on) {
                if (on) {
                    controller.form().selectedProjects.insert(key);
                } else {
                    controller.form().selectedProjects.remove(key);
                }
                controller.touch();
            },
            QStringLiteral("team-invite-project:") + key));
    }

    auto *end =
        new ViewerTeamAccessEndDate({ .value = form.accessUntil,
                                        .enabled = !busy,
                                        .onChanged =
                                            [&controller](std::optional<Instant> value) {
                                                controller.form().accessUntil = value;
                                                // Set even when the new value is "no end". That is a
                                                // choice too, and from then on it replaces the
                                                // separate ends an edited invitation's projects had.
                                                controller.form().accessUntilChosen = true;
                                                controller.touch();
                                            },
                                        .label = QStringLiteral("Konec dostopa do projektov"),
                                        .now = [&controller] { return controller.now(); } },
            context.picker);
    end->setObjectName(QStringLiteral("team-invite-access-until"));
    page.addWidget(end);
    // Needed only while the differing ends are still kept; once a common date is chosen the note
    // would no longer be true.
    if (form.isEditing() && !form.accessUntilChosen && form.hasMixedEnds()) {
        page.addWidget(teamText(QStringLiteral(
            "Obstoječi projekti imajo različne roke in jih ohranijo. Če izbereš skupni datum, ga "
            "uporabiš za vse izbrane projekte.")));
    }
    page.addWidget(teamCheck(
        QStringLiteral("Pošlji tudi po e-pošti"), form.sendEmail, !busy,
        [&controller](bool on) {
            controller.form().sendEmail = on;
            controller.touch();
        },
        QStringLiteral("team-invite-send-email")));
    page.addWidget(teamText(QStringLiteral(
        "Povabilo je v Viewerju na voljo tudi brez e-pošte ali če pošiljanje ne uspe.")));
    // An edit leaves the deadline for accepting as it was, so that date is shown. New and renewed
    // invitations get the text about a fresh period instead.
    if (form.isEditing()) {
        page.addWidget(teamText(QStringLiteral("Rok za sprejem ostane ")
            + viewerTeamDate(form.editingInvitation->expiresAt)
            + QStringLiteral(". Prejemnik mora povabilo še vedno izrecno sprejeti.")));
    } else {
        page.addWidget(teamText(QStringLiteral("Povabilo velja 14 dni. Sprejme ga lahko samo "
                                               "uporabnik s potrjenim naslovom prejemnika.")));
    }
    page.addWidget(teamRow({ teamButton(
        QStringLiteral("Preglej povabilo"), [&controller] { controller.reviewInvitation(); }, !busy,
        std::nullopt, QStringLiteral("team-invite-review")) }));
}

void addViewerTeamInviteReview(ViewerTeamPageContext context, QVBoxLayout &page)
{
    ViewerTeamDialogController &controller = context.controller;
    if (!controller.admin()) {
        return;
    }
    const ViewerTeamInviteForm &form = controller.form();
    const ViewerTeamAdminSnapshot &admin = *controller.admin();
    page.addWidget(teamText(QStringLiteral("Ekipa: ") + admin.team.name, true));
    page.addWidget(
        teamHeading(QStringLiteral("Prejemniki (%1)").arg(form.reviewedRecipients.size())));
    for (const QString &email : form.reviewedRecipients) {
        QString line = email;
        // Checked only for new invitations: while one is being edited, it could match its own
        // recipient and be reported as already existing. Membership is tested first, so an address
        // with both an active membership and a pending invitation is shown as a member. The same
        // checks are repeated on each build, with the current time.
        if (form.isNew()) {
            if (viewerTeamExistingMember(admin, email)) {
                line += QStringLiteral(" · že član, brez novega povabila");
            } else if (viewerTeamExistingInvitation(admin, email, controller.now())) {
                line += QStringLiteral(" · povabilo že obstaja");
            }
        }
        page.addWidget(teamText(line));
    }
    const QList<ViewerTeamProjectRef> invited = controller.invitedProjects();
    page.addWidget(teamHeading(QStringLiteral("Projekti za ogled (%1)").arg(invited.size())));
    // Lists the end each project will really get, which can differ from project to project when an
    // edited invitation keeps its own ends.
    for (const ViewerTeamProjectRef &project : invited) {
        page.addWidget(teamText(project.projectName + QStringLiteral(" · ")
            + (project.expiresAt ? QStringLiteral("do ") + viewerTeamDate(*project.expiresAt)
                                 : QStringLiteral("brez časovne omejitve"))));
    }
    page.addWidget(teamText(form.sendEmail
            ? QStringLiteral(
                "Pošlje se tudi e-poštno povabilo z navodili za namestitev in sprejem.")
            : QStringLiteral("Povabilo bo prikazano v Viewerju. E-pošta se ne pošlje.")));
    page.addWidget(teamText(QStringLiteral("Obstoječih članov in že izdanih povabil s tem ne "
                                           "spreminjamo. Njihove dostope lahko odpreš v "
                                           "rezultatih.")));
    // The renew flag matters only when there is an invitation to start from, so isNew() is asked
    // first.
    const QString label = form.isNew() ? QStringLiteral("Pošlji povabilo")
        : form.renew                   ? QStringLiteral("Obnovi povabilo")
                                       : QStringLiteral("Shrani spremembe povabila");
    page.addWidget(teamRow({ teamButton(
        label, [&controller] { controller.sendReviewedInvitations(); }, !controller.frame().busy,
        teamGlyphs::send, QStringLiteral("team-invite-send")) }));
}

void addViewerTeamInviteResults(ViewerTeamPageContext context, QVBoxLayout &page)
{
    ViewerTeamDialogController &controller = context.controller;
    const ViewerTeamInviteForm &form = controller.form();
    const bool busy = controller.frame().busy;
    // Counts the finished outcomes against all reviewed recipients, not against the outcomes so
    // far. With five recipients and three outcomes, one of them pending, the line reads "2 od 5".
    int processed = 0;
    for (const ViewerTeamInvitationOutcome &outcome : form.outcomes) {
        processed += outcome.pending ? 0 : 1;
    }
    QLabel *progress = teamText(QStringLiteral("%1 od %2 prejemnikov obdelanih")
                                    .arg(processed)
                                    .arg(form.reviewedRecipients.size()));
    progress->setObjectName(QStringLiteral("team-invite-progress"));
    page.addWidget(progress);
    for (const ViewerTeamInvitationOutcome &outcome : form.outcomes) {
        QList<QWidget *> lines{ teamText(outcome.email, true) };
        // The order decides what is shown: a pending outcome hides whatever else it holds, and a
        // member takes precedence over an invitation. An outcome with neither shows only its
        // address and its message, if it has one.
        if (outcome.pending) {
            lines.append(teamText(QStringLiteral("Pripravljam povabilo in preverjam pošiljanje…")));
        } else if (outcome.member) {
            lines.append(
                teamText(QStringLiteral("Uporabnik je že član. Novo povabilo ni bilo izdano.")));
            lines.append(teamRow({ teamButton(
                QStringLiteral("Uredi projekte člana"),
                [&controller, member = *outcome.member] { controller.selectMember(member); },
                !busy) }));
        } else if (outcome.invitation) {
            const ViewerTeamInvitation &invitation = *outcome.invitation;
            lines.append(teamText(outcome.existing
                    ? QStringLiteral("Povabilo že obstaja; ni bilo ponovno poslano.")
                    : QStringLiteral("Povabilo je pripravljeno in na voljo v Viewerju.")));
            lines.append(teamText(QStringLiteral("Sprejem: ")
                + viewerTeamInvitationStatusLabel(invitation, controller.now())));
            lines.append(teamText(projectNames(invitation.projects, false)));
            // The result of this sending, when there is one, is preferred to the e-mail status
            // stored in the invitation.
            lines.append(teamText(viewerTeamEmailStatusText(
                outcome.mailResult ? outcome.mailResult->status : invitation.emailStatus)));
            lines.append(teamRow({ teamButton(
                QStringLiteral("Podrobnosti povabila"),
                [&controller, invitation] { controller.selectInvitation(invitation); }, !busy) }));
        }
        // A message is held back while the outcome is pending, so it does not appear next to the
        // progress text.
        if (outcome.message && !outcome.pending) {
            lines.append(teamText(*outcome.message));
        }
        page.addWidget(teamCard(lines));
    }
}

// One card serves both the list and the detail page. With detail set, the link to the details is
// left out, and editing, reminding and the note on reminders are added for a pending invitation.
QWidget *viewerTeamInvitationCard(
    ViewerTeamPageContext context, const ViewerTeamInvitation &invitation, bool detail)
{
    ViewerTeamDialogController &controller = context.controller;
    const ViewerTeamMailMemory &mail = controller.mail();
    // Taken once, so that all the time checks on the card agree even if a deadline passes while it
    // is being built.
    const Instant now = controller.now();
    const bool busy = controller.frame().busy;
    // The status comes from the mail memory and not straight from the invitation.
    const ViewerTeamEmailStatus status = mail.effectiveStatus(invitation);
    const bool inFlight = mail.isInFlight(invitation);
    QList<QWidget *> lines{ teamText(invitation.email, true),
        teamText(QStringLiteral("Sprejem: ") + viewerTeamInvitationStatusLabel(invitation, now)
            + QStringLiteral(" · ") + viewerTeamProjectCount(invitation.projects.size())),
        teamText(QStringLiteral("Rok za sprejem: ") + viewerTeamDate(invitation.expiresAt)),
        teamText(viewerTeamEmailStatusText(status)) };
    if (const std::optional<Instant> last = mail.lastSending(invitation)) {
        // A past sending together with the status "not sent" is labelled as the previous content,
        // so it is not mistaken for confirmation that the present one went out.
        lines.append(teamText((status == ViewerTeamEmailStatus::notSent
                                      ? QStringLiteral("Prejšnja vsebina poslana")
                                      : QStringLiteral("Zadnje potrjeno pošiljanje"))
            + QStringLiteral(": ") + viewerTeamDate(*last)));
    }
    if (invitation.emailNextReminderAt && invitation.isPending(now)) {
        lines.append(teamText(QStringLiteral("Naslednji ročni opomnik od ")
            + viewerTeamDate(*invitation.emailNextReminderAt)));
    }
    if (!invitation.projects.isEmpty()) {
        lines.append(teamText(projectNames(invitation.projects, true)));
    }
    QList<QWidget *> actions;
    if (!detail) {
        actions.append(teamButton(
            QStringLiteral("Podrobnosti povabila"),
            [&controller, invitation] { controller.selectInvitation(invitation); }, !busy,
            std::nullopt, QStringLiteral("team-invitation-detail:") + invitation.id));
    }
    if (invitation.isPending(now)) {
        actions.append(teamButton(
            QStringLiteral("Pošlji po e-pošti"),
            [&controller, invitation] { controller.sendInvitationMail(invitation); },
            !busy && mail.isSendable(invitation, now), teamGlyphs::mail,
            QStringLiteral("team-invitation-send:") + invitation.id));
        if (detail) {
            // Object names for the actions found only on the detail page carry no id, as that page
            // adds a single card. The others end in the invitation's id to tell the cards of a
            // list apart.
            actions.append(teamButton(
                QStringLiteral("Uredi izbrane projekte"),
                [&controller, invitation] { controller.beginInvitation(invitation); },
                !busy && !inFlight && invitation.canEditProjects(now), std::nullopt,
                QStringLiteral("team-invitation-edit")));
            actions.append(teamButton(
                QStringLiteral("Pošlji opomnik"),
                [&controller, invitation] { controller.sendInvitationMail(invitation, true); },
                !busy && !inFlight && !mail.result(invitation.id) && invitation.canRemind(now),
                homeGlyphs::markEmailUnread, QStringLiteral("team-invitation-remind")));
        }
        actions.append(teamButton(
            QStringLiteral("Prekliči povabilo"),
            [&controller, invitation] { controller.revokeInvitation(invitation); }, !busy,
            std::nullopt, QStringLiteral("team-invitation-revoke:") + invitation.id));
    }
    // Stands outside the pending block because canRenew() decides by itself when renewing is
    // possible.
    if (invitation.canRenew(now)) {
        actions.append(teamButton(
            QStringLiteral("Obnovi povabilo"),
            [&controller, invitation] { controller.beginInvitation(invitation, true); },
            !busy && !inFlight, std::nullopt,
            QStringLiteral("team-invitation-renew:") + invitation.id));
    }
    // Can be empty only on the detail page, for an invitation that is neither pending nor
    // renewable; a list card has at least the details button.
    if (!actions.isEmpty()) {
        lines.append(teamRow(actions));
    }
    if (detail && invitation.isPending(now)) {
        lines.append(teamText(QStringLiteral(
            "Opomnik pošlješ ročno, najprej 24 ur po zadnjem pošiljanju. Negotovega pošiljanja ne "
            "ponavljaj. Prejem v nabiralnik ni samodejno potrjen.")));
    }
    return teamCard(lines);
}

void addViewerTeamInvitationDetail(ViewerTeamPageContext context, QVBoxLayout &page)
{
    const std::optional<ViewerTeamInvitation> &invitation = context.controller.selectedInvitation();
    // The selection can be empty by the time the page is built, so the user is told to refresh the
    // list instead of getting a blank page.
    if (!invitation) {
        page.addWidget(teamText(QStringLiteral("Povabilo ni več na voljo. Osveži seznam.")));
        return;
    }
    page.addWidget(viewerTeamInvitationCard(context, *invitation, true));
    page.addWidget(teamText(QStringLiteral("Napačen naslov odpraviš s preklicem in novim "
                                           "povabilom. Sprememba projektov ne pomeni samodejnega "
                                           "sprejema.")));
    if (!invitation->emailHistory.isEmpty()) {
        page.addWidget(teamHeading(QStringLiteral("Zgodovina pošiljanja")));
        // Attempts appear in the order the invitation holds them, each with its time, whether it
        // was a reminder, and its own status rather than the current one.
        for (const ViewerTeamEmailAttempt &attempt : invitation->emailHistory) {
            page.addWidget(teamText(viewerTeamDate(attempt.attemptedAt) + QStringLiteral(" · ")
                + (attempt.isReminder ? QStringLiteral("Opomnik") : QStringLiteral("Povabilo"))
                + QStringLiteral(" · ") + viewerTeamEmailStatusText(attempt.status)));
        }
    }
}

} // namespace korvane
