#pragma once

#include "sync/page/cloud_sync_parts.h"
#include "sync/page/team_project_sources.h"
#include "teams/viewer_team_project_notifications.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace korvane {

class KorvaneViewerPage;

// The team state the page shows.
struct TeamProjectsFields
{
    QList<ViewerTeamSharedProject> sharedProjects;
    std::optional<ViewerTeamOverview> overview;
    std::optional<QString> errorText;
    bool errorAsksSignIn = false; // the error came from a sign-in that is no longer valid
    bool running = false; // a team refresh runs
    bool loading = false; // a visible team refresh runs
    std::optional<QString> openingIdentity; // the shared project being opened
    ViewerTeamProjectNotifications notifications;
};

// The projects other owners share with the signed-in user, on the page: the teams and shared
// projects refreshed (one refresh at a time), their news marks, a shared project opened
// read-only in a tab of its own (reusing an open tab once the backend confirmed it), the tab
// reopened when the shared revision or its archived photos changed, and the owner's archived
// photos hidden. Shared tabs are never edited or published. Stale results are told apart by
// the team refresh generation (the page's ticket), the shared-open generation and the account
// id; the team-access generation rises when the account changes, when team access is lost or
// fails, and at the page's end. Lives on the UI thread; the page's cloud synchronisation owns
// it as its teams part.
class TeamProjectsController : public QObject, public CloudTeamProjects
{
    Q_OBJECT

public:
    TeamProjectsController(KorvaneViewerPage &page, std::shared_ptr<TeamProjectSources> sources);
    ~TeamProjectsController() override;

    const TeamProjectsFields &fields() const { return m_fields; }
    // Ends when the running team refresh ends; at once without one.
    QFuture<void> refreshCompletion() const;

    QFuture<void> refreshTeamProjects(bool background) override;
    void accountChanged() override;
    void reloadAfterSignIn() override;
    QFuture<void> openSharedProject(const ViewerTeamSharedProject &project) override
    {
        return openSharedProject(project, true);
    }
    QFuture<void> openSharedProject(const ViewerTeamSharedProject &project, bool acknowledge);
    quint64 teamAccessGeneration() const override { return m_teamAccessGeneration; }
    int sharedProjectNews() const override { return int(m_fields.notifications.count()); }
    bool isSharedCaptureVisible(const ViewerCapture &capture) const override;

    QFuture<void> observeTeamNotifications(const QString &accountId, quint64 generation,
        const QList<ViewerTeamSharedProject> &projects);
    QFuture<void> acknowledgeTeamProjects(const QList<ViewerTeamSharedProject> &projects);
    QFuture<bool> reuseVerifiedSharedSession(
        const ViewerTeamSharedProject &project, const QString &accountId, quint64 openGeneration);
    // The sources while they serve teams; none otherwise.
    TeamProjectSources *teamDownloader() const;
    // Team access was lost or failed (a shared project refused the signed-in user).
    void teamAccessLost() override { ++m_teamAccessGeneration; }
    // The page's end: every generation rises, nothing running counts any more.
    void dispose() override;

Q_SIGNALS:
    // One screen update of the fields.
    void changed();

private:
    struct Refresh;
    struct Open;

    quint64 teamRefreshGeneration() const;
    std::optional<QString> accountId() const;
    bool isMounted() const;
    void update(const std::function<void(TeamProjectsFields &fields)> &change);
    void dropSharedSessions(const QSet<QString> &allowed);
    void refreshListed(const std::shared_ptr<Refresh> &run, const ViewerTeamOverview &overview,
        const QList<ViewerTeamSharedProject> &projects);
    void refreshFailed(const std::shared_ptr<Refresh> &run, std::exception_ptr failure);
    void refreshEnded(const std::shared_ptr<Refresh> &run);
    void reopenChangedTab(const QList<ViewerTeamSharedProject> &projects);
    void openDownloaded(const std::shared_ptr<Open> &open);
    void openInTab(const std::shared_ptr<Open> &open);
    void openFailed(const std::shared_ptr<Open> &open, std::exception_ptr failure);
    void openEnded(const std::shared_ptr<Open> &open);
    bool isOpenCurrent(const Open &open) const;

    QPointer<KorvaneViewerPage> m_page;
    std::shared_ptr<TeamProjectSources> m_sources;
    TeamProjectsFields m_fields;
    std::optional<QFuture<void>> m_completion;
    quint64 m_sharedOpenGeneration = 0;
    quint64 m_teamAccessGeneration = 0;
    bool m_reloadWhenEnded = false; // a sign-in came while a refresh ran
    bool m_disposed = false;
};

} // namespace korvane
