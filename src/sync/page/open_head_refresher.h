#pragma once

#include "cloud/library/viewer_cloud_project.h"
#include "sync/page/cloud_sync_parts.h"

#include <QFuture>
#include <QObject>

#include <memory>
#include <optional>

namespace korvane {

class KorvaneViewerPage;
class TabPublishCloud;

// The shown tab of a cloud project follows a new head another device published, in place: a
// tab without any local edit takes the verified new revision, keeping the selected capture, and
// keeps the older package until the tab is released; a tab with edits stays on its revision,
// the status line says why, and its edits reach the new head through the publish run. Holds the
// page's busy flag during the download and discards it when the tab, the account or the open
// package changed meanwhile.
class OpenHeadRefresher : public QObject, public CloudHeadRefresh
{
public:
    OpenHeadRefresher(KorvaneViewerPage &page, std::shared_ptr<TabPublishCloud> cloud);

    // Ends when done; never fails.
    QFuture<void> refreshOpenCloudHead(const ViewerCloudProject &project,
        const ViewerCloudAccount &account, bool allowBusy = false) override;

    // The package is the project's latest revision.
    static bool hasCurrentCloudHead(
        const ViewerProjectPackage &package, const ViewerCloudProject &project);
    // The shown tab's cloud project among the page's active, then archived projects.
    static std::optional<ViewerCloudProject> openCloudProjectRecord(KorvaneViewerPage &page);

    static QString waitingText();
    static QString checkingText();
    static QString updatedText();
    static QString failurePrefix(); // followed by the failure's message

private:
    class Refresh;

    KorvaneViewerPage &m_page;
    std::shared_ptr<TabPublishCloud> m_cloud;
};

} // namespace korvane
