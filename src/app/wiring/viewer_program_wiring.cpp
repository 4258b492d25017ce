/*
 * Builds the program's parts by running one ordered table of seams for three places: the start-up
 * environment, the page's services and the workspace of each window. A row's function writes into
 * the object the wiring points at, or leaves a piece in the wiring for a later row, so the order
 * of the rows matters. The wiring is a short-lived copy, so closures left behind capture values
 * from it, not a reference to it. The cloud service may not exist yet while rows run, so closures
 * keep the cloud handle and ask it for the service when they are called.
 */
#include "app/wiring/viewer_program_wiring.h"

#include "admin/screens/viewer_administration_window.h"
#include "app/wiring/viewer_review_cloud_facts.h"
#include "app/wiring/viewer_sibling_link_services.h"
#include "app/wiring/viewer_winter_stage_part.h"
#include "base/service_failures.h"
#include "bridge/cloud/viewer_tarnel_service_link_cloud.h"
#include "bridge/floor_plans/viewer_tarnel_floor_plan_sync.h"
#include "bridge/service/viewer_tarnel_action_groups.h"
#include "bridge/service/viewer_tarnel_connect_sync.h"
#include "bridge/service/viewer_tarnel_live_link.h"
#include "cloud/library/viewer_cloud_library_loader.h"
#include "cloud/screens/window/viewer_cloud_inbox_window.h"
#include "cloud/screens/window/viewer_cloud_screens_window.h"
#include "cloud/viewer_cloud_configuration.h"
#include "cloud/viewer_cloud_service.h"
#include "cloud/viewer_structure_gateway.h"
#include "editing/drafts/file_viewer_draft_store.h"
#include "floorplans/export_markers/viewer_export_plan_markers.h"
#include "floorplans/workspace/viewer_floor_plan_workspace_seams.h"
#include "floorplans/workspace/viewer_workspace_measured_anchors.h"
#include "home/cloud_action_markers.h"
#include "home/cloud_library_dialogs.h"
#include "home/cloud_photo_archive.h"
#include "home/cloud_photo_save.h"
#include "home/home_card_pictures.h"
#include "home/home_page_sync.h"
#include "home/home_window_inbox.h"
#include "home/page_cloud_inbox.h"
#include "home/page_cloud_pictures.h"
#include "home/page_folder_archive_projection.h"
#include "home/page_home.h"
#include "home/page_home_cloud_actions.h"
#include "home/viewer_cloud_bulk_save_window.h"
#include "home/viewer_home_screen.h"
#include "host/host_instance.h"
#include "library/grid_window/viewer_project_grid_part.h"
#include "library/viewer_library_stores.h"
#include "markers/icon_catalog/tarnel_icon_catalog_controller.h"
#include "markers/icon_catalog/tarnel_icon_catalog_scope.h"
#include "markers/icon_catalog_host/viewer_icon_catalog_host.h"
#include "markers/room_icons/viewer_room_icon_catalog.h"
#include "review/local/viewer_local_review_gateway.h"
#include "seasonal/host/viewer_winter_host.h"
#include "seasonal/host/viewer_winter_welcome.h"
#include "shell/dialogs/viewer_dialogs.h"
#include "shell/page/file_dialog_service.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_services.h"
#include "shell/settings/viewer_settings_store.h"
#include "shell/update/viewer_update_service.h"
#include "shell/viewer_startup.h"
#include "shell/window_channels/page_host_window_channels.h"
#include "sync/page/cloud_inbox_controller.h"
#include "sync/page/data_sync_feeder.h"
#include "sync/page/linked_structure_controller.h"
#include "sync/page/open_head_refresher.h"
#include "sync/page/page_cloud_sync.h"
#include "sync/page/page_sibling_launches.h"
#include "sync/page/page_team_release.h"
#include "sync/page/tab_draft_controller.h"
#include "sync/page/tab_publish_cloud.h"
#include "sync/page/team_projects_controller.h"
#include "sync/page/viewer_cloud_import_gateway.h"
#include "sync/page/viewer_cloud_library_of.h"
#include "sync/page/viewer_cloud_sync_parts.h"
#include "teams/window/viewer_team_dialog_window.h"
#include "teams/window/viewer_team_project_sources.h"
#include "teams/window/viewer_teams_window.h"
#include "transfer/moves/viewer_capture_moves_window.h"
#include "transfer/structure/viewer_structure_cloud_window.h"
#include "transfer/viewer_cloud_transfers.h"
#include "workspace/export/workspace_exports.h"
#include "workspace/imports/workspace_imports.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/placement/workspace_placement_actions.h"
#include "workspace/review_hooks/viewer_page_review_hooks.h"
#include "workspace/review_hooks/workspace_review_hooks.h"
#include "workspace/window/workspace_editing_window.h"

namespace korvane {

namespace {

using namespace Qt::Literals::StringLiterals;

// Start-up.

// The one cloud service of the process, with its revision transfers and its team service;
// every part that works with the cloud gets it through the wiring's handle.
void wireCloud(ViewerWiring &wiring)
{
    // The closure runs after the wiring that holds the handle is gone, so it takes its own copy.
    // Page and workspace closures hold further copies of the same handle, and the design rests on
    // these copies sharing the one service that is set here.
    wiring.startUp->initializeCloud =
        [cloud = wiring.cloud]() -> std::unique_ptr<ViewerCloudGateway> {
        std::unique_ptr<ViewerCloudService> service =
            ViewerCloudConfiguration::initializeIfConfigured();
        // The transfers and the team service are attached before the handle is set, so no part can
        // get the service from the handle without them.
        if (service) {
            useViewerCloudTransfers(*service);
            useViewerTeamService(*service);
        }
        // The handle gets a plain pointer, while ownership leaves with the return value. Without a
        // service the handle is set to null and start-up gets null too, so closures that read the
        // handle have to expect that.
        cloud.set(service.get());
        return service;
    };
}

void wireUpdater(ViewerWiring &wiring)
{
    // The options are read and the service is made when start-up calls the closure, not while the
    // table runs.
    wiring.startUp->updateService = [] {
        return std::make_unique<ViewerUpdateService>(ViewerUpdateServiceOptions::system());
    };
}

void wireIconCatalog(ViewerWiring &wiring)
{
    // Needs nothing from the wiring: the support folder is looked up at the moment start-up asks
    // for the catalog.
    wiring.startUp->iconCatalog = [] {
        return ViewerIconCatalogHostInputs::live(viewerApplicationSupportDir());
    };
}

// Has to stay the last start-up row. The host receives the environment with what the rows above
// put in it and gives back the one that will be used; a field set by a later row would not pass
// through the host.
void wireHostWindow(ViewerWiring &wiring)
{
    // Without a host the environment stays as the earlier rows left it. With one, it is moved out
    // and the result is assigned to the same object, so the pointer in the wiring remains valid
    // for whoever reads it next.
    if (wiring.host) {
        *wiring.startUp = wiring.host->hosted(std::move(*wiring.startUp));
    }
}

// The page.

void wireSettingsStore(ViewerWiring &wiring)
{
    // The paths are copied into the closure, because the page asks for its store after this wiring
    // has ended.
    wiring.page->settingsStore = [paths = wiring.paths] {
        return ViewerSettingsStore::forPaths(paths);
    };
}

void wireDraftStore(ViewerWiring &wiring)
{
    // The return type is spelled out so that the closure hands the file store over as its
    // interface, which is what the seam expects.
    wiring.page->draftStore = [paths = wiring.paths]() -> std::unique_ptr<ViewerDraftStore> {
        return FileViewerDraftStore::forCurrentChannel(paths);
    };
}

void wireLibraryStores(ViewerWiring &wiring)
{
    // One call serves four rows of the table: the recent files, the card dates, the home sections
    // and the project covers. The last three are listed there with filledAbove.
    useViewerLibraryStores(*wiring.page, wiring.paths);
}

void wireTeamNotifications(ViewerWiring &wiring)
{
    useViewerTeamNotifications(*wiring.page);
}

void wireFileDialog(ViewerWiring &wiring)
{
    // Made at once, unlike the settings and draft stores, which are closures; holders of this
    // pointer share the same dialog service.
    wiring.page->fileDialog = std::make_shared<SystemFileDialogService>();
}

// Leaves its results in the wiring, not in the page services. wireDialogs reads the settings
// extras, and the cloud and team dialogs read the two account functions. It must therefore run
// before those rows and before wireWorkspace, which copies the wiring for the workspace rows; run
// later, its entries would be absent from them without any error.
void wireAdministrationEntries(ViewerWiring &wiring)
{
    useViewerAdministrationEntries(wiring.settingsExtras);
    wiring.accountDetailsAdminEntry = makeViewerAccountDetailsAdminEntry;
    wiring.manageMemberAccount = viewerManageMemberAccountForAdministrator;
}

// The preview controls of the seasonal host around the settings dialog.
std::optional<ViewerWinterPreview> winterPreviewOf(const QWidget *place)
{
    // The closures below can outlive the host, so they keep a guarded pointer, which turns null
    // when the host is destroyed, and test it on each call.
    const QPointer<ViewerWinterHost> host = ViewerWinterHost::of(place);
    // No seasonal host around this place means no preview controls at all, which differs from
    // controls whose host has gone since.
    if (!host) {
        return std::nullopt;
    }
    // Once the host is gone, the preview reads as inactive, starting it gives a finished future
    // with false, and stopping it does nothing.
    return ViewerWinterPreview{ [host] { return host && host->isPreviewActive(); },
        [host] { return host ? host->startPreview() : QtFuture::makeReadyFuture(false); },
        [host] {
            if (host) {
                host->stopPreview();
            }
        } };
}

void wireDialogs(ViewerWiring &wiring)
{
    // Set before the next call because useViewerDialogs takes the extras as they stand: the
    // entries from wireAdministrationEntries and this preview together.
    wiring.settingsExtras.winterPreview = winterPreviewOf;
    useViewerDialogs(*wiring.page, wiring.settingsExtras);
}

// Fetches again the floor plans of a project whose download failed, through the floor-plan
// sync over the cloud.
DataSyncFloorPlanRetry floorPlanRetryOf(const ViewerWiring &wiring)
{
    // The service comes in as an argument instead of from the handle, so the caller has to check
    // that there is one; wireSiblingLink does so before it calls this.
    return [paths = wiring.paths](
               ViewerCloudService &service, const QString &ownerId, const QString &projectId) {
        return ViewerTarnelFloorPlanSync::forCloud(service, paths)
            ->retryFailedDownloads(ownerId, projectId);
    };
}

void wireDataSync(ViewerWiring &wiring)
{
    useViewerDataSyncFeeder(*wiring.page, wiring.cloud, floorPlanRetryOf(wiring));
}

// The catalog the app's icon catalog host publishes around the page.
void wireIconCatalogOf(ViewerWiring &wiring)
{
    wiring.page->iconCatalogOf = TarnelIconCatalogScope::maybeOf;
}

void wireWindowChannels(ViewerWiring &wiring)
{
    useHostWindowChannels(*wiring.page);
}

void wireTeamRelease(ViewerWiring &wiring)
{
    wiring.page->teams = PageTeamRelease::make;
}

void wireInstallationReporting(ViewerWiring &wiring)
{
    // Gets the handle, not the service, because this row runs before start-up has had the chance
    // to make one.
    useViewerInstallationReporting(*wiring.page, wiring.cloud);
}

// The administration entry under the account's e-mail in the account details.
CloudLibraryDialogs::AdminEntry accountAdminEntryOf(const ViewerWiring &wiring)
{
    // The entry is copied out of the wiring now, while the service is asked for at each call. An
    // entry that was not filled by then gives a null widget, so the administration row has to come
    // first.
    return [entry = wiring.accountDetailsAdminEntry, cloud = wiring.cloud]() -> QWidget * {
        return entry ? entry(cloud.service()) : nullptr;
    };
}

// The page's cloud library dialogs, made at their first use by the top bar, the home screen or
// a sibling launch, whichever comes first; made as the cloud dialog row makes them.
std::function<CloudLibraryDialogs &(KorvaneViewerPage &page)> cloudLibraryDialogsOf(
    const ViewerWiring &wiring)
{
    // The closure takes the page as an argument instead of holding one, so the same closure can be
    // copied into several rows and still reach the dialogs of whichever page calls it.
    return [cloud = wiring.cloud, entry = accountAdminEntryOf(wiring)](
               KorvaneViewerPage &page) -> CloudLibraryDialogs & {
        return CloudLibraryDialogs::of(page,
            viewerCloudDialogShower(cloud, { .saveAll = viewerCloudBulkSaves(cloud) }), entry);
    };
}

// Shows the page's cloud dialog; the future ends when it closed.
std::function<QFuture<void>(KorvaneViewerPage &page, bool resumeInvitation)> cloudDialogShownOf(
    const ViewerWiring &wiring)
{
    return
        [dialogs = cloudLibraryDialogsOf(wiring)](KorvaneViewerPage &page, bool resumeInvitation) {
            // The dialog is shown first and the future is asked for afterwards, so that it speaks
            // of the dialog just shown and not of a state before it.
            CloudLibraryDialogs &shown = dialogs(page);
            shown.showCloudProjects(resumeInvitation);
            return shown.whenCloudDialogClosed();
        };
}

// The request service's actions on a link: connect and sync over the cloud service and its
// package transfer, the live link over the cloud's structure gateway, the retarget and the
// read-only open over the cloud service, its team sharing and the package reader.
PageSiblingLaunches::ActionsFactory siblingLinkActionsOf(const ViewerWiring &wiring)
{
    // Each call of the factory builds a new set of handlers; what they have in common is the cloud
    // handle.
    return [cloud = wiring.cloud] {
        ViewerTarnelActionGroups::Handlers handlers;
        // The link cloud gets a function instead of a service pointer, so it finds the present
        // service at each use, including one made after these actions.
        handlers.connectOrSync = std::make_shared<ViewerTarnelConnectSyncActions>(
            std::make_shared<ViewerTarnelServiceLinkCloud>([cloud] { return cloud.service(); }));
        handlers.liveLink = std::make_shared<ViewerTarnelLiveLinkActions>(
            [cloud](const QString &action, const QString &companyId, const QString &ownerId,
                const QString &projectId, const QString &sourceProjectId,
                const ViewerStructureConnectionOptions &options)
                -> QFuture<std::optional<KorvaneStructureHealth>> {
                ViewerCloudService *service = cloud.service();
                // A caller waits on this future for a connection's state, so a missing or disposed
                // service is reported as a failure in the future. An empty optional would look
                // like an answer from the cloud.
                if (!service || service->isDisposed()) {
                    return QtFuture::makeExceptionalFuture<std::optional<KorvaneStructureHealth>>(
                        std::make_exception_ptr(
                            StateFailure(QStringLiteral("The cloud service is gone."))));
                }
                return ViewerStructureGateway(*service).connection(
                    action, companyId, ownerId, projectId, sourceProjectId, options);
            });
        // The read-only open and the retarget are built from the same set of link services; the
        // connect and live-link handlers above do not use it.
        const ViewerTarnelLinkServices services = viewerTarnelLinkServices(cloud);
        handlers.openReadOnly = std::make_shared<ViewerTarnelReadOnlyOpen>(services);
        handlers.retarget = std::make_shared<ViewerTarnelRetarget>(services);
        return std::make_shared<ViewerTarnelActionGroups>(std::move(handlers));
    };
}

// Sibling launches wait for the cloud dialog's sign-in, open own cloud projects through the
// revision downloads and fetch failed floor plans again through the floor-plan sync; the
// request service's actions on a link go through the cloud service.
void wireSiblingLink(ViewerWiring &wiring)
{
    // The retry, the dialogs and the way of showing them are worked out here, while the wiring is
    // at hand, and copied into the closure that later builds the seams for a page.
    useViewerSiblingLaunches(
        *wiring.page, wiring.paths,
        [cloud = wiring.cloud, retry = floorPlanRetryOf(wiring),
            dialogs = cloudLibraryDialogsOf(wiring),
            showDialog = cloudDialogShownOf(wiring)](KorvaneViewerPage &page) {
            // A launch can wait a long time, for instance for a sign-in, and the page may be
            // closed meanwhile. The seams hold this guard in place of the reference, and with the
            // page gone they answer false or a finished future.
            const QPointer<KorvaneViewerPage> guard(&page);
            SiblingLaunchSeams seams;
            seams.isCloudDialogOpen = [guard, dialogs] {
                // Even this question creates the page's dialogs if nothing has used them yet,
                // because it goes through the same first-use access as showing them.
                return guard && dialogs(*guard).isCloudDialogOpen();
            };
            seams.showCloudProjects = [guard, showDialog](bool resumeInvitation) {
                return guard ? showDialog(*guard, resumeInvitation) : QtFuture::makeReadyFuture();
            };
            seams.openCloudProject = [guard, cloud](const ViewerCloudProject &project) {
                return guard ? openViewerCloudProject(*guard, cloud.service(), project)
                             : QtFuture::makeReadyFuture();
            };
            seams.retryFailedFloorPlanDownloads = [cloud, retry](const QString &ownerId,
                                                      const QString &projectId) {
                // The service is looked up when the retry is asked for. If it is missing or
                // disposed, the caller gets a finished future and goes on, with no plan fetched.
                ViewerCloudService *service = cloud.service();
                return service && !service->isDisposed() ? retry(*service, ownerId, projectId)
                                                         : QtFuture::makeReadyFuture();
            };
            return seams;
        },
        siblingLinkActionsOf(wiring));
}

// Adds what `fill` gives to the seams a page's provider is made with (`chain`), after what the
// rows above gave.
template <typename Seams, typename Fill>
void addToPageSeams(std::function<void(Seams &, KorvaneViewerPage &)> &chain, Fill fill)
{
    // The old chain is moved into the new closure before the closure is assigned to the chain.
    // Adding A, then B, then C gives a closure that runs C after one that runs B after A, so the
    // calls come in the order A, B, C. A later fill sees what the earlier ones set and may wrap or
    // replace it.
    chain = [previous = std::move(chain), fill](Seams &seams, KorvaneViewerPage &page) {
        // The first fill that is added finds an empty function here, and calling an empty
        // std::function would throw.
        if (previous) {
            previous(seams, page);
        }
        fill(seams, page);
    };
}

// Adds what `fill` gives to the parts the page's cloud synchronisation is made with.
template <typename Fill>
void addCloudSyncPart(ViewerWiring &wiring, Fill fill)
{
    // Nothing is built at this point; the fills run when the cloud synchronisation of a page is
    // made, each with that page.
    addToPageSeams(wiring.cloudSyncParts, fill);
}

void wirePendingMoves(ViewerWiring &wiring)
{
    addCloudSyncPart(wiring, [](CloudSyncParts &parts, KorvaneViewerPage &page) {
        parts.pendingMoves = viewerPendingMovesOf(page);
    });
}

void wireCloudInboxController(ViewerWiring &wiring)
{
    // The controller is made inside the fill, so each run of the chain gives its page a controller
    // of its own instead of one shared between windows.
    addCloudSyncPart(wiring, [](CloudSyncParts &parts, KorvaneViewerPage &page) {
        parts.inbox = std::make_shared<CloudInboxController>(page);
    });
}

void wireHeadRefresh(ViewerWiring &wiring)
{
    addCloudSyncPart(
        wiring, [cloud = wiring.cloud](CloudSyncParts &parts, KorvaneViewerPage &page) {
            // The publishing cloud is made from the handle, as in wireTabDrafts; the refresher and
            // the draft controller each get their own.
            parts.headRefresh =
                std::make_shared<OpenHeadRefresher>(page, viewerTabPublishCloudOf(cloud));
        });
}

void wireHomeSyncState(ViewerWiring &wiring)
{
    addCloudSyncPart(wiring, [](CloudSyncParts &parts, KorvaneViewerPage &page) {
        parts.home = homeCloudSyncState(page);
    });
}

// The cards' previews follow the refresh cycle and the account.
void wireCardPictureSync(ViewerWiring &wiring)
{
    addCloudSyncPart(wiring, [](CloudSyncParts &parts, KorvaneViewerPage &page) {
        // A plain assignment, which replaces whatever is there. The covers row therefore has to
        // come after this one in the table.
        parts.pictures = homeCloudProjectPictures(page);
    });
}

void wireInstallationReportFeed(ViewerWiring &wiring)
{
    addCloudSyncPart(wiring, [](CloudSyncParts &parts, KorvaneViewerPage &page) {
        parts.reporter = std::make_shared<PageInstallationReportFeed>(page);
    });
}

void wireTabDrafts(ViewerWiring &wiring)
{
    addCloudSyncPart(
        wiring, [cloud = wiring.cloud](CloudSyncParts &parts, KorvaneViewerPage &page) {
            parts.drafts =
                std::make_shared<TabDraftController>(page, viewerTabPublishCloudOf(cloud));
        });
}

void wireTeamProjects(ViewerWiring &wiring)
{
    // The handle is captured by value, because the sources are made from it only when the page's
    // parts are filled.
    addCloudSyncPart(
        wiring, [cloud = wiring.cloud](CloudSyncParts &parts, KorvaneViewerPage &page) {
            parts.teams =
                std::make_shared<TeamProjectsController>(page, viewerTeamProjectSources(cloud));
        });
}

// The open project follows its linked structure; the sibling's floor plans come through the
// floor-plan sync over the cloud, its receipts in the program's folders.
void wireLinkedStructure(ViewerWiring &wiring)
{
    addCloudSyncPart(wiring,
        [cloud = wiring.cloud, paths = wiring.paths](
            CloudSyncParts &parts, KorvaneViewerPage &page) {
            // The controller gets a function that makes the floor-plan sync for the service passed
            // to it, so no sync is tied to a service before there is one.
            parts.linkedStructure = std::make_shared<LinkedStructureController>(page,
                viewerLinkedStructureCloudOf(cloud,
                    [paths](ViewerCloudService &service)
                        -> std::unique_ptr<ViewerTarnelFloorPlanImport> {
                        return ViewerTarnelFloorPlanSync::forCloud(service, paths);
                    }));
        });
}

void wireCloudSync(ViewerWiring &wiring)
{
    // Reads the chain of parts as it stands now, so this row has to follow all rows that add to
    // CloudSyncParts. A part added further down would go into the wiring's chain but not into what
    // was handed over here.
    useViewerCloudSync(*wiring.page, wiring.cloud, { .parts = wiring.cloudSyncParts });
}

// Adds what `fill` gives to the seams the page's home library is made with.
template <typename Fill>
void addHomeScreenSeam(ViewerWiring &wiring, Fill fill)
{
    addToPageSeams(wiring.homeScreen, fill);
}

// The cards' covers over their previews: kept in step by the refresh cycle, shown by the home
// screen. Each wraps what the rows before it gave.
void wireCloudCovers(ViewerWiring &wiring)
{
    // Must run after wireCardPictureSync. In the opposite order there would be no previews to
    // wrap, and the plain assignment there would then throw the covers away.
    addCloudSyncPart(wiring,
        [](CloudSyncParts &parts, KorvaneViewerPage &page) { useCloudCovers(parts, page); });
}

void wireCoverCards(ViewerWiring &wiring)
{
    // The same rule as for the synchronisation: this row stands below wireHomeCardPictures, which
    // assigns the pictures that are wrapped here. The overload is chosen by the type of the seams.
    addHomeScreenSeam(wiring,
        [](HomeScreenSeams &seams, KorvaneViewerPage &page) { useCloudCovers(seams, page); });
}

void wireHomeLibrary(ViewerWiring &wiring)
{
    addHomeScreenSeam(wiring, [](HomeScreenSeams &seams, KorvaneViewerPage &page) {
        seams.library = homePageCloudLibrary(page);
    });
}

// The cards' and the history's cloud actions: opening, verified copies, archiving and new
// projects; the revision history from a card's menu and the inbox.
void wireHomeCloudActions(ViewerWiring &wiring)
{
    addHomeScreenSeam(
        wiring, [cloud = wiring.cloud](HomeScreenSeams &seams, KorvaneViewerPage &page) {
            // Fills two seams of the home screen, the actions and the history's cloud; the table
            // lists the second with filledAbove.
            usePageHomeCloudActions(seams, page, cloud);
        });
}

// The team dialog of a window, with the administrators' management of a member's account.
ViewerTeamDialogWiring teamDialogWiring(const ViewerWiring &wiring)
{
    // Stays an empty function when no account management was wired, so the receiver can tell its
    // absence from a call that yields nothing.
    ViewerTeamManageAccountFor manage;
    if (wiring.manageMemberAccount) {
        manage = [make = wiring.manageMemberAccount, cloud = wiring.cloud](
                     KorvaneViewerPage &page) {
            // The service is read when the management is opened, and the page is passed as a plain
            // widget.
            return make(cloud.service(), static_cast<QWidget *>(&page));
        };
    }
    // Both dialog functions lead to the same per-page cloud dialogs that the sibling launches use,
    // so asking whether the dialog is open also covers one that was opened from elsewhere.
    return { .cloud = wiring.cloud,
        .manageAccount = std::move(manage),
        .isCloudDialogOpen =
            [dialogs = cloudLibraryDialogsOf(wiring)](
                KorvaneViewerPage &page) { return dialogs(page).isCloudDialogOpen(); },
        .showCloudProjects = cloudDialogShownOf(wiring) };
}

void wireHomeTeams(ViewerWiring &wiring)
{
    addHomeScreenSeam(wiring,
        [teams = teamDialogWiring(wiring)](HomeScreenSeams &seams, KorvaneViewerPage &page) {
            seams.teams = viewerHomeTeams(page, teams);
        });
}

void wireTeamInvitations(ViewerWiring &wiring)
{
    addCloudSyncPart(
        wiring, [teams = teamDialogWiring(wiring)](CloudSyncParts &parts, KorvaneViewerPage &page) {
            parts.invitations = viewerTeamInvitations(page, teams);
        });
}

void wireHomeCardPictures(ViewerWiring &wiring)
{
    addHomeScreenSeam(wiring, [](HomeScreenSeams &seams, KorvaneViewerPage &page) {
        seams.pictures = homeCardPictures(page);
    });
}

void wireHomeInbox(ViewerWiring &wiring)
{
    addHomeScreenSeam(wiring, [](HomeScreenSeams &seams, KorvaneViewerPage &page) {
        seams.inbox = homeWindowInbox(page);
    });
}

// The seasonal greeting at the top of the home screen's welcome panel.
void wireHomeWinterWelcome(ViewerWiring &wiring)
{
    addHomeScreenSeam(wiring, [](HomeScreenSeams &seams, KorvaneViewerPage &) {
        // The widget is created without a parent, so whoever calls this has to take it into a
        // layout or give it a parent, or it is never deleted.
        seams.winterWelcome = [] { return new ViewerWinterWelcome; };
    });
}

// The page's home library, with the home screen's seams the rows above it filled.
void wirePageHome(ViewerWiring &wiring)
{
    // Takes a copy of the home chain as it is now, so the rows that add to HomeScreenSeams have to
    // come before this one in the table; a later one would have no effect on the home screen.
    wiring.page->home = pageHomeFactory([fill = wiring.homeScreen](KorvaneViewerPage &page) {
        // Each page starts from fresh seams, so nothing that was filled for one window carries
        // over to another. With no rows in the chain, the defaults are used.
        HomeScreenSeams seams;
        if (fill) {
            fill(seams, page);
        }
        return seams;
    });
}

// The workspace of each window.

void wireMeasuredAnchors(ViewerWiring &wiring)
{
    // The workspace rows run anew for each window, so each gets its own anchors, owned by its
    // seams.
    wiring.workspace->measuredAnchors = std::make_unique<ViewerWorkspaceMeasuredAnchors>();
}

void wireFloorPlans(ViewerWiring &wiring)
{
    // Serves four rows of the table: the floor plans themselves, their targets, the marker dialog
    // and the destination picker.
    useViewerFloorPlans(*wiring.workspace);
}

void wireExports(ViewerWiring &wiring)
{
    // Also fills the annotated thumbnails, according to the table. The projector is passed as a
    // function, the room icons as the catalog's common instance.
    useWorkspaceExports(*wiring.workspace,
        { .markerProjector = viewerExportPlanMarkers,
            .installedRoomIcons = ViewerRoomIconCatalog::instance() });
}

void wireEditing(ViewerWiring &wiring)
{
    useWorkspaceEditing(*wiring.workspace);
}

void wirePlacement(ViewerWiring &wiring)
{
    useWorkspacePlacement(*wiring.workspace);
}

// The review binding reads the page's share, library and sign-in generation.
void wireReviewCloud(ViewerWiring &wiring)
{
    // A factory is left in the wiring for wireReview, which calls it once for each window and
    // passes the result on.
    wiring.reviewCloud = [] { return std::make_unique<ViewerReviewCloudFacts>(); };
}

void wireReview(ViewerWiring &wiring)
{
    // The gateway is wrapped explicitly as the interface type, so that the closure's return type
    // matches the opener. The packages arrive by value and are moved on, not copied.
    const LocalReviewGatewayOpener openLocal = [](const QString &folder,
                                                   ReviewPackageProvider packages) {
        return std::unique_ptr<ReviewGateway>(
            ViewerLocalReviewGateway::create(folder, std::move(packages)));
    };
    // Needs the factory from wireReviewCloud, the row just above. Without it the review is still
    // wired, with a null pointer in place of the cloud facts.
    useWorkspaceReview(*wiring.workspace, wiring.paths, {}, openLocal,
        wiring.reviewCloud ? wiring.reviewCloud() : nullptr);
}

// A notification's photo opens from a fresh load of the owner's library, through the revision
// downloads.
void wireReviewHooks(ViewerWiring &wiring)
{
    wiring.page->review = [cloud = wiring.cloud](
                              KorvaneViewerPage &page) -> std::unique_ptr<PageReviewHooks> {
        // The page owns the means to make these hooks, but a notification's photo can be requested
        // after the page is gone; the guard turns that request into a finished future.
        const QPointer<KorvaneViewerPage> guard(&page);
        PageReviewCloud reviewCloud;
        reviewCloud.loadLibrary = [cloud]() -> QFuture<ViewerCloudLibrary> {
            ViewerCloudService *service = cloud.service();
            // With no usable service, the answer is an empty library marked as coming from the
            // cache, so the caller does not take it for a fresh listing in which the photo no
            // longer exists.
            if (!service || service->isDisposed()) {
                return QtFuture::makeReadyFuture(ViewerCloudLibrary{ .fromCache = true });
            }
            return service->library().loadLibrary();
        };
        reviewCloud.openCloudProject = [guard, cloud](const ViewerCloudProject &project) {
            return guard ? openViewerCloudProject(*guard, cloud.service(), project)
                         : QtFuture::makeReadyFuture();
        };
        return std::make_unique<ViewerPageReviewHooks>(page, std::move(reviewCloud));
    };
}

void wireCloudLibrary(ViewerWiring &wiring)
{
    // Stored in the wiring for the rows below: the structure, the project grid and the cloud inbox
    // read it, so this row has to come before them.
    wiring.cloudLibrary = viewerCloudLibraryOf;
}

void wireStructure(ViewerWiring &wiring)
{
    // Takes the library function by its present value; an unfilled one would be passed on as
    // empty.
    useViewerStructureCloud(*wiring.workspace, wiring.cloud, wiring.cloudLibrary);
}

// The photo moves read the page's listing and its home screen's opening marker.
ViewerCaptureMovesSeams captureMovesSeams(const ViewerWiring &wiring)
{
    // Shared by the project grid and the cloud inbox, so both judge the listing and a running
    // opening in the same way. A page without a home counts as not opening anything; otherwise the
    // marker's optional id decides.
    return { .library = wiring.cloudLibrary, .isOpeningCloudProject = [](KorvaneViewerPage &page) {
                const PageHome *home = PageHome::of(page);
                return home && home->markers().openingId().has_value();
            } };
}

void wireProjectGrid(ViewerWiring &wiring)
{
    // Adds a layout part, like several other workspace rows; the table lists layoutParts once for
    // each of them because they add to the seam together.
    useViewerProjectGridMoves(
        *wiring.workspace, viewerCaptureMoves(wiring.cloud, captureMovesSeams(wiring)));
}

void wireCloudImports(ViewerWiring &wiring)
{
    // Only prepares the gateways. wireImports, the next row, gives them to the workspace.
    wiring.cloudImports = viewerCloudImportGateways(wiring.cloud);
}

void wireImports(ViewerWiring &wiring)
{
    useWorkspaceImports(*wiring.workspace, { .gatewayFor = wiring.cloudImports });
}

void wireCloudDialog(ViewerWiring &wiring)
{
    // Passes the same shower and the same administration entry as cloudLibraryDialogsOf. The
    // page's dialogs are made by whichever comes first, so a change in one place and not in the
    // other would make the dialog depend on what the user opened first.
    useCloudLibraryDialogs(*wiring.workspace,
        viewerCloudDialogShower(wiring.cloud, { .saveAll = viewerCloudBulkSaves(wiring.cloud) }),
        accountAdminEntryOf(wiring));
}

// The open cloud project's folder archive, kept by the page's home library.
void wireFolderArchives(ViewerWiring &wiring)
{
    usePageFolderArchives(*wiring.workspace);
}

void wireHomeScreen(ViewerWiring &wiring)
{
    // Fills the home sections and also adds the welcome panel to the layout parts; the second has
    // its own row with filledAbove.
    useViewerHomeScreen(*wiring.workspace);
}

// The project tree's "Prenesi v lokalno" of a cloud photo.
void wireCloudPhotoSave(ViewerWiring &wiring)
{
    wiring.workspace->saveCloudPhotoLocally = saveViewerCloudPhotoLocally;
}

// The tree's archive and restore of a cloud photo, and the project grid's archive of a
// selection.
void wireCloudPhotoArchive(ViewerWiring &wiring)
{
    // Two seams in one row: the single photo in the tree and the selection in the grid. The second
    // is listed in the table with filledAbove.
    wiring.workspace->setCloudPhotoArchived = setViewerCloudPhotoArchived;
    wiring.workspace->archiveGridCaptures = archiveViewerGridCaptures;
}

// The cloud inbox's page side: its sources judged by the page's listing, its sort and refresh
// the page's own.
void wireCloudInboxPage(ViewerWiring &wiring)
{
    // Kept in the wiring until wireCloudInbox, which has to come later in the table, puts it into
    // the inbox's options.
    wiring.cloudInboxPage = pageCloudInbox();
}

void wireCloudInbox(ViewerWiring &wiring)
{
    // The moves are built from the same seams as those of the project grid, so the listing and the
    // opening marker are read alike in both.
    useViewerCloudInbox(*wiring.workspace,
        { .service = wiring.cloud,
            .moves = viewerCloudInboxMoves(wiring.cloud, captureMovesSeams(wiring)),
            .page = wiring.cloudInboxPage,
            .drivenByPage = true });
}

void wireTeamDialog(ViewerWiring &wiring)
{
    // Runs on the copy of the wiring that wireWorkspace took, so the account management is present
    // only because the administration row stands above the workspace row among the page's rows.
    useViewerTeamDialog(*wiring.workspace, teamDialogWiring(wiring));
}

void wireWinterStage(ViewerWiring &wiring)
{
    useViewerWinterStage(*wiring.workspace);
}

// Declared ahead because the table below names it, while its body runs the workspace rows of that
// same table and so has to follow it.
void wireWorkspace(ViewerWiring &wiring);

// Short names for the first column of the table. Inside the members of ViewerProgramWiring the
// method startUp hides the constant of that name, which is why the enumeration is written in full
// there.
constexpr auto startUp = ViewerSeamPlace::startUp;
constexpr auto page = ViewerSeamPlace::page;
constexpr auto workspace = ViewerSeamPlace::workspace;

} // namespace

// Stands in rows whose seam an earlier row has already filled. It does nothing, yet it is a real
// function, so the row still names what fills the seam. For example, wireDialogs on the showAbout
// row also fills showSettings and winterPreview; moving that row means moving the two below it as
// well.
void filledAbove(ViewerWiring &) { }

// The table is built at the first call and shared from then on. A row holds its place, the seam,
// the name of what fills it and the function that does so. Within one place the rows run from top
// to bottom: pieces kept in the wiring come before their readers, wrappers come after what they
// wrap, and the rows for cloudSync and home come after those that add to their chains. Rows of
// different places do not run together, so their relative order has no effect.
const QList<ViewerSeam> &viewerProgramSeams()
{
    // clang-format off
    static const QList<ViewerSeam> seams = {
        { startUp, u"ViewerStartupEnvironment::initializeCloud"_s, u"ViewerCloudService"_s, wireCloud },
        { startUp, u"ViewerCloudService::teamGateway"_s, u"SupabaseViewerTeamService"_s, filledAbove },
        { startUp, u"ViewerStartupEnvironment::updateService"_s, u"ViewerUpdateService"_s, wireUpdater },
        { startUp, u"ViewerStartupEnvironment::iconCatalog"_s, u"ViewerIconCatalogHost"_s, wireIconCatalog },
        { startUp, u"ViewerStartupEnvironment::hostWindow"_s, u"HostWindow"_s, wireHostWindow },

        { page, u"PageServices::settingsStore"_s, u"ViewerSettingsStore"_s, wireSettingsStore },
        { page, u"PageServices::draftStore"_s, u"FileViewerDraftStore"_s, wireDraftStore },
        { page, u"PageServices::recentFilesStore"_s, u"ViewerRecentFilesStore"_s, wireLibraryStores },
        { page, u"PageServices::cardDatesStore"_s, u"ViewerCardDatesStore"_s, filledAbove },
        { page, u"PageServices::homeSectionStore"_s, u"ViewerHomeSectionStore"_s, filledAbove },
        { page, u"PageServices::projectCoverStore"_s, u"ViewerProjectCoverStore"_s, filledAbove },
        { page, u"PageServices::teamNotificationStore"_s, u"ViewerTeamNotificationStore"_s, wireTeamNotifications },
        { page, u"PageServices::fileDialog"_s, u"SystemFileDialogService"_s, wireFileDialog },
        { page, u"ViewerSettingsDialogExtras::adminConsoleEntry"_s, u"ViewerAdminConsoleEntry"_s, wireAdministrationEntries },
        { page, u"ViewerSettingsDialogExtras::appInvitationEntry"_s, u"ViewerAppInvitationEntry"_s, filledAbove },
        { page, u"ViewerWiring::accountDetailsAdminEntry"_s, u"ViewerAdminConsoleEntry"_s, filledAbove },
        { page, u"ViewerWiring::manageMemberAccount"_s, u"ViewerAdminConsole"_s, filledAbove },
        { page, u"PageServices::showAbout"_s, u"ViewerAboutDialog"_s, wireDialogs },
        { page, u"PageServices::showSettings"_s, u"ViewerSettingsDialog"_s, filledAbove },
        { page, u"ViewerSettingsDialogExtras::winterPreview"_s, u"ViewerWinterHost"_s, filledAbove },
        { page, u"PageServices::showDataSync"_s, u"DataSyncFeeder"_s, wireDataSync },
        { page, u"PageServices::iconCatalogOf"_s, u"TarnelIconCatalogScope"_s, wireIconCatalogOf },
        { page, u"PageServices::workspace"_s, u"KorvaneWorkspaceController"_s, wireWorkspace },
        { page, u"CloudSyncParts::pendingMoves"_s, u"WindowPendingMoves"_s, wirePendingMoves },
        { page, u"CloudSyncParts::inbox"_s, u"CloudInboxController"_s, wireCloudInboxController },
        { page, u"CloudSyncParts::headRefresh"_s, u"OpenHeadRefresher"_s, wireHeadRefresh },
        { page, u"CloudSyncParts::drafts"_s, u"TabDraftController"_s, wireTabDrafts },
        { page, u"CloudSyncParts::linkedStructure"_s, u"LinkedStructureController"_s, wireLinkedStructure },
        { page, u"CloudSyncParts::teams"_s, u"TeamProjectsController"_s, wireTeamProjects },
        { page, u"CloudSyncParts::invitations"_s, u"TeamInvitationController"_s, wireTeamInvitations },
        { page, u"CloudSyncParts::home"_s, u"PageHomeSyncState"_s, wireHomeSyncState },
        { page, u"CloudSyncParts::pictures"_s, u"PageProjectPictures"_s, wireCardPictureSync },
        { page, u"CloudSyncParts::pictures"_s, u"CoverProjectPictures"_s, wireCloudCovers },
        { page, u"CloudSyncParts::reporter"_s, u"PageInstallationReportFeed"_s, wireInstallationReportFeed },
        { page, u"PageServices::cloudSync"_s, u"PageCloudSync"_s, wireCloudSync },
        { page, u"HomeScreenSeams::library"_s, u"PageCloudLibrary"_s, wireHomeLibrary },
        { page, u"HomeScreenSeams::actions"_s, u"PageHomeCloudActions"_s, wireHomeCloudActions },
        { page, u"HomeScreenSeams::historyCloud"_s, u"PageHomeCloudActions"_s, filledAbove },
        { page, u"HomeScreenSeams::pictures"_s, u"PageCardPictures"_s, wireHomeCardPictures },
        { page, u"HomeScreenSeams::pictures"_s, u"CoverCardPictures"_s, wireCoverCards },
        { page, u"HomeScreenSeams::inbox"_s, u"WindowInbox"_s, wireHomeInbox },
        { page, u"HomeScreenSeams::teams"_s, u"WindowHomeTeams"_s, wireHomeTeams },
        { page, u"HomeScreenSeams::winterWelcome"_s, u"ViewerWinterWelcome"_s, wireHomeWinterWelcome },
        { page, u"PageServices::home"_s, u"PageHome"_s, wirePageHome },
        { page, u"PageServices::teams"_s, u"PageTeamRelease"_s, wireTeamRelease },
        { page, u"PageServices::installation"_s, u"PageInstallationReporting"_s, wireInstallationReporting },
        { page, u"PageServices::review"_s, u"ViewerPageReviewHooks"_s, wireReviewHooks },
        { page, u"PageServices::sibling"_s, u"PageSiblingLaunches"_s, wireSiblingLink },
        { page, u"PageServices::windowChannels"_s, u"PageHostWindowChannels"_s, wireWindowChannels },

        { workspace, u"KorvaneWorkspaceSeams::archive"_s, u"PageFolderArchiveProjection"_s, wireFolderArchives },
        { workspace, u"KorvaneWorkspaceSeams::homeSections"_s, u"PageHomeSections"_s, wireHomeScreen },
        { workspace, u"KorvaneWorkspaceSeams::layoutParts"_s, u"WelcomePanel"_s, filledAbove },
        { workspace, u"KorvaneWorkspaceSeams::measuredAnchors"_s, u"ViewerWorkspaceMeasuredAnchors"_s, wireMeasuredAnchors },
        { workspace, u"KorvaneWorkspaceSeams::floorPlans"_s, u"ViewerWorkspaceFloorPlans"_s, wireFloorPlans },
        { workspace, u"KorvaneWorkspaceSeams::floorPlanTargets"_s, u"ViewerFloorPlanTargetSeam"_s, filledAbove },
        { workspace, u"KorvaneWorkspaceSeams::floorPlanMarkerDialog"_s, u"ViewerMarkerDialogSeam"_s, filledAbove },
        { workspace, u"KorvaneWorkspaceSeams::floorPlanDestinationPicker"_s, u"ViewerDestinationPickerSeam"_s, filledAbove },
        { workspace, u"KorvaneWorkspaceSeams::layoutParts"_s, u"WorkspaceExportMenu"_s, wireExports },
        { workspace, u"KorvaneWorkspaceSeams::annotatedThumbnails"_s, u"renderExportComposite"_s, filledAbove },
        { workspace, u"KorvaneWorkspaceSeams::layoutParts"_s, u"WorkspaceEditorSurfaces"_s, wireEditing },
        { workspace, u"KorvaneWorkspaceSeams::photoActions"_s, u"WorkspacePlacementActions"_s, wirePlacement },
        { workspace, u"ReviewCloudFacts"_s, u"ViewerReviewCloudFacts"_s, wireReviewCloud },
        { workspace, u"KorvaneWorkspaceSeams::reviewController"_s, u"HookedReviewController"_s, wireReview },
        { workspace, u"KorvaneWorkspaceSeams::review"_s, u"HookedActivation"_s, filledAbove },
        { workspace, u"KorvaneWorkspaceSeams::exportReview"_s, u"HookedExportReview"_s, filledAbove },
        { workspace, u"ViewerCloudLibraryView"_s, u"PageCloudLibraryView"_s, wireCloudLibrary },
        { workspace, u"KorvaneWorkspaceSeams::structureEdits"_s, u"SlotStructureEdits"_s, wireStructure },
        { workspace, u"KorvaneWorkspaceSeams::layoutParts"_s, u"ViewerProjectGrid"_s, wireProjectGrid },
        { workspace, u"CloudImportGateway"_s, u"PageCloudImportGateway"_s, wireCloudImports },
        { workspace, u"KorvaneWorkspaceSeams::photoActions"_s, u"ImportingPhotoActions"_s, wireImports },
        { workspace, u"KorvaneWorkspaceSeams::showCloudProjects"_s, u"CloudLibraryDialogs"_s, wireCloudDialog },
        { workspace, u"KorvaneWorkspaceSeams::showAccountDetails"_s, u"CloudLibraryDialogs"_s, filledAbove },
        { workspace, u"KorvaneWorkspaceSeams::showSharedProjects"_s, u"CloudLibraryDialogs"_s, filledAbove },
        { workspace, u"KorvaneWorkspaceSeams::showTeams"_s, u"ViewerTeamDialog"_s, wireTeamDialog },
        { workspace, u"KorvaneWorkspaceSeams::saveCloudPhotoLocally"_s, u"saveViewerCloudPhotoLocally"_s, wireCloudPhotoSave },
        { workspace, u"KorvaneWorkspaceSeams::setCloudPhotoArchived"_s, u"setViewerCloudPhotoArchived"_s, wireCloudPhotoArchive },
        { workspace, u"KorvaneWorkspaceSeams::archiveGridCaptures"_s, u"archiveViewerGridCaptures"_s, filledAbove },
        { workspace, u"ViewerCloudInboxOptions::page"_s, u"PageCloudInbox"_s, wireCloudInboxPage },
        { workspace, u"KorvaneWorkspaceSeams::layoutParts"_s, u"ViewerCloudInboxView"_s, wireCloudInbox },
        { workspace, u"KorvaneWorkspaceSeams::layoutParts"_s, u"ViewerWinterStage"_s, wireWinterStage },
    };
    // clang-format on
    return seams;
}

// Gives the seams in table order, and an empty list when each row is wired. A seam with several
// rows, such as layoutParts, appears once for each row that is not.
QStringList viewerSeamsNotWired()
{
    QStringList names;
    for (const ViewerSeam &seam : viewerProgramSeams()) {
        if (!seam.isWired()) {
            names.append(seam.seam);
        }
    }
    return names;
}

namespace {

// One pass over the whole table that picks the rows of a single place. The caller must have set
// the wiring's pointer for that place, since the rows write through it without testing it.
void wireRows(ViewerSeamPlace place, ViewerWiring &wiring)
{
    for (const ViewerSeam &seam : viewerProgramSeams()) {
        // A row without a function is passed over, so a seam that is not wired keeps its default
        // and does not stop the rows after it.
        if (seam.place == place && seam.wire) {
            seam.wire(wiring);
        }
    }
}

// Works on its own copy, so pieces that the workspace rows store, such as the review factory or
// the library function, do not leak into the next window. The returned wiring still points at the
// caller's seams and may be used for them only while they live.
ViewerWiring wiredWorkspace(ViewerWiring wiring, KorvaneWorkspaceSeams &seams)
{
    // The copy may come from the page's wiring, whose page pointer leads to a local object of
    // pageServices that is gone by now. Both pointers are cleared, so a workspace row must not
    // write to start-up or page seams.
    wiring.startUp = nullptr;
    wiring.page = nullptr;
    wiring.workspace = &seams;
    wireRows(ViewerSeamPlace::workspace, wiring);
    return wiring;
}

// Each window's workspace reads the workspace's rows when its page is made.
void wireWorkspace(ViewerWiring &wiring)
{
    // Captures the whole wiring by value at this row. What earlier page rows left in it, such as
    // the administration entries, reaches each workspace; what later page rows add, such as the
    // cloud synchronisation's parts, does not.
    wiring.page->workspace = KorvaneWorkspaceController::factory(
        [wiring](KorvaneWorkspaceSeams &seams) { wiredWorkspace(wiring, seams); });
}

} // namespace

// The host is kept as a plain pointer and not owned, so it has to outlive the wiring; main
// declares it first. The fields not named here start empty, among them the three pointers to the
// places, which are set only for the run of their rows.
ViewerProgramWiring::ViewerProgramWiring(AppPaths paths, HostInstance *host)
    : m_wiring{ .paths = std::move(paths), .host = host }
{
}

ViewerStartupEnvironment ViewerProgramWiring::startUp(ViewerStartupEnvironment environment) const
{
    // Starts from a copy, so the base wiring stays as it was made and this call and pageServices
    // may come in either order, as they do when both are arguments of one call.
    ViewerWiring wiring = m_wiring;
    // Points at the parameter, which is this method's own object. The rows fill it in place, and
    // it is then returned; the pointer ends with the local wiring.
    wiring.startUp = &environment;
    wireRows(ViewerSeamPlace::startUp, wiring);
    return environment;
}

PageServices ViewerProgramWiring::pageServices() const
{
    PageServices services;
    ViewerWiring wiring = m_wiring;
    wiring.page = &services;
    wireRows(ViewerSeamPlace::page, wiring);
    m_pageWiring = wiring;
    // The services are a local object that is handed back by value, so no pointer to them may stay
    // in a member.
    m_pageWiring.page = nullptr;
    return services;
}

ViewerWiring ViewerProgramWiring::fillWorkspace(KorvaneWorkspaceSeams &seams) const
{
    return wiredWorkspace(m_wiring, seams);
}

} // namespace korvane
