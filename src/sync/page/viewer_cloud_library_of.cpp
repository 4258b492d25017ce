/*
 * Shows the structure edits a page's cloud library without keeping a copy of it: each call reads
 * the synchronisation's current state. Once the synchronisation is destroyed the weak pointer
 * turns null and the answers become empty ones, such as no project, not live, generation 0 and a
 * refresh that is already finished.
 */
#include "sync/page/viewer_cloud_library_of.h"

#include "sync/cloud_account_state.h"
#include "sync/cloud_library_state.h"
#include "sync/page/cloud_refresh_controller.h"
#include "sync/page/page_cloud_sync.h"

#include <QPointer>

namespace korvane {

namespace {

class PageCloudLibraryView : public ViewerCloudLibraryView
{
public:
    explicit PageCloudLibraryView(PageCloudSync &sync)
        : m_sync(&sync)
    {
    }

    std::optional<ViewerCloudProject> project(const QString &projectId) const override
    {
        return m_sync ? m_sync->library().project(projectId) : std::nullopt;
    }
    bool isLive() const override { return m_sync && m_sync->library().fields().live; }
    quint64 accountGeneration() const override
    {
        // A missing synchronisation reports 0, so callers get a number and not an error.
        return m_sync ? m_sync->account().accountGeneration() : 0;
    }
    quint64 syncGeneration() const override
    {
        return m_sync ? m_sync->account().syncGeneration() : 0;
    }
    QFuture<void> refresh() override
    {
        return m_sync ? m_sync->refresh().refreshCloudProjects(false) : QtFuture::makeReadyFuture();
    }
    ViewerCloudLibrary listing() const override
    {
        if (!m_sync) {
            return {};
        }
        // The reference is used only within this call; the listing returned is a value built from
        // the fields.
        const CloudLibraryFields &fields = m_sync->library().fields();
        return { .projects = fields.projects,
            .archivedProjects = fields.archivedProjects,
            .archivedPhotoIdsByProject = fields.archivedPhotoIdsByProject,
            .archivedFolderIdsByProject = fields.archivedFolderIdsByProject,
            .unavailableProjects = fields.unavailableProjects,
            .fromCache = fields.fromCache,
            .loadIssue = fields.loadIssue };
    }
    quint64 refreshGeneration() const override
    {
        return m_sync ? m_sync->library().refreshGeneration() : 0;
    }
    // Differs from refresh() only in the flag: true asks for a background pass, false for a
    // visible one.
    QFuture<void> refreshInBackground() override
    {
        return m_sync ? m_sync->refresh().refreshCloudProjects(true) : QtFuture::makeReadyFuture();
    }

private:
    QPointer<PageCloudSync> m_sync;
};

} // namespace

std::unique_ptr<ViewerCloudLibraryView> viewerCloudLibraryOf(KorvaneViewerPage &page)
{
    PageCloudSync *sync = PageCloudSync::of(page);
    // The plain base class serves as the view when there is no synchronisation, so the caller
    // never gets a null pointer. The synchronisation is looked up once, here, and the view stays
    // bound to it.
    return sync ? std::make_unique<PageCloudLibraryView>(*sync)
                : std::make_unique<ViewerCloudLibraryView>();
}

} // namespace korvane
