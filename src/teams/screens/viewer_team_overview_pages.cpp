/*
 * Builds four pages of the team dialog into a layout the caller supplies: the overview of teams
 * and invitations, the form for a new team, the invitation opened from an app link, and the
 * confirmation after accepting one. Each page reads the controller's present state once and adds
 * widgets for it, so a later change shows only when the page is built again. Buttons do no work
 * themselves but call the controller, which they hold by reference and which must therefore
 * outlive them.
 */
#include "cloud/screens/cloud_screen_parts.h"
#include "home/home_glyphs.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"
#include "teams/screens/viewer_team_dialog_controller.h"
#include "teams/screens/viewer_team_dialog_pages_p.h"
#include "teams/screens/viewer_team_dialog_widgets_p.h"
#include "teams/viewer_team_presentation.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

// Joins in list order, so projects A and B give "A · B". An empty list gives an empty string,
// which is why invitationLines() skips the line in that case.
QString projectNames(const QList<ViewerTeamProjectRef> &projects)
{
    QStringList names;
    for (const ViewerTeamProjectRef &project : projects) {
        names.append(project.projectName);
    }
    return names.join(QStringLiteral(" · "));
}

// The lines an invitation addressed to the user shows on the overview and the app-link page.
QList<QWidget *> invitationLines(const ViewerTeamInvitation &invitation)
{
    QList<QWidget *> lines{ teamText(invitation.teamName, true), teamText(invitation.email),
        teamText(viewerTeamProjectCount(invitation.projects.size())
            + QStringLiteral(" za ogled · sprejmi do ") + viewerTeamDate(invitation.expiresAt)) };
    if (!invitation.projects.isEmpty()) {
        lines.append(teamText(projectNames(invitation.projects)));
    }
    return lines;
}

// Adds the quick share widget only when the dialog was opened for a project that the signed-in
// account owns, a widget factory was supplied, and the account manages at least one team. The
// overview must already be loaded, because it is dereferenced here; addViewerTeamOverview()
// returns earlier when it is not.
void addQuickShare(ViewerTeamDialogController &controller, QVBoxLayout &page)
{
    const ViewerTeamDialog &dialog = controller.dialog();
    if (!dialog.focusProject || dialog.focusProject->ownerId != dialog.accountId
        || !dialog.quickShare) {
        return;
    }
    QList<ViewerTeam> managed;
    for (const ViewerTeam &team : controller.overview()->teams) {
        // Every role other than plain member counts as managing. With one team as member and one
        // in another role, the slot receives just the second.
        if (team.role != ViewerTeamRole::member) {
            managed.append(team);
        }
    }
    if (managed.isEmpty()) {
        return;
    }
    // The slot's callbacks go to a widget made elsewhere and may be called late, so they hold a
    // guarded pointer and do nothing once the controller has been destroyed.
    const QPointer<ViewerTeamDialogController> guard(&controller);
    ViewerTeamQuickShareSlot slot{ dialog.service, dialog.accountId, *dialog.focusProject, managed,
        [guard] {
            if (guard) {
                guard->markChanged();
            }
        },
        [guard](bool busy) {
            if (guard) {
                guard->setBusyFromSlot(busy);
            }
        } };
    // The factory may decline by returning null, and the page then simply has no quick share part.
    if (QWidget *share = dialog.quickShare(slot)) {
        share->setObjectName(QStringLiteral("team-quick-share"));
        page.addWidget(share);
    }
}

} // namespace

void addViewerTeamOverview(ViewerTeamPageContext context, QVBoxLayout &page)
{
    ViewerTeamDialogController &controller = context.controller;
    const bool busy = controller.frame().busy;
    page.addWidget(teamText(QStringLiteral("Vsak član uporablja svoj račun. Dodeliš mu ogled "
                                           "izbranih projektov.")));
    // Added before the check for loaded data, so that creating a team and refreshing stay within
    // reach when no overview has arrived.
    page.addWidget(teamRow({ teamButton(
                                 QStringLiteral("Ustvari ekipo"),
                                 [&controller] { controller.go(ViewerTeamDialogPage::create); },
                                 !busy, homeGlyphs::add, QStringLiteral("team-create")),
        teamButton(
            QStringLiteral("Osveži"), [&controller] { controller.refreshOverview(); }, !busy,
            cloudGlyphs::refresh, QStringLiteral("team-overview-refresh")) }));
    if (!controller.overview()) {
        return;
    }
    addQuickShare(controller, page);
    const ViewerTeamOverview &overview = *controller.overview();
    if (!overview.invitations.isEmpty()) {
        page.addWidget(teamHeading(QStringLiteral("Povabila zate")));
        for (const ViewerTeamInvitation &invitation : overview.invitations) {
            QList<QWidget *> lines = invitationLines(invitation);
            // The expiry must lie strictly ahead: with expiresAt at 1000 µs, a now of 999 is open
            // and a now of 1000 is closed. A closed invitation still gets its card, only with the
            // button disabled. This is worked out when the page is built, so an invitation that
            // expires while shown keeps its enabled button until the next build.
            const bool open = invitation.status == ViewerTeamInvitationStatus::pending
                && invitation.expiresAt.microsecondsSinceEpoch
                    > controller.now().microsecondsSinceEpoch;
            // The lambda copies the invitation, because a click comes after the loop is over and
            // the overview it refers to may have been replaced by then. The id in the object name
            // keeps the buttons of several invitations apart.
            lines.append(teamRow({ teamButton(
                QStringLiteral("Sprejmi povabilo"),
                [&controller, invitation] { controller.acceptOverviewInvitation(invitation); },
                !busy && open, materialIcons::check,
                QStringLiteral("team-invitation-accept:") + invitation.id) }));
            page.addWidget(teamCard(lines));
        }
    }
    page.addWidget(teamHeading(QStringLiteral("Moje ekipe")));
    if (overview.teams.isEmpty()) {
        page.addWidget(teamText(QStringLiteral(
            "Še nisi član nobene ekipe. Tukaj se prikažejo tudi povabila, poslana na e-poštni "
            "naslov tvojega računa.")));
    }
    for (const ViewerTeam &team : overview.teams) {
        QList<QWidget *> lines{ teamText(team.name, true),
            teamText(viewerTeamRoleLabel(team.role)) };
        // Plain members get a pointer to the start page instead of the button, as the page behind
        // it is for managing members and their access.
        if (team.role == ViewerTeamRole::member) {
            lines.append(teamText(QStringLiteral("Dodeljene projekte odpreš na začetni strani v "
                                                 "razdelku »Deljeno z mano«.")));
        } else {
            lines.append(teamRow({ teamButton(
                QStringLiteral("Člani in dostopi"),
                [&controller, team] { controller.openTeam(team); }, !busy,
                teamGlyphs::manageAccounts, QStringLiteral("team-open:") + team.id) }));
        }
        page.addWidget(teamCard(lines));
    }
}

void addViewerTeamCreate(ViewerTeamPageContext context, QVBoxLayout &page)
{
    ViewerTeamDialogController &controller = context.controller;
    const bool busy = controller.frame().busy;
    page.addWidget(teamText(QStringLiteral("Kot lastnik ekipe upravljaš člane in skrbnike. "
                                           "Projekti ostanejo zasebni, dokler jih izrecno ne "
                                           "dodeliš.")));
    page.addWidget(teamText(QStringLiteral("Ime ekipe")));
    // The field starts from the name held by the controller and writes each change back there, so
    // text already typed survives a rebuild of the page.
    auto *name = new QLineEdit(controller.teamName());
    name->setObjectName(QStringLiteral("team-name"));
    name->setPlaceholderText(QStringLiteral("Tajhmajster"));
    // This limit and the two "%1/80" texts belong together and must change together. size() counts
    // UTF-16 units, so "Ekipa" shows 5/80, while an emoji outside the basic plane adds 2.
    name->setMaxLength(80);
    name->setEnabled(!busy);
    QLabel *counter = teamText(QStringLiteral("%1/80").arg(name->text().size()));
    counter->setAlignment(Qt::AlignRight);
    // The label is the connection's context object, so the connection ends with it and the lambda
    // cannot reach a deleted counter. The field's initial text was set before connecting, which is
    // why the counter is filled separately above.
    QObject::connect(
        name, &QLineEdit::textChanged, counter, [&controller, counter](const QString &text) {
            controller.teamName() = text;
            counter->setText(QStringLiteral("%1/80").arg(text.size()));
        });
    page.addWidget(name);
    page.addWidget(counter);
    page.addWidget(teamRow({ teamButton(
        QStringLiteral("Ustvari ekipo"), [&controller] { controller.createTeam(); }, !busy,
        homeGlyphs::add, QStringLiteral("team-create-submit")) }));
}

void addViewerTeamTargetInvitation(ViewerTeamPageContext context, QVBoxLayout &page)
{
    ViewerTeamDialogController &controller = context.controller;
    // Once accepted, the same page turns into the confirmation, and nothing of the invitation
    // itself is drawn.
    if (controller.frame().targetAccepted) {
        addViewerTeamAccepted(context, page);
        return;
    }
    const bool busy = controller.frame().busy;
    if (const std::optional<ViewerTeamInvitation> invitation = controller.targetInvitation()) {
        QList<QWidget *> lines = invitationLines(*invitation);
        lines.append(teamText(QStringLiteral("Preglej ekipo in projekte. Dostop potrdiš s "
                                             "sprejemom povabila.")));
        lines.append(teamRow({ teamButton(
            QStringLiteral("Sprejmi povabilo"),
            [&controller] { controller.acceptTargetInvitation(); }, !busy, materialIcons::check,
            QStringLiteral("team-target-invitation-accept")) }));
        page.addWidget(teamCard(lines));
    } else if (!busy && !controller.frame().noticeText) {
        // Shown only when no request is running and no notice is present, so the page does not
        // call the invitation unavailable while it may still be loading or beside a message that
        // already explains the situation.
        page.addWidget(teamText(QStringLiteral(
            "Povabilo za ta račun ni na voljo. Lahko je že sprejeto, poteklo, preklicano ali "
            "namenjeno drugemu računu. Prijavi se z naslovom, na katerega si prejel povabilo.")));
    }
    // Refreshing also needs a well-formed target id; without one the button stays disabled even
    // when idle.
    QList<QWidget *> buttons{ teamButton(
        QStringLiteral("Osveži"), [&controller] { controller.refreshOverview(); },
        !busy && controller.isValidTargetId(), cloudGlyphs::refresh,
        QStringLiteral("team-target-invitation-refresh")) };
    // Changing the account depends on a handler from whoever opened the dialog, so the button is
    // left out without one.
    if (controller.dialog().onChangeAccount) {
        buttons.append(teamButton(
            QStringLiteral("Zamenjaj račun"), [&controller] { controller.changeAccount(); }, !busy,
            teamGlyphs::switchAccount, QStringLiteral("team-target-invitation-change-account")));
    }
    page.addWidget(teamRow(buttons));
}

void addViewerTeamAccepted(ViewerTeamPageContext context, QVBoxLayout &page)
{
    ViewerTeamDialogController &controller = context.controller;
    auto *icon = new QLabel;
    icon->setPixmap(cloudGlyphIcon(teamGlyphs::checkCircle, themeOf(icon).colorScheme.primary, 40)
                        .pixmap(40, 40));
    page.addWidget(icon);
    // No value means the projects have not been determined, which differs from an empty list,
    // where the check succeeded and found none. The texts and the button label below keep the two
    // apart.
    const std::optional<QList<ViewerTeamProjectRef>> &projects = controller.acceptedProjects();
    if (const std::optional<ViewerTeamInvitation> &accepted = controller.acceptedInvitation()) {
        page.addWidget(teamText(QStringLiteral("Ekipa: ") + accepted->teamName));
        if (!projects) {
            page.addWidget(teamText(controller.frame().busy
                    ? QStringLiteral("Preverjam trenutne projekte …")
                    : QStringLiteral("Aktivnih projektov še ni bilo mogoče preveriti.")));
        } else if (projects->isEmpty()) {
            page.addWidget(teamText(
                QStringLiteral("Trenutno nimaš aktivnega dostopa do projektov te ekipe.")));
        } else {
            page.addWidget(
                teamText(QStringLiteral("Za ogled: ") + viewerTeamProjectCount(projects->size())));
            page.addWidget(teamText(projectNames(*projects)));
        }
    }
    // The missing value is tested first because the next condition dereferences it. No value
    // offers a check, exactly one project offers to open it, and 0 or 2 and more offer the list.
    const QString label = !projects ? QStringLiteral("Preveri moje projekte")
        : projects->size() == 1     ? QStringLiteral("Odpri projekt")
                                    : QStringLiteral("Prikaži moje projekte");
    // Whether the button works is decided by the controller alone, so the label may change while
    // the button stays disabled.
    page.addWidget(teamRow({ teamButton(
        label, [&controller] { controller.openAcceptedProjects(); },
        controller.canOpenAcceptedProjects(), cloudGlyphs::folder,
        QStringLiteral("team-accepted-projects")) }));
}

} // namespace korvane
