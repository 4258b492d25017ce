#pragma once

#include "shell/page/page_lifecycle.h"
#include "shell/page/page_services.h"
#include "shell/page/page_tabs.h"
#include "shell/viewer_lifecycle_observer.h"
#include "shell/viewer_page_inputs.h"

#include <QFuture>
#include <QMetaObject>
#include <QWidget>

#include <memory>
#include <optional>

namespace korvane {

class DisplayPackageCache;
class PageEmptyView;
class PageOpenTabs;
class PageLiveness;
class PageStatus;
class PageStores;
class ViewerMessageBar;

// The app's only page: the home screen with the libraries, and the open projects in tabs with
// their workspace. Its state is divided among small controllers that it owns and that the rest
// of the app works through: the status (PageStatus), whether it is alive and what waits for its
// next frame (PageLiveness), the tabs and the shown tab's view (PageTabs), the settings and
// stores (PageStores), and its place in the app's lifecycle (PageLifecycle). The controllers
// the program gives it (workspace, cloud synchronisation, home library, teams, installation
// reporting, review, sibling link, window channels) come from PageServices and are reached
// through their hook interfaces.
//
// The page starts in its constructor and tears down in `dispose` (also run by its destructor);
// both follow a fixed order, so that stores exist before anything uses them and every tab's
// draft is written before the draft store closes.
class KorvaneViewerPage : public QWidget, public ViewerLifecycleObserver
{
public:
    using PathOpener = std::function<QFuture<void>(const QString &path)>;

    KorvaneViewerPage(ViewerPageInputs inputs, PageServices services, QWidget *parent = nullptr);
    ~KorvaneViewerPage() override;

    // The factory the app root makes its page with.
    static ViewerPageFactory factory(PageServices services = {});

    // A team invitation id counts only as a lower-case version 1 to 5 UUID.
    static bool isPendingInvitationId(const QString &id);

    const ViewerPageInputs &inputs() const { return m_inputs; }
    PageStatus &status() const { return *m_status; }
    PageLiveness &liveness() const { return *m_liveness; }
    PageTabs &tabs() { return m_tabs; }
    // The tab operations and the opening of files into tabs.
    PageOpenTabs &openTabs() const { return *m_openTabs; }
    PageStores &stores() const { return *m_stores; }
    PageLifecycle &lifecycle() { return m_lifecycle; }
    ViewerMessageBar *messageBar() const { return m_messageBar; }
    PageEmptyView *emptyView() const { return m_emptyView; }
    // The workspace's screen, when the workspace makes one; it then stands for the tab preview
    // and the empty card.
    QWidget *workspaceView() const { return m_workspaceView; }

    PageWorkspaceHooks &workspace() const { return *m_workspace; }
    PageCloudSyncHooks &cloudSync() const { return *m_cloudSync; }
    PageHomeHooks &home() const { return *m_home; }
    PageTeamHooks &teams() const { return *m_teams; }
    // The file dialogs the program gave the page; none in a page without them.
    FileDialogService *fileDialog() const { return m_services.fileDialog.get(); }
    PageInstallationHooks &installation() const { return *m_installation; }
    PageReviewHooks &review() const { return *m_review; }
    PageSiblingHooks &sibling() const { return *m_sibling; }
    PageWindowChannelHooks &windowChannels() const { return *m_windowChannels; }

    // The signed-in account; the cloud synchronisation follows sign-in changes.
    const std::optional<ViewerCloudAccount> &account() const { return m_account; }
    void setAccount(const std::optional<ViewerCloudAccount> &account) { m_account = account; }
    const std::optional<QString> &pendingInvitationId() const { return m_pendingInvitationId; }
    // The user dismissed the notice of the pending invitation.
    void clearPendingInvitation() { m_pendingInvitationId.reset(); }

    // The settings in force, read from the settings file; the status is not touched.
    void loadViewerSettings();
    // Puts `settings` in force for this run, then saves them; a failed save is shown as a
    // failure of the status. The future ends when the save's outcome has been handled.
    QFuture<void> applyViewerSettings(const ViewerSettings &settings);
    // Loads the recent files for the home screen, then refreshes the card dates.
    void loadRecentFiles();
    // The open package as the active tab shows it; the same object while nothing changed.
    PagePackage displayPackage(const PagePackage &package);
    // Shows a new failure of the status once as a message bar, after the next frame.
    void announceStatusError();
    // Asks for a package or photo to open and opens it.
    void chooseFile();
    // Opens a local path in a tab (or shows the tab that has it); failures go to the status.
    QFuture<void> openPath(const QString &path);
    // Tabs and opening install the function that opens paths.
    void setPathOpener(PathOpener opener) { m_pathOpener = std::move(opener); }
    void showAboutDiagnostics();
    void showViewerSettings();
    // Keeps the shown view in its tab and writes every tab's draft, then opens the data and
    // sync dialog.
    void showDataSync();

    // The tab's draft scope; none for every tab while the page runs without a draft store.
    std::optional<ViewerDraftScope> draftScope(const PageTab &tab) const;

    // Tears the page down; only the first call does anything.
    void dispose();

    void appLifecycleChanged(ViewerAppLifecycleState state) override;
    void windowFocusChanged(ViewerViewId viewId, bool focused) override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildScreen();
    void showWorkspaceView();
    void initState();
    void createDraftStore();
    void createHomeStores();
    void listenToCloudAccount();
    void didChangeDependencies();
    void persistEveryDraft();
    void releaseTabs();
    void foregroundChanged();
    void requestFrame();
    void scheduleFrameActions();

    ViewerPageInputs m_inputs;
    PageServices m_services;
    PageStatus *m_status = nullptr;
    PageLiveness *m_liveness = nullptr;
    PageTabs m_tabs;
    std::unique_ptr<PageStores> m_stores;
    PageLifecycle m_lifecycle;
    std::unique_ptr<DisplayPackageCache> m_displayPackages;
    std::unique_ptr<PageWorkspaceHooks> m_workspace;
    std::unique_ptr<PageCloudSyncHooks> m_cloudSync;
    std::unique_ptr<PageHomeHooks> m_home;
    std::unique_ptr<PageTeamHooks> m_teams;
    std::unique_ptr<PageInstallationHooks> m_installation;
    std::unique_ptr<PageReviewHooks> m_review;
    std::unique_ptr<PageSiblingHooks> m_sibling;
    std::unique_ptr<PageWindowChannelHooks> m_windowChannels;
    std::optional<ViewerCloudAccount> m_account;
    std::optional<QString> m_pendingInvitationId;
    QMetaObject::Connection m_accountConnection;
    QMetaObject::Connection m_signInConnection;
    PathOpener m_pathOpener;
    ViewerMessageBar *m_messageBar = nullptr;
    PageEmptyView *m_emptyView = nullptr;
    QWidget *m_workspaceView = nullptr;
    PageOpenTabs *m_openTabs = nullptr; // a child of the page
    bool m_frameActionsQueued = false;
};

} // namespace korvane
