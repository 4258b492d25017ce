/*
 * Gives the cloud library actions their view of the page's cloud synchronisation. Each method
 * looks the synchronisation up from the page and then works on the library state, refresh or
 * account it holds, so the adapter keeps no copy that could go stale. Where the lookup gives
 * nothing, reads return empty values, writes are dropped and a refresh is already finished.
 */
#include "home/home_actions_library.h"

#include "shell/page/korvane_viewer_page.h"
#include "sync/cloud_account_state.h"
#include "sync/page/cloud_refresh_controller.h"
#include "sync/page/page_cloud_sync.h"

namespace korvane {

HomeActionsLibrary::~HomeActionsLibrary() = default;

namespace {

class PageActionsLibrary : public HomeActionsLibrary
{
public:
    explicit PageActionsLibrary(KorvaneViewerPage &page)
        : m_page(page)
    {
    }

    CloudLibraryFields view() const override
    {
        PageCloudSync *sync = PageCloudSync::of(m_page);
        return sync ? sync->library().fields() : CloudLibraryFields();
    }

    void setActionError(const std::optional<QString> &text) override
    {
        PageCloudSync *sync = PageCloudSync::of(m_page);
        // Writes only on a difference, so repeating the same error, or clearing one that is
        // already clear, does not run an update.
        if (sync && sync->library().fields().actionError != text) {
            sync->library().update(
                [&text](CloudLibraryFields &fields) { fields.actionError = text; });
        }
    }

    QFuture<void> refreshCloudProjects(bool background) override
    {
        PageCloudSync *sync = PageCloudSync::of(m_page);
        return sync ? sync->refresh().refreshCloudProjects(background)
                    : QtFuture::makeReadyFuture();
    }

    quint64 accountGeneration() const override
    {
        PageCloudSync *sync = PageCloudSync::of(m_page);
        return sync ? sync->account().accountGeneration() : 0;
    }

    void setArchivedFolderIds(const QString &projectId, const QSet<QString> &folderIds) override
    {
        if (PageCloudSync *sync = PageCloudSync::of(m_page)) {
            // The given set replaces the project's earlier entry and is not merged with it: {a, b}
            // followed by {c} leaves {c}.
            sync->library().update([&](CloudLibraryFields &fields) {
                fields.archivedFolderIdsByProject.insert(projectId, folderIds);
            });
        }
    }

private:
    KorvaneViewerPage &m_page;
};

} // namespace

std::shared_ptr<HomeActionsLibrary> pageHomeActionsLibrary(KorvaneViewerPage &page)
{
    return std::make_shared<PageActionsLibrary>(page);
}

} // namespace korvane
