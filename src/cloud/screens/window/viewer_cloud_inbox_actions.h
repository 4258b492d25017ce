#pragma once

#include "cloud/screens/viewer_cloud_inbox.h"

#include <QFuture>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace korvane {

class KorvaneViewerPage;
class ViewerCloudInboxPage;
class ViewerCloudInboxSources;
class ViewerCloudScreenService;
class WorkspaceLayoutActions;

// What the cloud inbox's photos and source menu do in the window: open a source project in a
// tab (leaving the inbox), open one photo of it, its folder archive, its revision history or
// its team access. A source opens, and its history shows, through the page's home library, as
// every cloud project does. Each acts only on a source that is still current (the page's side
// still counts it, ViewerCloudInboxPage) while the page is not busy, and reports failures in
// the page's status line. Made per call; the page, the cloud and the sources outlive the calls.
class ViewerCloudInboxActions
{
public:
    ViewerCloudInboxActions(KorvaneViewerPage &page, WorkspaceLayoutActions &layout,
        ViewerCloudScreenService &cloud, ViewerCloudInboxSources &sources,
        std::shared_ptr<ViewerCloudInboxPage> side);

    // True once the page shows the source's latest revision in a tab.
    QFuture<bool> openSource(const ViewerCloudInboxSource &source);
    // With `archived`, a photo of an archived folder shows read-only through the page (or
    // nothing); any other photo opens its project and is chosen there.
    void openCapture(const ViewerCapture &capture, bool archived);
    void showFolderArchive(const ViewerCloudInboxSource &source);
    void showHistory(const ViewerCloudInboxSource &source);
    // `access` is carried out only when team access can be managed.
    void run(const ViewerCloudInboxSource &source, ViewerCloudInboxSourceAction action);

private:
    bool isCurrent(const ViewerCloudInboxSource &source) const;

    KorvaneViewerPage &m_page;
    WorkspaceLayoutActions &m_layout;
    ViewerCloudScreenService &m_cloud;
    ViewerCloudInboxSources &m_sources;
    std::shared_ptr<ViewerCloudInboxPage> m_side;
};

} // namespace korvane
