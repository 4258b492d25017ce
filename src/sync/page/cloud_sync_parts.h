#pragma once

#include "cloud/library/viewer_cloud_library.h"
#include "cloud/viewer_cloud_account.h"
#include "editing/drafts/viewer_draft_scope.h"
#include "model/korvane_structure_snapshot.h"
#include "model/viewer_project_package.h"
#include "teams/viewer_team_shared_project.h"
#include "transfer/viewer_pending_capture_move.h"

#include <QFuture>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

struct PageTab;

// The work the cloud refresh cycle and the account changes start in other parts of the page.
// Each interface does nothing by default (a refresh ends at once, nothing is pending, drafts are
// neither written nor restored), so the cycle runs before any of them is given; their owners fill
// them through CloudSyncParts.

// The cloud inbox of photos sent from the phone.
class CloudInboxSync
{
public:
    virtual ~CloudInboxSync();
    // Reloads the inbox of `accountId` after a refresh pass; ends on its own.
    virtual void refreshCloudInbox(const QString &accountId) { Q_UNUSED(accountId); }
    // Disposes the inbox's packages (account change, the page's end).
    virtual void clearCloudInbox() { }
    // A project of the last refresh failed because the sign-in was no longer valid.
    virtual bool failedForSignIn() const { return false; }
    // After a photo move settled: closes the inactive tabs of `projectIds` owned by `ownerId`
    // that hold nothing unsent. Ends when done, never fails.
    virtual QFuture<void> closeInactiveCaptureMoveTabs(
        const QString &ownerId, const QSet<QString> &projectIds);
};

// The photo move of the signed-in owner whose outcome is not known yet.
class CloudPendingMoves
{
public:
    virtual ~CloudPendingMoves();
    // The pending move of `ownerId` when the listed heads now decide it: removes it and gives it;
    // none while it stays pending, or when none was recorded before pass `passGeneration`.
    virtual std::optional<ViewerPendingCaptureMove> settle(
        const QString &ownerId, const ViewerCloudLibrary &library, quint64 passGeneration)
    {
        Q_UNUSED(ownerId);
        Q_UNUSED(library);
        Q_UNUSED(passGeneration);
        return std::nullopt;
    }
};

// The active tab follows a newer head of its cloud project.
class CloudHeadRefresh
{
public:
    virtual ~CloudHeadRefresh();
    // Ends when done; never fails. `allowBusy` lets it run while the page is busy (the linked
    // structure's publish), and hands the busy flag back as it was.
    virtual QFuture<void> refreshOpenCloudHead(const ViewerCloudProject &project,
        const ViewerCloudAccount &account, bool allowBusy = false);
};

// The tabs' local drafts and automatic publishing.
class CloudDraftSync
{
public:
    virtual ~CloudDraftSync();
    // The draft a tab writes; none without one.
    virtual std::optional<ViewerDraftScope> draftScope(const PageTab &tab) const
    {
        Q_UNUSED(tab);
        return std::nullopt;
    }
    // False when the write failed, and while nothing writes drafts: no caller may take the
    // tab's edits as kept.
    virtual bool persistSessionDraft(PageTab &tab)
    {
        Q_UNUSED(tab);
        return false;
    }
    virtual QFuture<void> restoreSessionDraft(std::shared_ptr<PageTab> tab);
    // Starts the resume of the signed-in owner's drafts other windows left.
    virtual void resumePendingOwnerDrafts() { }
    // Every report of the account; `changed` when its id changed (the pending-owner resume's
    // key and retry are forgotten then).
    virtual void accountReported(bool changed) { Q_UNUSED(changed); }

    virtual void scheduleAutomaticCloudPublish() { }
    // Schedules one tab's publish with the edit delay.
    virtual void scheduleSessionCloudPublish(const std::shared_ptr<PageTab> &tab) { Q_UNUSED(tab); }
    virtual void cancelPublishTimers() { }
    virtual void cancelPublishTimer(const PageTab &tab) { Q_UNUSED(tab); }
    virtual void publishEditedPackageToCloud() { }
    // The page's end: every timer of the drafts and the publishing.
    virtual void cancelTimers() { }
};

// The open cloud project's sibling-linked structure.
class CloudLinkedStructure
{
public:
    virtual ~CloudLinkedStructure();
    virtual QFuture<void> refreshLinkedStructure(bool allowBusy);
    // A revision built from the structure is being published.
    virtual bool isPublishing() const { return false; }
    // A snapshot without floor plans was applied to a tab of `ownerId`'s project outside the
    // refresh (the publish run); `stillCurrent` holds while that tab still shows the result.
    virtual void acknowledgeAppliedStructure(const KorvaneStructureSnapshot &snapshot,
        const QString &ownerId, std::function<bool()> stillCurrent)
    {
        Q_UNUSED(snapshot);
        Q_UNUSED(ownerId);
        Q_UNUSED(stillCurrent);
    }
};

// The team-shared projects.
class CloudTeamProjects
{
public:
    virtual ~CloudTeamProjects();
    // Ends when done; never fails.
    virtual QFuture<void> refreshTeamProjects(bool background);
    // The account id changed: the team state is emptied and its generations rise.
    virtual void accountChanged() { }
    // A sign-in started a new session: when the last refresh or opening failed asking for a
    // sign-in, the team projects are refreshed visibly; a refresh still running began with the
    // session before and is followed by one.
    virtual void reloadAfterSignIn() { }
    virtual QFuture<void> openSharedProject(const ViewerTeamSharedProject &project);
    virtual quint64 teamAccessGeneration() const { return 0; }
    // New plus changed shared projects since the user last looked.
    virtual int sharedProjectNews() const { return 0; }
    // A shared project refused the signed-in user: the team-access generation rises.
    virtual void teamAccessLost() { }
    // The page's end: the generations rise and nothing running counts any more.
    virtual void dispose() { }
    virtual bool isSharedCaptureVisible(const ViewerCapture &capture) const
    {
        Q_UNUSED(capture);
        return true;
    }
};

// The pending team invitation of an app link: opening it in the team dialog, after a sign-in
// or a change of account when needed.
class CloudTeamInvitations
{
public:
    virtual ~CloudTeamInvitations();
    virtual void openPending(bool changeAccount) { Q_UNUSED(changeAccount); }
    // The invitation is being handled now (sibling launches are answered "busy" meanwhile).
    virtual bool isHandling() const { return false; }
    // The message shown with the pending invitation; none: the home screen's own text.
    virtual std::optional<QString> message() const { return std::nullopt; }
    virtual void dismissMessage() { }
    // The teams dialog, focused on `project` when given.
    virtual void showTeams(const std::optional<ViewerCloudProject> &project) { Q_UNUSED(project); }
};

// The home screen's state that follows the account: section preferences, markers, archives.
class CloudHomeState
{
public:
    virtual ~CloudHomeState();
    // The account id changed, first: the section preferences go back to the defaults and a
    // load still running for the old account no longer counts.
    virtual void resetSections() { }
    // The account id changed, in the screen update: the archive section collapses, and the
    // folder archives, the opening and card-action markers and the bulk save are forgotten.
    virtual void clearAccountState() { }
    virtual bool isArchiveExpanded() const { return false; }
};

// The pictures of the cloud project cards: previews and covers.
class CloudProjectPictures
{
public:
    virtual ~CloudProjectPictures();
    // A visible refresh tries failed previews again.
    virtual void forgetPreviewRetryMarks() { }
    // After a library was installed: what belongs to projects no longer listed, or to changed
    // previews, is forgotten.
    virtual void prune(const ViewerCloudLibrary &library) { Q_UNUSED(library); }
    virtual void loadStoredProjectCovers(
        const QList<ViewerCloudProject> &projects, const QString &accountId)
    {
        Q_UNUSED(projects);
        Q_UNUSED(accountId);
    }
    virtual void prefetchCloudProjectPreviews(const QList<ViewerCloudProject> &projects)
    {
        Q_UNUSED(projects);
    }
    // The account id changed: everything loaded is forgotten and loads in flight no longer count.
    virtual void clearAccountState() { }
};

// Installation reporting.
class CloudInstallationReporter
{
public:
    virtual ~CloudInstallationReporter();
    // The signed-in account (none when signed out) and whether the app is active.
    virtual void update(const std::optional<QString> &accountId, bool active)
    {
        Q_UNUSED(accountId);
        Q_UNUSED(active);
    }
};

// The parts a page's cloud synchronisation works with; each empty member does nothing.
struct CloudSyncParts
{
    std::shared_ptr<CloudInboxSync> inbox;
    std::shared_ptr<CloudPendingMoves> pendingMoves;
    std::shared_ptr<CloudHeadRefresh> headRefresh;
    std::shared_ptr<CloudDraftSync> drafts;
    std::shared_ptr<CloudLinkedStructure> linkedStructure;
    std::shared_ptr<CloudTeamProjects> teams;
    std::shared_ptr<CloudTeamInvitations> invitations;
    std::shared_ptr<CloudHomeState> home;
    std::shared_ptr<CloudProjectPictures> pictures;
    std::shared_ptr<CloudInstallationReporter> reporter;

    // Puts the do-nothing form where a member is empty.
    void fillEmpty();
};

} // namespace korvane
