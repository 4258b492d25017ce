#pragma once

#include "teams/screens/viewer_team_access_matrix.h"
#include "teams/screens/viewer_team_admin_filters.h"
#include "teams/screens/viewer_team_dialog.h"
#include "teams/screens/viewer_team_dialog_frame.h"
#include "teams/screens/viewer_team_history_view.h"
#include "teams/screens/viewer_team_invite_form.h"
#include "teams/screens/viewer_team_mail_memory.h"
#include "teams/viewer_team_overview.h"

#include <QObject>

#include <exception>
#include <functional>
#include <optional>

namespace korvane {

// What the team dialog does: its frame, the loaded overview and team, the invite form, the
// remembered e-mail results and the administration filters, and every action the pages start.
// Actions run one at a time through `run` under a ticket; a continuation whose ticket is no
// longer current (another run, a block, the dialog closed, another account) changes nothing.
// Pages read it and are built anew on `changed`.
class ViewerTeamDialogController : public QObject
{
    Q_OBJECT

public:
    // Ends an action: no failure, or the one `run` shows.
    using Done = std::function<void(std::exception_ptr failure)>;
    using Action = std::function<void(quint64 ticket, Done done)>;

    explicit ViewerTeamDialogController(ViewerTeamDialog dialog, QObject *parent = nullptr);
    ~ViewerTeamDialogController() override;

    const ViewerTeamDialog &dialog() const { return m_dialog; }
    const ViewerTeamDialogFrame &frame() const { return m_frame; }
    Instant now() const;
    bool isTargeted() const { return m_dialog.initialInvitationId.has_value(); }
    bool isValidTargetId() const;
    bool isSameAccount() const;
    bool isCurrent(quint64 ticket) const;
    QString title() const;
    int maxWidth() const;
    bool showsBack() const;

    // Loaded state.
    const std::optional<ViewerTeamOverview> &overview() const { return m_overview; }
    const std::optional<ViewerTeamAdminSnapshot> &admin() const { return m_admin; }
    const std::optional<ViewerTeamMember> &selectedMember() const { return m_selectedMember; }
    const std::optional<ViewerTeamInvitation> &selectedInvitation() const
    {
        return m_selectedInvitation;
    }
    const std::optional<ViewerTeamInvitation> &acceptedInvitation() const
    {
        return m_acceptedInvitation;
    }
    const std::optional<QList<ViewerTeamProjectRef>> &acceptedProjects() const
    {
        return m_acceptedProjects;
    }
    bool isAccessStale() const { return m_accessStale; }
    const ViewerTeamMailMemory &mail() const { return m_mail; }
    ViewerTeamInviteForm &form() { return m_form; }
    ViewerTeamAdminFilters &filters() { return m_filters; }
    QString &teamName() { return m_teamName; }
    // The access table's searches, page and scroll positions while its page is shown.
    ViewerTeamMatrixState &matrixState() { return m_matrixState; }
    // The history page's filters and export; none while another page shows.
    const std::shared_ptr<ViewerTeamHistoryState> &historyState() const { return m_history; }
    // An export may start: the dialog is shown, not blocked, of the same account and idle.
    bool canExport() const;
    // A page changed form or filter state that others show.
    void touch() { Q_EMIT changed(); }

    // Frame.
    void run(Action action);
    void block();
    void go(ViewerTeamDialogPage page);
    void back();
    void confirm(const QString &question, std::function<void()> action);
    void answerConfirmation(bool confirmed);
    // The dialog closes (shown no more): everything under way stops.
    void close();
    // Another configuration for the shown dialog: another service, account or app-link
    // invitation blocks it.
    void reconfigure(ViewerTeamDialog dialog);
    // Quick sharing on the overview.
    void setBusyFromSlot(bool busy);
    void markChanged();

    // Overview, creation, acceptance.
    void refreshOverview();
    void openTeam(const ViewerTeam &team);
    void createTeam();
    std::optional<ViewerTeamInvitation> targetInvitation() const;
    void acceptOverviewInvitation(const ViewerTeamInvitation &invitation);
    void acceptTargetInvitation();
    // The accepted team with its one project when there is exactly one; false when the
    // button may not act.
    bool canOpenAcceptedProjects() const;
    void openAcceptedProjects();
    void changeAccount();

    // Inviting.
    void beginInvitation(const std::optional<ViewerTeamInvitation> &invitation, bool renew = false);
    QList<ViewerTeamProjectRef> availableProjects() const;
    QList<ViewerTeamProjectRef> invitedProjects() const;
    // Selected keys among the available projects.
    int selectedProjectCount() const;
    void reviewInvitation();
    void sendReviewedInvitations();
    void selectMember(const ViewerTeamMember &member);
    void selectInvitation(const ViewerTeamInvitation &invitation);
    void sendInvitationMail(const ViewerTeamInvitation &invitation, bool reminder = false);
    void revokeInvitation(const ViewerTeamInvitation &invitation);

    // Administration.
    void refreshAdmin(quint64 ticket, const std::optional<QString> &message, Done done);
    void mutation(std::function<QFuture<void>()> change, const QString &message);
    void setMatrixAccess(const ViewerTeamMember &member, const ViewerTeamProjectRef &project,
        bool allowed, const std::optional<Instant> &expiresAt = std::nullopt,
        bool updateExpiry = false);
    void reviewRevocation(const ViewerTeamMember &member,
        const std::optional<ViewerTeamProjectRef> &project, std::function<void()> action);
    void openMatrix();
    void refreshMatrix();
    void openHistory();
    void attachProject(const ViewerTeamProjectRef &project);
    void setMemberRole(const ViewerTeamMember &member, std::optional<ViewerTeamRole> role);
    void removeMember(const ViewerTeamMember &member);
    void manageAccount(const ViewerTeamMember &member);
    // The role model of the administration pages.
    bool mayChangeRole(const ViewerTeamMember &member) const;
    bool mayRemove(const ViewerTeamMember &member) const;
    bool mayManageAccount(const ViewerTeamMember &member) const;

Q_SIGNALS:
    void changed();
    // The dialog asks to be closed with this result.
    void closeRequested(bool result);

private:
    template <typename T, typename OnValue>
    void step(quint64 ticket, QFuture<T> future, Done done, OnValue onValue);
    void showFailure(std::exception_ptr failure);
    bool isAccountChanged(std::exception_ptr failure) const;
    void storeAdmin(const ViewerTeamAdminSnapshot &snapshot);
    void refreshAcceptedProjects(quint64 ticket, const QString &teamId, Done done);
    void afterAcceptance(
        quint64 ticket, const ViewerTeamInvitation &invitation, bool target, Done done);
    void sendNext(quint64 ticket, int index, std::shared_ptr<struct InviteRun> sending, Done done);
    void finishSending(quint64 ticket, Done done);
    void issue(quint64 ticket, int index, std::shared_ptr<struct InviteRun> sending, Done done);
    void mailOutcome(quint64 ticket, int index, std::shared_ptr<struct InviteRun> sending,
        const ViewerTeamInvitation &invitation, Done done);

    ViewerTeamDialog m_dialog;
    ViewerTeamDialogFrame m_frame;
    std::optional<ViewerTeamOverview> m_overview;
    std::optional<ViewerTeamAdminSnapshot> m_admin;
    std::optional<ViewerTeamMember> m_selectedMember;
    std::optional<ViewerTeamInvitation> m_selectedInvitation;
    std::optional<ViewerTeamInvitation> m_acceptedInvitation;
    std::optional<QList<ViewerTeamProjectRef>> m_acceptedProjects;
    bool m_accessStale = false;
    QString m_teamName;
    ViewerTeamInviteForm m_form;
    ViewerTeamMailMemory m_mail;
    ViewerTeamAdminFilters m_filters;
    ViewerTeamMatrixState m_matrixState;
    std::shared_ptr<ViewerTeamHistoryState> m_history;
    QMetaObject::Connection m_accountSubscription;
};

} // namespace korvane
