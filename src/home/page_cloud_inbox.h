#pragma once

#include "cloud/screens/window/viewer_cloud_inbox_page.h"
#include "home/cloud_inbox_rules.h"

#include <functional>
#include <memory>

namespace korvane {

class PageHome;

// The cloud inbox on the page's state: its sources count while the page's listing names them at
// the same revision (CloudInboxFacts), a photo archived in the library leaves at once, the view
// loads while the inbox or a foreground cloud refresh runs and is held while a cloud project is
// being opened (the page's opening mark), its sort is the home sections' sort of unorganized
// photos, and its refresh is the page's refresh of the cloud projects, which reloads the inbox
// after it. A source's access opens the teams dialog for its project, and a photo of an archived
// folder the page's read-only view of it, where the page has one.
class PageCloudInbox : public ViewerCloudInboxPage
{
public:
    // Shows a photo of an archived folder read-only; false: there is no such view. Without one,
    // the page's read-only view (PageHome::openArchivedFolderCapture) shows it.
    using ArchivedFolderCaptureView = std::function<bool(KorvaneViewerPage &page,
        const ViewerCloudInboxSource &source, const ViewerCapture &capture)>;

    PageCloudInbox(KorvaneViewerPage &page, ViewerCloudInboxSources &sources,
        ArchivedFolderCaptureView archivedView = {});

    bool isCurrentInboxProject(const ViewerCloudProject &project) const override;
    QList<ViewerCapture> cloudInboxCaptures() const override;
    bool isLoading() const override;
    bool isOpening() const override;
    ViewerProjectSort sort() const override;
    void setSort(ViewerProjectSort sort) override;
    void refresh() override;
    bool hasTeamService() const override;
    void showTeams(const ViewerCloudProject &project) override;
    bool showArchivedFolderCapture(
        const ViewerCloudInboxSource &source, const ViewerCapture &capture) override;
    void follow(QObject *context, std::function<void()> changed) override;

private:
    PageHome *home() const;
    CloudLibraryFields library() const;

    ArchivedFolderCaptureView m_archivedView;
};

// The inbox's page side for `useViewerCloudInbox`, over the page's home library.
ViewerCloudInboxPageFactory pageCloudInbox(PageCloudInbox::ArchivedFolderCaptureView view = {});

} // namespace korvane
