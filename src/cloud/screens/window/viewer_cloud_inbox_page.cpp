/*
 * Narrows the inbox's sources to those that count for the signed-in account, and passes their
 * loading state, failure count and reload through. isCurrentInboxProject is the one rule behind
 * both the sources and the photos given out.
 */
#include "cloud/screens/window/viewer_cloud_inbox_page.h"

#include "cloud/screens/viewer_cloud_inbox_sources.h"
#include "shell/page/korvane_viewer_page.h"

namespace korvane {

ViewerCloudInboxPage::ViewerCloudInboxPage(
    KorvaneViewerPage &page, ViewerCloudInboxSources &sources)
    : m_page(page)
    , m_sources(sources)
{
}

ViewerCloudInboxPage::~ViewerCloudInboxPage() = default;

bool ViewerCloudInboxPage::isCurrentInboxProject(const ViewerCloudProject &project) const
{
    const std::optional<ViewerCloudInboxSource> known = m_sources.sourceOf(project.projectId);
    const std::optional<ViewerCloudAccount> &account = m_page.account();
    // Signed out, nothing is current, so the lists below come out empty. A project copied before a
    // refresh fails as well, once its latest backup differs from the known one.
    return known && account && known->package && known->project.latestBackup == project.latestBackup
        && project.latestBackup.userId == account->id;
}

QList<ViewerCloudInboxSource> ViewerCloudInboxPage::currentInboxSources() const
{
    QList<ViewerCloudInboxSource> current;
    for (const ViewerCloudInboxSource &source : m_sources.state().sources) {
        // The check is virtual, so a subclass's judgement filters this list and the photos taken
        // from it.
        if (isCurrentInboxProject(source.project)) {
            current.append(source);
        }
    }
    return current;
}

QList<ViewerCapture> ViewerCloudInboxPage::cloudInboxCaptures() const
{
    return ViewerCloudInboxSources::activeCapturesOf(currentInboxSources());
}

int ViewerCloudInboxPage::failedSourceCount() const
{
    return m_sources.state().failedSourceCount;
}

bool ViewerCloudInboxPage::isLoading() const
{
    return m_sources.state().loading;
}

void ViewerCloudInboxPage::refresh()
{
    m_sources.reload();
}

} // namespace korvane
