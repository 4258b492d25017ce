#include "home/home_window_inbox.h"

#include "cloud/screens/viewer_cloud_inbox_sources.h"
#include "cloud/screens/viewer_cloud_inbox_window.h"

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
        QSet<QString> ids;
        if (const ViewerCloudInboxSources *sources = viewerCloudInboxSourcesOf(m_page)) {
            for (const ViewerCloudInboxSource &source : sources->state().sources) {
                ids.insert(source.project.projectId);
            }
        }
        return ids;
    }

    QList<ViewerCapture> captures() const override
    {
        const ViewerCloudInboxSources *sources = viewerCloudInboxSourcesOf(m_page);
        return sources ? sources->state().captures : QList<ViewerCapture>();
    }

private:
    const KorvaneViewerPage &m_page;
};

} // namespace

std::shared_ptr<HomeInboxGrouping> homeWindowInbox(const KorvaneViewerPage &page)
{
    return std::make_shared<WindowInbox>(page);
}

} // namespace korvane
