/*
 * Connects the home screen and the page's cloud synchronisation in both directions without either
 * holding the other. One adapter lets the home screen read the library fields and hear of their
 * changes; the other lets the synchronisation reset or clear the home library. Both look their
 * target up through the page, so a missing one gives empty fields, false or no action.
 */
#include "home/home_page_sync.h"

#include "home/page_home.h"
#include "sync/page/page_cloud_sync.h"

namespace korvane {

namespace {

class PageCloudLibrary : public HomeCloudLibrary
{
public:
    explicit PageCloudLibrary(KorvaneViewerPage &page)
        : m_page(page)
    {
    }

    CloudLibraryFields view() const override
    {
        const PageCloudSync *sync = PageCloudSync::of(m_page);
        return sync ? sync->library().fields() : CloudLibraryFields();
    }

    void follow(QObject *context, std::function<void()> changed) override
    {
        // The lookup happens once, at this call: without a synchronisation nothing is connected,
        // and one made later is not followed until follow() is called again.
        if (PageCloudSync *sync = PageCloudSync::of(m_page)) {
            // With `context` as the receiver, Qt drops the connection when that object is
            // destroyed, so the callback does not run after it.
            QObject::connect(&sync->library(), &CloudLibraryState::changed, context,
                [changed = std::move(changed)] { changed(); });
        }
    }

private:
    KorvaneViewerPage &m_page;
};

// The page's cloud synchronisation is made before its home library: each call finds it anew.
class PageHomeSyncState : public CloudHomeState
{
public:
    explicit PageHomeSyncState(KorvaneViewerPage &page)
        : m_page(page)
    {
    }

    void resetSections() override
    {
        if (PageHome *home = PageHome::of(m_page)) {
            home->resetSections();
        }
    }

    void clearAccountState() override
    {
        if (PageHome *home = PageHome::of(m_page)) {
            home->clearAccountState();
        }
    }

    bool isArchiveExpanded() const override
    {
        const PageHome *home = PageHome::of(m_page);
        return home && home->isArchiveExpanded();
    }

private:
    KorvaneViewerPage &m_page;
};

} // namespace

std::shared_ptr<HomeCloudLibrary> homePageCloudLibrary(KorvaneViewerPage &page)
{
    return std::make_shared<PageCloudLibrary>(page);
}

std::shared_ptr<CloudHomeState> homeCloudSyncState(KorvaneViewerPage &page)
{
    return std::make_shared<PageHomeSyncState>(page);
}

} // namespace korvane
