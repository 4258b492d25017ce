/*
 * Passes the picture requests of the home screen and of the cloud refresh cycle on to the preview
 * controller of the page's home library. One adapter reads previews and loading marks for the
 * cards; the other asks the same controller to prefetch, prune or forget. Both keep just a
 * reference to the page, which must outlive them, and do nothing while the page has no home
 * library.
 */
#include "home/home_card_pictures.h"

#include "home/cloud_preview_controller.h"
#include "home/page_home.h"
#include "shell/page/korvane_viewer_page.h"

namespace korvane {

namespace {

// The page's home library is made after the seams are given: each call finds it anew.
CloudPreviewController *previewsOf(const KorvaneViewerPage &page)
{
    PageHome *home = PageHome::of(page);
    return home ? &home->previews() : nullptr;
}

class PageCardPictures : public HomeCardPictures
{
public:
    explicit PageCardPictures(KorvaneViewerPage &page)
        : m_page(page)
    {
    }

    std::optional<ViewerCloudProjectPreview> preview(
        const ViewerCloudProject &project) const override
    {
        const CloudPreviewController *previews = previewsOf(m_page);
        const std::optional<CloudProjectPreview> shown =
            previews ? previews->cloudCardPreview(project) : std::nullopt;
        // No preview and a preview without an image are different answers: the first returns
        // nothing, the second goes on with its photo count and empty image bytes.
        if (!shown) {
            return std::nullopt;
        }
        // The hash comes from the project passed in, not from the controller's entry, so the
        // result carries the identity of that project's latest backup.
        return ViewerCloudProjectPreview{ project.latestBackup.sha256, shown->photoCount,
            shown->image.value_or(QByteArray()) };
    }

    bool isPreviewLoading(const QString &projectId) const override
    {
        const CloudPreviewController *previews = previewsOf(m_page);
        return previews && previews->isPreviewLoading(projectId);
    }

private:
    KorvaneViewerPage &m_page;
};

class PageProjectPictures : public CloudProjectPictures
{
public:
    explicit PageProjectPictures(KorvaneViewerPage &page)
        : m_page(page)
    {
    }

    void forgetPreviewRetryMarks() override
    {
        if (CloudPreviewController *previews = previewsOf(m_page)) {
            previews->forgetRetryTimes();
        }
    }

    void prune(const ViewerCloudLibrary &) override
    {
        // The library is installed in the page's state before this is asked.
        if (CloudPreviewController *previews = previewsOf(m_page)) {
            previews->prune();
        }
    }

    void prefetchCloudProjectPreviews(const QList<ViewerCloudProject> &projects) override
    {
        CloudPreviewController *previews = previewsOf(m_page);
        // The account is dereferenced in the call below, so a signed-out page has to stop here.
        if (previews && m_page.account()) {
            previews->prefetchCloudProjectPreviews(projects, *m_page.account());
        }
    }

    void clearAccountState() override
    {
        if (CloudPreviewController *previews = previewsOf(m_page)) {
            previews->clearAccountState();
        }
    }

private:
    KorvaneViewerPage &m_page;
};

} // namespace

std::shared_ptr<HomeCardPictures> homeCardPictures(KorvaneViewerPage &page)
{
    return std::make_shared<PageCardPictures>(page);
}

std::shared_ptr<CloudProjectPictures> homeCloudProjectPictures(KorvaneViewerPage &page)
{
    return std::make_shared<PageProjectPictures>(page);
}

} // namespace korvane
