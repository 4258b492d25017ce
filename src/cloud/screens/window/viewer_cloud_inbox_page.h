#pragma once

#include "cloud/screens/viewer_cloud_inbox.h"
#include "library/name_order/viewer_project_sort.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace korvane {

class KorvaneViewerPage;
class ViewerCloudInboxSources;

// What the cloud inbox of a window reads from its page and asks it to do: which sources still
// count, the photos it shows, whether it is loading or busy, its sort, and the page's own ways
// to refresh, to show the teams dialog of a project and to show a photo of an archived folder.
// This one knows only the inbox's sources and the signed-in account; the page's home library
// gives one that judges by the page's listing (PageCloudInbox).
class ViewerCloudInboxPage
{
public:
    ViewerCloudInboxPage(KorvaneViewerPage &page, ViewerCloudInboxSources &sources);
    virtual ~ViewerCloudInboxPage();

    // The source's project is still the one the inbox shows, of the signed-in account.
    virtual bool isCurrentInboxProject(const ViewerCloudProject &project) const;
    // The sources whose project is current, in the inbox's order.
    QList<ViewerCloudInboxSource> currentInboxSources() const;
    // The photos the inbox shows, in their order.
    virtual QList<ViewerCapture> cloudInboxCaptures() const;
    // How many source projects the last inbox refresh could not check.
    int failedSourceCount() const;
    virtual bool isLoading() const;
    // A cloud project is being opened: nothing may start from the inbox.
    virtual bool isOpening() const { return false; }
    virtual ViewerProjectSort sort() const { return m_sort; }
    virtual void setSort(ViewerProjectSort sort) { m_sort = sort; }
    // Reads the inbox again.
    virtual void refresh();
    // The cloud serves team access, so a source's access can be managed.
    virtual bool hasTeamService() const { return false; }
    virtual void showTeams(const ViewerCloudProject &project) { Q_UNUSED(project); }
    // Shows a photo of the source's archived folder read-only; false when there is no such
    // view (nothing shown).
    virtual bool showArchivedFolderCapture(
        const ViewerCloudInboxSource &source, const ViewerCapture &capture)
    {
        Q_UNUSED(source);
        Q_UNUSED(capture);
        return false;
    }
    // `changed` runs, while `context` lives, whenever something the inbox shows changed here
    // other than its sources.
    virtual void follow(QObject *context, std::function<void()> changed)
    {
        Q_UNUSED(context);
        Q_UNUSED(changed);
    }

protected:
    KorvaneViewerPage &page() const { return m_page; }
    ViewerCloudInboxSources &sources() const { return m_sources; }

private:
    KorvaneViewerPage &m_page;
    ViewerCloudInboxSources &m_sources;
    ViewerProjectSort m_sort = ViewerProjectSort::newestFirst;
};

// Makes the inbox's page side of one window over its inbox sources, which outlive it.
using ViewerCloudInboxPageFactory = std::function<std::unique_ptr<ViewerCloudInboxPage>(
    KorvaneViewerPage &page, ViewerCloudInboxSources &sources)>;

} // namespace korvane
