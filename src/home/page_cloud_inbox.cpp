/*
 * Answers the cloud inbox's questions from the inbox sources and the page's home library, and
 * passes its commands back to the page. Each call looks the home library up anew and keeps no
 * pointer to it, so the answers follow the page's present state. On a page without a PageHome the
 * listing is empty, commands that need it do nothing, and the sort falls back to the base class.
 */
#include "home/page_cloud_inbox.h"

#include "cloud/screens/viewer_cloud_inbox_sources.h"
#include "home/cloud_action_markers.h"
#include "home/home_sections_controller.h"
#include "home/page_home.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_hooks.h"

namespace korvane {

namespace {

std::optional<QString> accountIdOf(const KorvaneViewerPage &page)
{
    const std::optional<ViewerCloudAccount> &account = page.account();
    return account ? std::optional(account->id) : std::nullopt;
}

} // namespace

PageCloudInbox::PageCloudInbox(KorvaneViewerPage &page, ViewerCloudInboxSources &sources,
    ArchivedFolderCaptureView archivedView)
    : ViewerCloudInboxPage(page, sources)
    , m_archivedView(std::move(archivedView))
{
}

PageHome *PageCloudInbox::home() const
{
    return PageHome::of(page());
}

CloudLibraryFields PageCloudInbox::library() const
{
    PageHome *pageHome = home();
    return pageHome ? pageHome->cloudLibrary() : CloudLibraryFields();
}

// The facts are put together from the sources, the listing and the account at the moment of the
// call, so nothing here has to be reset after a sign-in or a reload.
bool PageCloudInbox::isCurrentInboxProject(const ViewerCloudProject &project) const
{
    const CloudLibraryFields fields = library();
    return CloudInboxFacts{ sources().state(), fields, accountIdOf(page()) }.isCurrentInboxProject(
        project);
}

QList<ViewerCapture> PageCloudInbox::cloudInboxCaptures() const
{
    const CloudLibraryFields fields = library();
    return CloudInboxFacts{ sources().state(), fields, accountIdOf(page()) }.cloudInboxCaptures();
}

bool PageCloudInbox::isLoading() const
{
    return sources().state().loading || library().loading;
}

bool PageCloudInbox::isOpening() const
{
    PageHome *pageHome = home();
    return pageHome && pageHome->markers().openingId().has_value();
}

ViewerProjectSort PageCloudInbox::sort() const
{
    PageHome *pageHome = home();
    return pageHome ? pageHome->sections().preferences().unorganizedSort
                    : ViewerCloudInboxPage::sort();
}

void PageCloudInbox::setSort(ViewerProjectSort sort)
{
    if (PageHome *pageHome = home()) {
        pageHome->sections().changeUnorganizedSort(
            viewerProjectSortName(sort), accountIdOf(page()));
        // The sort lives in one place, the one sort() reads: the home sections or, without them,
        // the base class. Going on from here would store it twice.
        return;
    }
    ViewerCloudInboxPage::setSort(sort);
}

// The inbox is reloaded by the refresh of the cloud projects, against the listing it installs.
void PageCloudInbox::refresh()
{
    page().cloudSync().refreshCloudProjects(false);
}

bool PageCloudInbox::hasTeamService() const
{
    PageHome *pageHome = home();
    return pageHome && pageHome->seams().teams->hasTeamService();
}

void PageCloudInbox::showTeams(const ViewerCloudProject &project)
{
    if (PageHome *pageHome = home(); pageHome && hasTeamService()) {
        pageHome->seams().teams->showTeams(project);
    }
}

bool PageCloudInbox::showArchivedFolderCapture(
    const ViewerCloudInboxSource &source, const ViewerCapture &capture)
{
    // A given view has the last word: its false is returned as it is, without trying the page's
    // own view.
    if (m_archivedView) {
        return m_archivedView(page(), source, capture);
    }
    // The page's own read-only view, which checks the photo and that the project is still listed
    // at the same revision before it shows.
    PageHome *pageHome = home();
    if (!pageHome) {
        return false;
    }
    // The returned future is dropped, so true means that opening was asked for, not that the photo
    // is shown.
    pageHome->openArchivedFolderCapture(source.project, capture);
    return true;
}

void PageCloudInbox::follow(QObject *context, std::function<void()> changed)
{
    // `context` bounds the connection, which Qt drops when either object is destroyed. Without a
    // home library `changed` is not called from here.
    if (PageHome *pageHome = home()) {
        QObject::connect(pageHome, &PageHome::changed, context, std::move(changed));
    }
}

ViewerCloudInboxPageFactory pageCloudInbox(PageCloudInbox::ArchivedFolderCaptureView view)
{
    // The view is captured by value and copied into each inbox, so one factory can serve several
    // pages.
    return [view](KorvaneViewerPage &page,
               ViewerCloudInboxSources &sources) -> std::unique_ptr<ViewerCloudInboxPage> {
        return std::make_unique<PageCloudInbox>(page, sources, view);
    };
}

} // namespace korvane
