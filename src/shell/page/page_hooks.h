#pragma once

#include "bridge/windows_tarnel_bridge_launch.h"
#include "cloud/viewer_cloud_account.h"
#include "editing/drafts/viewer_draft_scope.h"
#include "model/normalized_point.h"
#include "model/viewer_project_package.h"
#include "teams/viewer_team_shared_project.h"

#include <QByteArray>
#include <QFuture>
#include <QPointF>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace korvane {

class KorvaneViewerPage;
class ViewerEditController;
struct PageTab;
struct ViewerCloudProject;

// Where in the project tree a dropped photo would go: a folder, or a space of one.
struct PagePhotoDropTarget
{
    QString folderId;
    std::optional<QString> spaceId;

    bool operator==(const PagePhotoDropTarget &) const = default;
};

// What the page asks of the controllers that the program gives it: the open-project
// workspace, the cloud synchronisation, the home library, team sharing, installation
// reporting, review, the sibling-program link and the window channels. Each controller is
// owned by the page and reached only through its interface here. The interfaces' defaults
// stand for a controller that is not wired (see PageServices): they do nothing where doing
// nothing is right, and an answer a caller acts on is "not available" (nothing written,
// nothing allowed), never success.

// The open-project workspace: capture selection, edit rules and effective captures.
class PageWorkspaceHooks
{
public:
    virtual ~PageWorkspaceHooks();
    // The capture as the user sees it now, its pending edits applied.
    virtual ViewerCapture effectiveCapture(const ViewerCapture &capture) { return capture; }
    // Whether the shown capture may be edited now.
    virtual bool canEdit() const { return false; }
    // Whether the open project may be edited now; when not, editing mode ends and the status
    // says why.
    virtual bool requireEditAccess() { return canEdit(); }

    // Loads and shows one capture of the shown tab (its photo, metadata and editor); applied only
    // while no newer selection was asked for, failures go to the status. Ends when applied or
    // dropped; the project grid stays as it is.
    virtual QFuture<void> selectCapture(const ViewerCapture &capture);
    // Drops every capture selection still pending (their results are not applied).
    virtual void invalidateCaptureSelection() { }
    // Lets the page's edit handler follow an editor made outside the workspace (a recovered
    // draft's), as it follows its own.
    virtual void listenToEditor(ViewerEditController &editor) { Q_UNUSED(editor); }
    // The open package is the inbox of unorganized photos, shown on its own grid.
    virtual bool isUnorganizedPackage() const { return false; }
    virtual void showUnorganizedGrid() { }
    // Clears the grid's selected captures, the photo-link hover and the layer rail's hover;
    // each when the page leaves the tab or shows another.
    virtual void clearGridSelection() { }
    virtual void clearPhotoLinkHover() { }
    virtual void clearRailHover() { }
    // The capture with its overlays as a PNG, long side 320, for the recent files; none when it
    // cannot be drawn.
    virtual QFuture<std::optional<QByteArray>> annotatedThumbnailPng(
        const ViewerCapture &capture, const QByteArray &photoBytes, bool showMeasurementUnits);

    // Dropped files: the point of the open floor plan under a global position, whether the open
    // cloud project may be changed, and the project tree's target under a global position.
    virtual std::optional<NormalizedPoint> floorPlanPointAt(const QPointF &globalPosition) const
    {
        Q_UNUSED(globalPosition);
        return std::nullopt;
    }
    virtual bool canMutateCloudProject() const { return false; }
    // A review item is being written or placed.
    virtual bool hasPendingReviewInteraction() const { return false; }

    // The screen of the open work (top bar, tabs, centre, presentation), made once when the page
    // builds its screen; the page owns it. None keeps the page's own tab preview and empty card.
    virtual QWidget *createView(KorvaneViewerPage &page)
    {
        Q_UNUSED(page);
        return nullptr;
    }
    // The page's tabs or view changed: the screen shows them as they are now.
    virtual void refreshView() { }
    // Presentation mode is on (the screen shows the capture alone).
    virtual bool isPresenting() const { return false; }
    // Presentation on (only with a capture on screen) or off, and the switch between them.
    virtual void setPresentationMode(bool enabled) { Q_UNUSED(enabled); }
    virtual void togglePresentationMode() { }

    virtual void addLinkedPhotoToFloorPlan(const QString &path, const NormalizedPoint &point)
    {
        Q_UNUSED(path);
        Q_UNUSED(point);
    }
    virtual std::optional<PagePhotoDropTarget> photoDropTargetAt(
        const QPointF &globalPosition) const
    {
        Q_UNUSED(globalPosition);
        return std::nullopt;
    }
    virtual void importDroppedPhoto(const QString &path, const PagePhotoDropTarget &target)
    {
        Q_UNUSED(path);
        Q_UNUSED(target);
    }
};

// The page's cloud synchronisation: refreshes, realtime hints, publishing and drafts. (The data
// and sync dialog that shows its state is one of the page's dialogs, PageServices::showDataSync.)
class PageCloudSyncHooks
{
public:
    virtual ~PageCloudSyncHooks();

    // Carries out a sibling-program request.
    virtual void handleSiblingLaunch(const WindowsTarnelBridgeLaunch &launch) { Q_UNUSED(launch); }
    // Hands installation reporting the account and whether the app is active.
    virtual void updateInstallationReporting() { }
    // Saves and drafts the tabs, clears what belonged to the old account, restarts refreshes.
    virtual void handleCloudAccountChanged(const std::optional<ViewerCloudAccount> &account)
    {
        Q_UNUSED(account);
    }
    // A sign-in started a new session, also for the account signed in before: what failed
    // asking for a sign-in loads again.
    virtual void handleCloudSignIn() { }
    virtual void bindCloudChanges() { }
    // (Re)arms the cloud refresh from the settings' interval and the foreground state.
    virtual void startCloudRefreshTimer() { }
    virtual void refreshCloudProjects(bool background) { Q_UNUSED(background); }
    virtual void refreshTeamProjects() { }
    virtual void openPendingTeamInvitation() { }
    // The foreground changed: re-times the cloud refresh and installation reporting.
    virtual void foregroundChanged(bool foreground) { Q_UNUSED(foreground); }

    // Schedules the automatic publish of every cloud tab with unpublished edits.
    virtual void scheduleAutomaticCloudPublish() { }
    // Cancels every tab's pending automatic publish.
    virtual void cancelPublishTimers() { }
    // Cancels and forgets one tab's pending automatic publish (the tab is closing).
    virtual void cancelPublishTimer(const PageTab &tab) { Q_UNUSED(tab); }
    // Adds a photo to the open cloud project through the photo chooser (editor toolbar).
    virtual void addPhotoToCloudProject() { }
    // Publishes the active tab's edits now.
    virtual void publishEditedPackageToCloud() { }
    // The shown tab of `project` follows its newer head in place, for the signed-in owner.
    // Ends when done; never fails.
    virtual QFuture<void> refreshOpenCloudHead(const ViewerCloudProject &project);

    // Loads the sibling-linked structure of the open cloud project and may replace the shown
    // package by the same project's updated one; nothing for local files. `allowBusy` lets it
    // run while the page is busy opening.
    virtual QFuture<void> refreshLinkedStructure(bool allowBusy);
    // Claims and recovers the tab's local draft onto its package, for the signed-in owner.
    virtual QFuture<void> restoreSessionDraft(std::shared_ptr<PageTab> tab);
    // Downloads and verifies a team-shared project (or reuses its tab's download) and opens it
    // read-only; shows the tab that has it when it is still open.
    virtual QFuture<void> openSharedProject(const ViewerTeamSharedProject &project);
    // Rises when the signed-in account changes or the shared project being opened stops being
    // shared; an opening compares it before and after its wait.
    virtual quint64 teamAccessGeneration() const { return 0; }
    // The news of team-shared projects: how many are new or changed since last seen.
    virtual int sharedProjectNews() const { return 0; }
    // A revision built from the sibling-linked structure is being published: review input and
    // photo moves wait meanwhile.
    virtual bool isPublishingLinkedStructure() const { return false; }
    // Writes the tab's unsent edits into the draft journal, or removes its draft when nothing
    // is pending. False when the write failed (the tab's status then says so), and while
    // nothing writes drafts: no caller may take the tab's edits as kept.
    virtual bool persistSessionDraft(PageTab &tab)
    {
        Q_UNUSED(tab);
        return false;
    }
    // The draft a tab writes; none for a team-shared tab, a tab without package or owner, and
    // every tab while the page runs without a draft store (the page asks only with one).
    virtual std::optional<ViewerDraftScope> draftScope(const PageTab &tab) const
    {
        Q_UNUSED(tab);
        return std::nullopt;
    }
    // False for a capture hidden from the team-shared tab shown now.
    virtual bool isSharedCaptureVisible(const ViewerCapture &capture) const
    {
        Q_UNUSED(capture);
        return true;
    }
    // Rises with every change of the signed-in account; what a local save compares after each
    // of its waits.
    virtual quint64 syncGeneration() const { return 0; }

    // The teardown: empties the cloud inbox; then cancels the realtime subscription, its
    // debounce, the cloud refresh, every publish timer and the owner-draft resume timer, and
    // ends the team projects' work (their generations rise).
    virtual void clearCloudInbox() { }
    virtual void cancelTimersAndSubscriptions() { }
};

// The home library.
class PageHomeHooks
{
public:
    virtual ~PageHomeHooks();
    virtual void loadHomeSections() { }
    // Records and loads the first-seen dates of the home cards.
    virtual QFuture<void> refreshCardDates();
    // Leaves the selected capture (showing the grid) when it lies in an archived folder.
    virtual void leaveArchivedFolderSelection() { }
    // Starts reloading the open cloud project's folder archive state.
    virtual void refreshFolderArchives() { }
    // Shows the revision history of a cloud project, whose chosen revision the page opens or
    // saves; false when the page has no such history (nothing shown).
    virtual bool showCloudHistory(const ViewerCloudProject &project)
    {
        Q_UNUSED(project);
        return false;
    }
};

// Team sharing.
class PageTeamHooks
{
public:
    virtual ~PageTeamHooks();
    // Starts the release of a team-shared tab's project (each runs at most once).
    virtual void releaseSharedProject(PageTab &tab) { Q_UNUSED(tab); }
};

// Installation reporting, only with a cloud service.
class PageInstallationHooks
{
public:
    virtual ~PageInstallationHooks();
    virtual void start() { }
    virtual void dispose() { }
};

// Review: the page's review controller, the review inbox and the local review store.
class PageReviewHooks
{
public:
    virtual ~PageReviewHooks();
    // Makes the review controller, tells it the foreground state and listens to it.
    virtual void start(bool foreground) { Q_UNUSED(foreground); }
    // Makes the review inbox when the team gateway serves notifications; true when made.
    virtual bool createInbox(bool foreground)
    {
        Q_UNUSED(foreground);
        return false;
    }
    // Starts the inbox's polling (after the first frame).
    virtual void startInbox() { }
    virtual bool hasInbox() const { return false; }
    virtual void setForeground(bool foreground) { Q_UNUSED(foreground); }
    // Opens the notification settings (only with an inbox).
    virtual void showNotificationSettings() { }
    // Opens the review inbox (only with an inbox).
    virtual void showInbox() { }
    // The top bar's badge: the news of shared projects, plus the inbox's count while the inbox
    // shows its indicators; 0 while it hides them.
    virtual int notificationBadge(int teamNews) const { return teamNews; }
    // Stops listening to and disposes the inbox, the review controller and the local review
    // store, in that order.
    virtual void dispose() { }
};

// The sibling-program link.
class PageSiblingHooks
{
public:
    using LaunchHandler = std::function<void(const WindowsTarnelBridgeLaunch &)>;

    virtual ~PageSiblingHooks();
    // Makes the request store and the bridge service with the page's callbacks.
    virtual void createBridge() { }
    // Hands every sibling launch the host delivers from now on to `handler`.
    virtual void subscribe(LaunchHandler handler) { Q_UNUSED(handler); }
    // Tells the host that requests can now be delivered.
    virtual void ready() { }
    // Cancels the background exit timer and the subscription to sibling launches.
    virtual void cancel() { }
};

// The window channels between the app and its host program.
class PageWindowChannelHooks
{
public:
    virtual ~PageWindowChannelHooks();
    virtual void registerPresentationShortcut() { }
    // Removes the shortcut handler and switches the host's presentation mode off when on.
    virtual void removePresentationShortcut() { }
    // Listens to files dropped on the window, and stops.
    virtual void subscribeDrops() { }
    virtual void cancelDrops() { }
    virtual void openDroppedPaths(const QStringList &paths) { Q_UNUSED(paths); }
};

} // namespace korvane
