/*
 * Adds card covers to a page's preview pictures by wrapping them: a wrapper passes preview work to
 * the object it was given and cover work to the page's CloudCoverController. The useCloudCovers
 * functions put the wrappers in place, one for the synchronisation and one for the home screen,
 * and the first call that needs a cover makes the controller. The controller in turn reaches
 * previews and the cloud library through sources that look them up at each call.
 */
#include "home/page_cloud_pictures.h"

#include "home/cloud_cover_controller.h"
#include "home/cloud_preview_controller.h"
#include "home/page_home.h"
#include "shell/page/korvane_viewer_page.h"
#include "sync/page/page_cloud_sync.h"

#include <QPointer>

namespace korvane {

// Empty `previews` are replaced by a plain base-class object, so the other methods use m_previews
// without a null check.
CoverProjectPictures::CoverProjectPictures(
    KorvaneViewerPage &page, std::shared_ptr<CloudProjectPictures> previews)
    : m_page(page)
    , m_previews(previews ? std::move(previews) : std::make_shared<CloudProjectPictures>())
{
}

CoverProjectPictures::~CoverProjectPictures() = default;

void CoverProjectPictures::forgetPreviewRetryMarks()
{
    m_previews->forgetPreviewRetryMarks();
}

void CoverProjectPictures::prune(const ViewerCloudLibrary &library)
{
    m_previews->prune(library);
    pageCloudCovers(m_page).prune(library);
}

void CoverProjectPictures::loadStoredProjectCovers(
    const QList<ViewerCloudProject> &projects, const QString &accountId)
{
    m_previews->loadStoredProjectCovers(projects, accountId);
    pageCloudCovers(m_page).loadStoredProjectCovers(projects, accountId);
}

void CoverProjectPictures::prefetchCloudProjectPreviews(const QList<ViewerCloudProject> &projects)
{
    // Only previews are prefetched; the covers get no call here.
    m_previews->prefetchCloudProjectPreviews(projects);
}

void CoverProjectPictures::clearAccountState()
{
    m_previews->clearAccountState();
    // Both sides have to be told: the covers are kept by the controller, not by m_previews.
    pageCloudCovers(m_page).clearAccountState();
}

CoverCardPictures::CoverCardPictures(
    KorvaneViewerPage &page, std::shared_ptr<HomeCardPictures> previews)
    : m_page(page)
    , m_previews(previews ? std::move(previews) : std::make_shared<HomeCardPictures>())
{
}

CoverCardPictures::~CoverCardPictures() = default;

std::optional<ViewerCloudProjectPreview> CoverCardPictures::preview(
    const ViewerCloudProject &project) const
{
    return m_previews->preview(project);
}

std::optional<ViewerProjectCover> CoverCardPictures::cover(const ViewerCloudProject &project) const
{
    return pageCloudCovers(m_page).cloudCardCover(project);
}

bool CoverCardPictures::isPreviewLoading(const QString &projectId) const
{
    return m_previews->isPreviewLoading(projectId);
}

namespace {

// The covers read the cards' previews of the page's home library, found anew at each call.
class HomeCoverPreviews : public CloudCoverPreviews
{
public:
    explicit HomeCoverPreviews(KorvaneViewerPage &page)
        : m_page(&page)
    {
    }

    std::optional<QSet<QString>> previewCaptureIds(const ViewerCloudProject &project) const override
    {
        const PageHome *home = m_page ? PageHome::of(*m_page) : nullptr;
        const std::optional<CloudProjectPreview> preview =
            home ? home->previews().cloudCardPreview(project) : std::nullopt;
        // No page, no home library, no preview and a preview without ids all give an unset answer.
        // A set that is present but empty is passed on as it is, so callers can tell the two
        // apart.
        return preview ? preview->includedCaptureIds : std::nullopt;
    }

    void retryPreview(const ViewerCloudProject &project) override
    {
        PageHome *home = m_page ? PageHome::of(*m_page) : nullptr;
        // The retry takes an account, so while signed out it is skipped, not queued.
        if (home && m_page->account()) {
            home->previews().retryCloudProjectPreview(project, *m_page->account());
        }
    }

private:
    // The controller's sources share this object. The guarded pointer turns null when the page is
    // destroyed, and both methods then act as if there were no home library.
    QPointer<KorvaneViewerPage> m_page;
};

} // namespace

CloudCoverController &pageCloudCovers(KorvaneViewerPage &page)
{
    // Looked up first so that the page keeps a single controller: both wrappers and each later
    // call must reach the same covers.
    if (CloudCoverController *covers = CloudCoverController::of(page)) {
        return *covers;
    }
    CloudCoverController::Sources sources;
    sources.cloud = pageCloudCoverCloud(page);
    sources.previews = std::make_shared<HomeCoverPreviews>(page);
    // The page's cloud synchronisation is made before its home library: each call finds it anew.
    sources.library = [page = QPointer<KorvaneViewerPage>(&page)]() -> CloudLibraryState * {
        PageCloudSync *sync = page ? PageCloudSync::of(*page) : nullptr;
        return sync ? &sync->library() : nullptr;
    };
    return *new CloudCoverController(page, std::move(sources));
}

void useCloudCovers(CloudSyncParts &parts, KorvaneViewerPage &page)
{
    // The present pictures become the inner object, so call this once, after parts.pictures has
    // its final value. A second call would wrap the wrapper, and one prune would then reach the
    // covers twice.
    parts.pictures = std::make_shared<CoverProjectPictures>(page, parts.pictures);
}

void useCloudCovers(HomeScreenSeams &seams, KorvaneViewerPage &page)
{
    seams.pictures = std::make_shared<CoverCardPictures>(page, seams.pictures);
}

} // namespace korvane
