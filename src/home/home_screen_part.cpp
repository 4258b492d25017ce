/*
 * Collects the page's current state into one set of welcome panel inputs and keeps the panel
 * supplied with it. A change of the home library schedules a rebuild through the layout actions;
 * update() then gathers the cloud, team and local sections afresh and hands them to the panel. The
 * callbacks in those inputs lead back to the home library, the page, the layout actions and the
 * seams. The first three are held by reference or pointer, so they must outlive any use of the
 * inputs.
 */
#include "home/home_screen_part.h"

#include "cloud/screens/viewer_cloud_texts.h"
#include "cloud/viewer_cloud_service.h"
#include "home/card_dates_controller.h"
#include "home/cloud_action_markers.h"
#include "home/home_sections_controller.h"
#include "home/page_home.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_status.h"
#include "shell/page/page_stores.h"

namespace korvane {

namespace {

// The full cloud service behind the page's gateway; none without a cloud or in tests.
ViewerCloudService *cloudServiceOf(const KorvaneViewerPage &page)
{
    return qobject_cast<ViewerCloudService *>(page.inputs().cloudService);
}

CloudLibrarySectionInputs cloudInputs(
    PageHome &home, const WorkspaceLayoutFacts &facts, WorkspaceLayoutActions &actions)
{
    KorvaneViewerPage &page = home.page();
    const HomeScreenSeams &seams = home.seams();
    const ViewerHomeSectionPreferences &preferences = home.sections().preferences();
    const CloudLibraryFields library = home.cloudLibrary();
    const CloudActionMarkers &markers = home.markers();
    CloudLibrarySectionInputs cloud;
    cloud.expanded = preferences.cloud;
    cloud.sort = preferences.cloudSort;
    cloud.account = page.account();
    // Projects the inbox card stands for are left out of the ordinary cards, so they do not appear
    // twice. With projects A, B and C and the grouped ids {B}, the section gets cards for A and C
    // plus one inbox card.
    const QSet<QString> grouped = seams.inbox->groupedProjectIds();
    for (const ViewerCloudProject &project : library.projects) {
        if (!grouped.contains(project.projectId)) {
            cloud.projects.append(project);
        }
    }
    if (!grouped.isEmpty()) {
        HomeInboxCardInputs inbox;
        inbox.captures = seams.inbox->captures();
        // While the page is busy or a project is being opened, onOpen stays empty: the card is
        // still listed with its captures but has nothing to call.
        if (!facts.busy && !markers.openingId()) {
            inbox.onOpen = [&actions] { actions.setCloudInboxOpen(true); };
        }
        cloud.inboxCard = std::move(inbox);
    }
    cloud.archivedProjects = library.archivedProjects;
    cloud.unavailableProjects = library.unavailableProjects;
    // Walks the library's own lists, not cloud.projects, so grouped projects get their pictures
    // looked up too. Archived projects are included even while the archive is collapsed;
    // unavailable ones are not looked up.
    for (const QList<ViewerCloudProject> *list : { &library.projects, &library.archivedProjects }) {
        for (const ViewerCloudProject &project : *list) {
            if (const auto preview = seams.pictures->preview(project)) {
                cloud.previews.insert(project.projectId, *preview);
            }
            if (const auto cover = seams.pictures->cover(project)) {
                cloud.covers.insert(project.projectId, *cover);
            }
            if (seams.pictures->isPreviewLoading(project.projectId)) {
                cloud.previewLoading.insert(project.projectId);
            }
        }
    }
    cloud.loading = library.loading;
    cloud.fromCache = library.fromCache;
    cloud.loaded = library.live;
    cloud.loadIssue = library.loadIssue;
    cloud.errorText = library.actionError;
    cloud.openingId = markers.openingId();
    cloud.actingId = markers.actingId();
    cloud.bulkRunning = markers.isBulkRunning();
    // Creating needs both a signed-in account and the full cloud service; a gateway of another
    // type fails the cast and leaves this false.
    cloud.canCreate = cloud.account && cloudServiceOf(page);
    cloud.archiveExpanded = home.isArchiveExpanded();

    CloudLibrarySectionActions &act = cloud.actions;
    PageHome *homePointer = &home;
    act.signIn = [&actions] { actions.showCloudProjects(); };
    // The state is captured as it was when these inputs were built, so the callback asks for the
    // opposite of what the panel showed. Shown expanded, it sets false, and a second call before
    // the next rebuild sets false again instead of flipping back.
    act.toggle = [homePointer, expanded = preferences.cloud] {
        homePointer->sections().setHomeSectionExpanded(ViewerHomeSection::cloud, !expanded);
    };
    act.sortChanged = [homePointer](ViewerProjectSort sort) {
        homePointer->sections().setHomeProjectSort(ViewerHomeSection::cloud, sort);
    };
    // The callbacks below copy this shared pointer, so the operations object stays alive as long
    // as a panel still holds the inputs, even if the seams are given another one.
    const std::shared_ptr<HomeCloudActions> operations = seams.actions;
    act.create = [operations] { operations->createCloudProject(); };
    act.refresh = [&page] { page.cloudSync().refreshCloudProjects(false); };
    act.open = [operations](const ViewerCloudProject &p) { operations->openCloudProject(p); };
    act.saveCopy = [operations](
                       const ViewerCloudProject &p) { operations->saveCloudProjectLocally(p); };
    act.history = [homePointer](const ViewerCloudProject &p) { homePointer->showCloudHistory(p); };
    act.chooseCover = [operations](
                          const ViewerCloudProject &p) { operations->chooseCloudProjectCover(p); };
    act.archive = [operations](const ViewerCloudProject &p) {
        operations->setCloudProjectArchived(p, true);
    };
    act.restore = [operations](const ViewerCloudProject &p) {
        operations->setCloudProjectArchived(p, false);
    };
    // Without a team service `share` stays an empty function, so whoever uses the inputs must test
    // it before calling.
    if (seams.teams->hasTeamService()) {
        act.share = [teams = seams.teams](const ViewerCloudProject &p) { teams->showTeams(p); };
    }
    act.archiveExpanded = [homePointer](
                              bool expanded) { homePointer->setCloudArchiveExpanded(expanded); };
    return cloud;
}

// Gives the team part when the signed-in account has a team service, or when an invitation is
// pending whatever the account. Signed out with an invitation still gives a panel, so the
// invitation can be answered; signed in without a team service and without an invitation gives
// none.
std::optional<HomeTeamPanelInputs> teamInputs(PageHome &home, const WorkspaceLayoutFacts &facts)
{
    KorvaneViewerPage &page = home.page();
    const std::shared_ptr<HomeTeams> &teams = home.seams().teams;
    const bool signedIn = page.account().has_value();
    const bool pending = page.pendingInvitationId().has_value();
    if (!(teams->hasTeamService() && signedIn) && !pending) {
        return std::nullopt;
    }
    HomeTeamPanelInputs inputs;
    inputs.pendingInvitation = pending;
    inputs.invitationNotice = teams->invitationNotice();
    inputs.handlingInvitation = teams->isHandlingInvitation();
    inputs.pageBusy = facts.busy;
    // Any gateway is enough here, unlike canCreate, which asks for the full cloud service.
    inputs.canChangeAccount = signedIn && page.inputs().cloudService;
    inputs.openInvitation = [&page] { page.cloudSync().openPendingTeamInvitation(); };
    inputs.changeAccount = [teams] { teams->openPendingInvitationWithOtherAccount(); };
    inputs.dismissInvitation = [&home] { home.dismissPendingInvitation(); };
    // Asked after the early return above, so the shared projects panel is not requested when there
    // is no team part to hold it.
    inputs.sharedProjects = teams->sharedProjectsPanel();
    return inputs;
}

LocalLibrarySectionInputs localInputs(PageHome &home)
{
    KorvaneViewerPage &page = home.page();
    const ViewerHomeSectionPreferences &preferences = home.sections().preferences();
    LocalLibrarySectionInputs local;
    local.expanded = preferences.local;
    local.sort = preferences.localSort;
    const std::optional<ViewerCloudAccount> &account = page.account();
    // Signed in, the account's id goes along to select which recent files are shown; signed out,
    // the empty optional says that there is no account to select by.
    local.files = recentFilesShown(
        page.stores().recentFiles(), account ? std::optional(account->id) : std::nullopt);
    local.toggle = [&home, expanded = preferences.local] {
        home.sections().setHomeSectionExpanded(ViewerHomeSection::local, !expanded);
    };
    local.sortChanged = [&home](ViewerProjectSort sort) {
        home.sections().setHomeProjectSort(ViewerHomeSection::local, sort);
    };
    local.chooseFile = [&page] { page.chooseFile(); };
    local.openPath = [&page](const QString &path) { page.openPath(path); };
    local.toggleFavorite = [&home](const QString &path) { home.toggleFavorite(path); };
    return local;
}

} // namespace

WelcomePanelInputs welcomePanelInputs(
    PageHome &home, const WorkspaceLayoutFacts &facts, WorkspaceLayoutActions &actions)
{
    KorvaneViewerPage &page = home.page();
    WelcomePanelInputs inputs;
    // True for any gateway, while the storage notice below also needs the cast to the full service
    // to succeed. A page can therefore have a cloud and no notice.
    inputs.hasCloud = page.inputs().cloudService != nullptr;
    if (ViewerCloudService *service = cloudServiceOf(page)) {
        inputs.storageNotice = viewerCloudSessionNotice(service->sessionStorageMode());
    }
    inputs.cloud = cloudInputs(home, facts, actions);
    inputs.teams = teamInputs(home, facts);
    inputs.local = localInputs(home);
    inputs.cardDates = home.cardDates().dates();
    return inputs;
}

HomeScreenPart::HomeScreenPart(PageHome &home, WorkspaceLayoutActions &actions)
    : m_home(home)
    , m_actions(actions)
{
    // A change does not touch the panel directly but asks the layout for a rebuild, which brings
    // the current facts that update() needs. The connection is kept because its context is the
    // home library, not this part.
    m_changes = QObject::connect(
        &home, &PageHome::changed, &home, [&actions] { actions.scheduleRebuild(); });
}

HomeScreenPart::~HomeScreenPart()
{
    // The home library can outlive this part, and the connected function holds a reference to the
    // layout actions. Without this call, a later change would still run it after the part is gone.
    QObject::disconnect(m_changes);
}

QWidget *HomeScreenPart::update(const WorkspaceLayoutFacts &facts)
{
    // The pointer clears itself when the panel is destroyed elsewhere, for example by its parent
    // widget, and the next update then makes a new one. Otherwise the same panel is kept and just
    // its inputs are replaced. The winter welcome is asked for at creation alone, so a different
    // answer later does not reach an existing panel.
    if (!m_panel) {
        const HomeScreenSeams &seams = m_home.seams();
        m_panel = new WelcomePanel(seams.winterWelcome ? seams.winterWelcome() : nullptr);
    }
    m_panel->setInputs(welcomePanelInputs(m_home, facts, m_actions));
    return m_panel;
}

} // namespace korvane
