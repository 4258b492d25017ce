/*
 * Answers the home screen's inbox queries from the page's current state. Both queries go through
 * withFacts, which gathers the inbox state, the home library and the account id anew on each call,
 * so no result is kept between calls.
 */
#include "home/home_window_inbox.h"

#include "cloud/screens/viewer_cloud_inbox_sources.h"
#include "cloud/screens/window/viewer_cloud_inbox_window.h"
#include "home/cloud_inbox_rules.h"
#include "home/page_home.h"
#include "shell/page/korvane_viewer_page.h"

namespace korvane {

namespace {

class WindowInbox : public HomeInboxGrouping
{
public:
    explicit WindowInbox(const KorvaneViewerPage &page)
        : m_page(page)
    {
    }

    QSet<QString> groupedProjectIds() const override
    {
        return withFacts(
            [](const CloudInboxFacts &facts) { return facts.groupedInboxProjectIds(); });
    }

    QList<ViewerCapture> captures() const override
    {
        return withFacts([](const CloudInboxFacts &facts) { return facts.cloudInboxCaptures(); });
    }

private:
    // What `read` gives of the inbox as the page's listing judges it; nothing without the
    // window's inbox or the page's home library.
    template <typename Read>
    auto withFacts(Read read) const -> decltype(read(std::declval<const CloudInboxFacts &>()))
    {
        const ViewerCloudInboxSources *sources = viewerCloudInboxSourcesOf(m_page);
        const PageHome *home = PageHome::of(m_page);
        if (!sources || !home) {
            // The return type follows from `read`, so this is an empty set for the project ids and
            // an empty list for the captures.
            return {};
        }
        const CloudLibraryFields library = home->cloudLibrary();
        const std::optional<ViewerCloudAccount> &account = m_page.account();
        // The facts are a temporary that ends with this statement, so `read` must return a value,
        // not a reference into them.
        return read(CloudInboxFacts{
            sources->state(), library, account ? std::optional(account->id) : std::nullopt });
    }

    // The shared pointer given out does not keep the page alive; the page must outlive it.
    const KorvaneViewerPage &m_page;
};

} // namespace

std::shared_ptr<HomeInboxGrouping> homeWindowInbox(const KorvaneViewerPage &page)
{
    return std::make_shared<WindowInbox>(page);
}

} // namespace korvane
