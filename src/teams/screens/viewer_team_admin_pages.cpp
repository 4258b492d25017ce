/*
 * Fills a given layout with the widgets of two team pages: the administration page with members,
 * invitations and team projects, and the page of one selected member. Both entry functions build
 * fresh widgets from the controller's loaded snapshot, its filters and its busy flag. Filter
 * handlers store the new value in controller.filters() and call touch(); buttons and tick boxes
 * call a controller operation instead. Handlers hold copies of members and projects, because the
 * snapshot is replaced after a change. The two entry functions check that a snapshot is loaded,
 * and the helpers rely on that check when they dereference it.
 */
#include "cloud/screens/cloud_screen_parts.h"
#include "home/home_glyphs.h"
#include "look/viewer_dropdown_button_form_field.h"
#include "teams/screens/date_picker.h"
#include "teams/screens/viewer_team_access_end_date.h"
#include "teams/screens/viewer_team_dialog_controller.h"
#include "teams/screens/viewer_team_dialog_pages_p.h"
#include "teams/screens/viewer_team_dialog_widgets_p.h"
#include "teams/viewer_team_presentation.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

// Each entry pairs the value that is stored with the text that is shown; onChanged receives the
// stored value as a string. The key becomes the object name of the field.
ViewerDropdownButtonFormField *dropdown(const QString &label, const QString &key,
    const QString &value, const QList<std::pair<QString, QString>> &entries, bool enabled,
    std::function<void(const QString &)> onChanged)
{
    QList<ViewerDropdownItem> items;
    for (const auto &[entry, text] : entries) {
        items.append({ entry, text });
    }
    // When enabled is false the field gets an empty callback, so no choice can reach onChanged.
    auto *field = new ViewerDropdownButtonFormField({ label, {}, {} }, value, items,
        enabled ? ViewerDropdownButtonFormField::ChangeCallback(
            [onChanged](const QVariant &chosen) { onChanged(chosen.toString()); })
                : ViewerDropdownButtonFormField::ChangeCallback());
    field->setObjectName(key);
    return field;
}

// Adds the member section: heading, search, sorting and one card per member that passes the
// filters. The snapshot is dereferenced at once, so the caller must have checked
// controller.admin() first.
void addMembers(ViewerTeamPageContext context, QVBoxLayout &page)
{
    ViewerTeamDialogController &controller = context.controller;
    const ViewerTeamAdminSnapshot &admin = *controller.admin();
    ViewerTeamAdminFilters &filters = controller.filters();
    const bool busy = controller.frame().busy;
    const Instant now = controller.now();
    // Counted over the whole snapshot, so a search does not change the heading. With 5 members,
    // one of them revoked, and a search that leaves 2, the heading says 4 and the line below the
    // filters says "2 / 5".
    const auto active = std::count_if(admin.members.cbegin(), admin.members.cend(),
        [](const ViewerTeamMember &member) { return member.isActive; });
    page.addWidget(teamHeading(QStringLiteral("Aktivni člani: %1").arg(active)));
    // The typed text goes through viewerTeamSearchText before it is stored, and the field is
    // filled from the stored text when the page is built again.
    page.addWidget(teamSearch(QStringLiteral("Poišči člana"), QStringLiteral("team-members-search"),
        filters.memberSearch, [&controller](const QString &typed) {
            controller.filters().memberSearch = viewerTeamSearchText(typed);
            controller.touch();
        }));
    // The first string of each pair is what memberSort holds, so changing one here also changes
    // the value that viewerTeamShownMembers receives through the filters.
    page.addWidget(dropdown(QStringLiteral("Razvrstitev članov"),
        QStringLiteral("team-members-sort"), filters.memberSort,
        { { QStringLiteral("active"), QStringLiteral("Aktivni najprej") },
            { QStringLiteral("email"), QStringLiteral("Po e-poštnem naslovu") },
            { QStringLiteral("recent"), QStringLiteral("Nazadnje pridruženi") } },
        true, [&controller](const QString &sort) {
            controller.filters().memberSort = sort;
            controller.touch();
        }));
    const QList<ViewerTeamMember> shown = viewerTeamShownMembers(admin, filters);
    page.addWidget(teamText(
        QStringLiteral("Prikazani člani: %1 / %2").arg(shown.size()).arg(admin.members.size())));
    if (shown.isEmpty()) {
        page.addWidget(teamText(QStringLiteral("Ni članov za to iskanje.")));
    }
    const std::optional<ViewerTeamProjectRef> &focus = controller.dialog().focusProject;
    for (const ViewerTeamMember &member : shown) {
        // Counts the team projects this member can see at the moment `now`, which was read once
        // for the whole section so that all cards are judged by the same time. Seeing 2 of 3
        // projects gives "2 / 3". The work grows with shown members times projects.
        int seen = 0;
        for (const ViewerTeamProjectRef &project : admin.projects) {
            seen += viewerTeamSees(admin, member, project, now) ? 1 : 0;
        }
        QList<QWidget *> lines{
            teamText(member.email, true),
            teamText(viewerTeamRoleLabel(member.role) + QStringLiteral(" · ")
                + (member.isActive ? QStringLiteral("Aktiven") : QStringLiteral("Preklican"))),
            teamText(
                QStringLiteral("Projekti za ogled: %1 / %2").arg(seen).arg(admin.projects.size()))
        };
        // Shown only when the dialog was opened for a project. Ownership is tested first, so an
        // owner is described as owner whatever grants exist; for others a grant counts only while
        // the member is active, so a revoked member reads as having no access.
        if (focus) {
            lines.append(teamText(viewerTeamOwns(member, *focus)
                    ? QStringLiteral("Lastnik projekta · lastni dostop")
                    : member.isActive && admin.hasAccess(member.userId, *focus, now)
                    ? QStringLiteral("Ogled prek te ekipe: dovoljen")
                    : QStringLiteral("Ogled prek te ekipe: ni dodeljen")));
        }
        // A revoked member gets a card but no button to the permissions page. The handler copies
        // the member, since the list it comes from ends with this function.
        if (member.isActive) {
            lines.append(teamRow({ teamButton(
                QStringLiteral("Projekti in dovoljenja"),
                [&controller, member] { controller.selectMember(member); }, !busy, std::nullopt,
                QStringLiteral("team-member-open:") + member.userId) }));
        }
        page.addWidget(teamCard(lines));
    }
}

// Adds the invitation section in the same way as addMembers: a heading over all invitations, three
// filters that combine, then the cards of those that remain. It needs a loaded snapshot too.
void addInvitations(ViewerTeamPageContext context, QVBoxLayout &page)
{
    ViewerTeamDialogController &controller = context.controller;
    const ViewerTeamAdminSnapshot &admin = *controller.admin();
    ViewerTeamAdminFilters &filters = controller.filters();
    // One reading of the clock serves both the pending count and the filter below, so an
    // invitation that expires while the page is built cannot be pending in one and expired in the
    // other.
    const Instant now = controller.now();
    const auto pending = std::count_if(admin.invitations.cbegin(), admin.invitations.cend(),
        [&](const ViewerTeamInvitation &invitation) { return invitation.isPending(now); });
    page.addWidget(teamHeading(QStringLiteral("Čakajoča povabila: %1").arg(pending)));
    page.addWidget(teamSearch(QStringLiteral("Poišči povabilo po e-pošti"),
        QStringLiteral("team-invitations-search"), filters.invitationSearch,
        [&controller](const QString &typed) {
            controller.filters().invitationSearch = viewerTeamSearchText(typed);
            controller.touch();
        }));
    // The status keys are stored in invitationFilter as they stand; "all" is the entry that stands
    // for no restriction by status.
    page.addWidget(dropdown(QStringLiteral("Stanje povabila"),
        QStringLiteral("team-invitations-status"), filters.invitationFilter,
        { { QStringLiteral("all"), QStringLiteral("Vsa povabila") },
            { QStringLiteral("pending"), QStringLiteral("Čakajo na sprejem") },
            { QStringLiteral("accepted"), QStringLiteral("Sprejeta") },
            { QStringLiteral("expired"), QStringLiteral("Potekla") },
            { QStringLiteral("revoked"), QStringLiteral("Preklicana") } },
        true, [&controller](const QString &status) {
            controller.filters().invitationFilter = status;
            controller.touch();
        }));
    page.addWidget(teamCheck(
        QStringLiteral("Samo neposlana e-pošta"), filters.unsentOnly, true,
        [&controller](bool on) {
            controller.filters().unsentOnly = on;
            controller.touch();
        },
        QStringLiteral("team-invitations-unsent")));
    // The filter is also given the controller's mail state, which the snapshot alone does not
    // supply.
    const QList<ViewerTeamInvitation> shown =
        viewerTeamShownInvitations(admin, filters, controller.mail(), now);
    page.addWidget(teamText(QStringLiteral("Prikazana povabila: %1 / %2")
                                .arg(shown.size())
                                .arg(admin.invitations.size())));
    if (shown.isEmpty()) {
        page.addWidget(teamText(QStringLiteral("Ni povabil, ki ustrezajo filtrom.")));
    }
    for (const ViewerTeamInvitation &invitation : shown) {
        page.addWidget(viewerTeamInvitationCard(context, invitation));
    }
}

// Adds the collapsible project section: first the projects already in the team with their number
// of viewers, then a button for each available project that could still be added. Adding a project
// gives nobody access; that is done per member in memberProjectCard.
void addTeamProjects(ViewerTeamPageContext context, QVBoxLayout &page)
{
    ViewerTeamDialogController &controller = context.controller;
    const ViewerTeamAdminSnapshot &admin = *controller.admin();
    ViewerTeamAdminFilters &filters = controller.filters();
    const bool busy = controller.frame().busy;
    const Instant now = controller.now();
    auto *toggle = new QToolButton;
    toggle->setObjectName(QStringLiteral("team-projects-section"));
    toggle->setText(QStringLiteral("Projekti ekipe (%1)").arg(admin.projects.size()));
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Arrow and checked state are set before the signal is connected. In the other order
    // setChecked(true) would emit toggled while the page is being built and run the handler, which
    // calls touch().
    toggle->setArrowType(filters.projectsExpanded ? Qt::DownArrow : Qt::RightArrow);
    toggle->setCheckable(true);
    toggle->setChecked(filters.projectsExpanded);
    QObject::connect(toggle, &QToolButton::toggled, toggle, [&controller](bool open) {
        controller.filters().projectsExpanded = open;
        controller.touch();
    });
    page.addWidget(toggle);
    // While collapsed, only the toggle exists; search field, project cards and attach buttons are
    // not created at all. The stored search text stays in the filters for the next time the
    // section is opened.
    if (!filters.projectsExpanded) {
        return;
    }
    page.addWidget(teamText(QStringLiteral("Dodajanje projekta v ekipo ga pripravi za dodelitev. "
                                           "Dostop dodeliš vsakemu članu posebej.")));
    page.addWidget(
        teamSearch(QStringLiteral("Poišči projekt ekipe"), QStringLiteral("team-projects-search"),
            filters.teamProjectSearch, [&controller](const QString &typed) {
                controller.filters().teamProjectSearch = viewerTeamSearchText(typed);
                controller.touch();
            }));
    // Tests the team's own list and not the search result, so the text appears only when the team
    // has no project at all.
    if (admin.projects.isEmpty()) {
        page.addWidget(teamText(QStringLiteral("V ekipo še ni dodan noben projekt.")));
    }
    for (const ViewerTeamProjectRef &project : admin.projects) {
        // Only the project name is lower-cased here, so the stored search text must already be in
        // lower case to match. An empty search text is contained in every name and hides nothing.
        if (!project.projectName.toLower().contains(filters.teamProjectSearch)) {
            continue;
        }
        // Revoked members are left out of the count even if a grant of theirs is still in the
        // snapshot.
        int viewers = 0;
        for (const ViewerTeamMember &member : admin.members) {
            viewers += member.isActive && viewerTeamSees(admin, member, project, now) ? 1 : 0;
        }
        page.addWidget(teamCard({ teamText(project.projectName, true),
            teamText(QStringLiteral("Člani z ogledom: %1").arg(viewers)) }));
    }
    for (const ViewerTeamProjectRef &project : controller.availableProjects()) {
        // A project is identified by owner id and project id together. Two owners may each have a
        // project with the same project id; attaching one must not hide the button of the other,
        // and equal names do not matter.
        const bool attached = std::any_of(
            admin.projects.cbegin(), admin.projects.cend(), [&](const ViewerTeamProjectRef &own) {
                return own.ownerId == project.ownerId && own.projectId == project.projectId;
            });
        // The search field above serves this list as well, so one text narrows both the attached
        // and the addable projects.
        if (attached || !project.projectName.toLower().contains(filters.teamProjectSearch)) {
            continue;
        }
        // The project key in the object name tells apart buttons that otherwise differ only in
        // their text.
        page.addWidget(teamRow({ teamButton(
            QStringLiteral("Dodaj: ") + project.projectName,
            [&controller, project] { controller.attachProject(project); }, !busy, homeGlyphs::add,
            QStringLiteral("team-project-attach:") + project.projectKey()) }));
    }
}

// Builds the card for one member and one project: a tick box for access, a line for ownership or
// an expired grant, and an end date control while access is running. Ticking saves at once,
// unticking asks first.
QWidget *memberProjectCard(ViewerTeamPageContext context, const ViewerTeamMember &member,
    const ViewerTeamProjectRef &project)
{
    ViewerTeamDialogController &controller = context.controller;
    const ViewerTeamAdminSnapshot &admin = *controller.admin();
    const Instant now = controller.now();
    const bool busy = controller.frame().busy;
    const bool owns = viewerTeamOwns(member, project);
    // The grant may be expired or absent, so it does not decide the tick; `ticked` does. It is
    // kept for the expiry line and for the value of the end date control.
    const std::optional<ViewerTeamGrant> grant = viewerTeamGrantOf(admin, member.userId, project);
    const bool ticked = viewerTeamSees(admin, member, project, now);
    // An owner's access does not come from the team and cannot be changed here. Stale access data
    // locks the box as well, because an edit would start from a state that is not confirmed.
    // setMatrixAccess repeats the stale, owner and active tests before it sends anything.
    const bool editable = !busy && !controller.isAccessStale() && !owns && member.isActive;
    QCheckBox *box = teamCheck(
        project.projectName, ticked, editable,
        [&controller, member, project](bool on) {
            if (on) {
                controller.setMatrixAccess(member, project, true);
            } else {
                // Unticking changes nothing yet. reviewRevocation first loads what access would
                // remain and stores this inner function as the confirm action; only when that runs
                // is the grant withdrawn. It holds its own copies, as it can run long after this
                // card was built.
                controller.reviewRevocation(member, project, [&controller, member, project] {
                    controller.setMatrixAccess(member, project, false);
                });
            }
        },
        QStringLiteral("team-member-project:") + project.projectKey());
    QList<QWidget *> lines{ box };
    if (owns) {
        lines.append(teamText(QStringLiteral("Lastnik projekta · lastni dostop")));
    } else if (grant && !grant->isActive(now)) {
        lines.append(
            teamText(QStringLiteral("Dostop je potekel ") + viewerTeamDate(*grant->expiresAt)));
    }
    // An end date can be set only on access that is in force. Once it has expired the box is
    // unticked and this control is gone, so access has to be ticked again before a new date can be
    // chosen.
    if (!owns && ticked) {
        auto *end = new ViewerTeamAccessEndDate(
            { .value = grant ? grant->expiresAt : std::nullopt,
                .enabled = editable,
                .onChanged =
                    [&controller, member, project](std::optional<Instant> until) {
                        // An end that is not later than the present moment is dropped without a
                        // request; equal to now counts as past too. The clock is read again here,
                        // since time has gone by since the card was built. No value at all passes
                        // the test and means access without an end.
                        if (until
                            && until->microsecondsSinceEpoch
                                <= controller.now().microsecondsSinceEpoch) {
                            return;
                        }
                        // The last argument makes setMatrixAccess send the end date through
                        // setProjectAccessUntil instead of the plain on or off call.
                        controller.setMatrixAccess(member, project, true, until, true);
                    },
                .label = QStringLiteral("Veljavnost ogleda"),
                .now = [&controller] { return controller.now(); } },
            context.picker);
        end->setObjectName(QStringLiteral("team-member-expiry:") + project.projectKey());
        lines.append(end);
    }
    return teamCard(lines);
}

} // namespace

// Builds the administration page from top to bottom: action row, notice about the focus project,
// members, invitations, projects. Without a loaded snapshot it adds nothing, which is what lets
// the three section helpers dereference it.
void addViewerTeamAdmin(ViewerTeamPageContext context, QVBoxLayout &page)
{
    ViewerTeamDialogController &controller = context.controller;
    if (!controller.admin()) {
        return;
    }
    const bool busy = controller.frame().busy;
    // Copied, because the refresh handler keeps the team while the snapshot it came from may be
    // replaced.
    const ViewerTeam team = controller.admin()->team;
    page.addWidget(teamRow({ teamButton(
                                 QStringLiteral("Povabi člana"),
                                 [&controller] { controller.beginInvitation(std::nullopt); }, !busy,
                                 cloudGlyphs::personAdd, QStringLiteral("team-invite")),
        teamButton(
            QStringLiteral("Tabela dostopov"), [&controller] { controller.openMatrix(); }, !busy,
            teamGlyphs::table, QStringLiteral("team-access-matrix")),
        teamButton(
            QStringLiteral("Osveži"), [&controller, team] { controller.openTeam(team); }, !busy,
            cloudGlyphs::refresh, QStringLiteral("team-admin-refresh")),
        teamButton(
            QStringLiteral("Zgodovina"), [&controller] { controller.openHistory(); }, !busy,
            homeGlyphs::history, QStringLiteral("team-history")) }));
    // When the dialog was opened for a project, the user is told to choose a member or invite one;
    // the member cards then show the access of each to that same project.
    if (const std::optional<ViewerTeamProjectRef> &focus = controller.dialog().focusProject) {
        page.addWidget(teamNotice(QStringLiteral("Dostop do projekta: ") + focus->projectName
                + QStringLiteral(". Izberi člana ali povabi novega."),
            false));
    }
    addMembers(context, page);
    addInvitations(context, page);
    addTeamProjects(context, page);
}

// Builds the page of the selected member: project access first, then role, removal and account,
// each of these three only if the controller permits it. Nothing is added when the snapshot or the
// selection is missing.
void addViewerTeamMember(ViewerTeamPageContext context, QVBoxLayout &page)
{
    ViewerTeamDialogController &controller = context.controller;
    if (!controller.admin() || !controller.selectedMember()) {
        return;
    }
    const ViewerTeamAdminSnapshot &admin = *controller.admin();
    // A copy, since refreshAdmin resets the selection and sets it again from the new snapshot.
    const ViewerTeamMember member = *controller.selectedMember();
    const bool busy = controller.frame().busy;
    page.addWidget(teamText(member.email, true));
    page.addWidget(teamText(viewerTeamRoleLabel(member.role)));
    page.addWidget(teamText(QStringLiteral("Dodeliš ogled zadnje objavljene različice.")));
    page.addWidget(teamHeading(QStringLiteral("Dostop do projektov")));
    // With no project in the team there is nothing to tick, so the text sends the user back to the
    // previous page, where projects are attached.
    if (admin.projects.isEmpty()) {
        page.addWidget(
            teamText(QStringLiteral("Na prejšnjem zaslonu najprej dodaj projekt v ekipo.")));
    }
    page.addWidget(teamSearch(QStringLiteral("Poišči projekt člana"),
        QStringLiteral("team-member-project-search"), controller.filters().memberProjectSearch,
        [&controller](const QString &typed) {
            controller.filters().memberProjectSearch = viewerTeamSearchText(typed);
            controller.touch();
        }));
    for (const ViewerTeamProjectRef &project : admin.projects) {
        // The name is lower-cased for the comparison, as in the project list of the team, and an
        // empty search shows every project.
        if (project.projectName.toLower().contains(controller.filters().memberProjectSearch)) {
            page.addWidget(memberProjectCard(context, member, project));
        }
    }
    if (controller.mayChangeRole(member)) {
        // Two roles are enough here: mayChangeRole refuses owners, so the button only switches
        // between administrator and member. Its label names the new role, while the text above it
        // describes the present one.
        const bool isAdmin = member.role == ViewerTeamRole::admin;
        page.addWidget(teamHeading(QStringLiteral("Vloga v ekipi")));
        page.addWidget(
            teamText(isAdmin ? QStringLiteral("Skrbnik lahko upravlja člane in njihove dostope.")
                             : QStringLiteral("Član vidi samo projekte, ki so mu dodeljeni.")));
        page.addWidget(teamRow({ teamButton(
            isAdmin ? QStringLiteral("Spremeni v člana") : QStringLiteral("Določi za skrbnika"),
            [&controller, member, isAdmin] {
                controller.setMemberRole(
                    member, isAdmin ? ViewerTeamRole::member : ViewerTeamRole::admin);
            },
            !busy, std::nullopt, QStringLiteral("team-member-role")) }));
    }
    // removeMember also goes through reviewRevocation, so this button leads to a question first,
    // whereas the role button above sends its change directly.
    if (controller.mayRemove(member)) {
        page.addWidget(teamRow({ teamButton(
            QStringLiteral("Odstrani iz ekipe"),
            [&controller, member] { controller.removeMember(member); }, !busy,
            teamGlyphs::personRemove, QStringLiteral("team-member-remove")) }));
    }
    // Account administration is separate from the team: removal ends only the access given by this
    // team. The button also needs isSameAccount(), which manageAccount tests again when pressed.
    if (controller.mayManageAccount(member)) {
        page.addWidget(teamText(QStringLiteral(
            "Odstranitev iz ekipe prekliče samo njene dostope. Blokiranje ali trajni izbris "
            "celotnega računa urediš posebej.")));
        page.addWidget(teamRow({ teamButton(
            QStringLiteral("Blokiranje in izbris računa"),
            [&controller, member] { controller.manageAccount(member); },
            !busy && controller.isSameAccount(), teamGlyphs::manageAccounts,
            QStringLiteral("team-member-manage-account")) }));
    }
}

} // namespace korvane
