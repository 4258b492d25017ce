#pragma once

#include "sync/page/cloud_sync_parts.h"

#include <QFuture>
#include <QObject>

#include <memory>
#include <optional>

namespace korvane {

class TeamInvitationPage;

// The page's pending team invitation of an app link and the teams dialog. Opening the
// invitation asks for a sign-in (or a change of account) in the cloud dialog when needed, opens
// the teams dialog on it, and after an acceptance under the same account lists the team
// projects again and opens the shared project the invitation named (or shows the team's
// projects). The teams action ends the same way. Each runs once at a time; the account ticket
// of the page stops a procedure whose account changed. The invitation stays pending until it is
// accepted. UI thread; the page's cloud synchronisation owns it as its invitations part.
class TeamInvitationController : public QObject, public CloudTeamInvitations
{
public:
    static inline const QString kNoCloudMessage = QStringLiteral(
        "Prijava v Korvane Cloud trenutno ni na voljo. Povabilo lahko odpreš znova pozneje.");
    static inline const QString kNoTeamServiceMessage =
        QStringLiteral("Povabila trenutno ni mogoče preveriti. Poskusi znova.");
    static inline const QString kFailedMessage =
        QStringLiteral("Povabila trenutno ni mogoče odpreti. Poskusi znova.");

    explicit TeamInvitationController(std::unique_ptr<TeamInvitationPage> page);
    ~TeamInvitationController() override;

    void openPending(bool changeAccount) override { openPendingTeamInvitation(changeAccount); }
    bool isHandling() const override { return m_handling; }
    std::optional<QString> message() const override { return m_message; }
    void dismissMessage() override { m_message.reset(); }
    void showTeams(const std::optional<ViewerCloudProject> &project) override;

    bool isTeamsDialogOpen() const { return m_teamsDialogOpen; }

    // Ends when the procedure ended; never fails.
    QFuture<void> openPendingTeamInvitation(bool changeAccount = false);
    // Fails with what the dialog or the refreshes raised (the open mark is cleared first).
    QFuture<void> showTeamsDialog(const std::optional<ViewerCloudProject> &project);
    QFuture<void> refreshTeamsForAction(const QString &accountId, quint64 ticket);
    QFuture<void> continueAfterTeamAcceptance(const QString &accountId, quint64 ticket,
        const QString &teamId, const std::optional<QString> &projectId);

private:
    struct Run;

    bool isCurrent(const QString &accountId, quint64 ticket) const;
    void signInThenOpen(const std::shared_ptr<Run> &run);
    void openDialog(const std::shared_ptr<Run> &run);
    void dialogClosed(const std::shared_ptr<Run> &run, bool accepted);
    void accepted(const std::shared_ptr<Run> &run);
    void failed(const std::shared_ptr<Run> &run);
    void finish(const std::shared_ptr<Run> &run);
    void waitForRefresh(
        const QString &accountId, quint64 ticket, const std::shared_ptr<QPromise<void>> &promise);

    std::unique_ptr<TeamInvitationPage> m_page;
    std::optional<QString> m_message;
    bool m_handling = false;
    bool m_teamsDialogOpen = false;
};

} // namespace korvane
