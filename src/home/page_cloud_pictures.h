#pragma once

#include "home/home_screen_seams.h"
#include "sync/page/cloud_sync_parts.h"

#include <memory>

namespace korvane {

class CloudCoverController;
class KorvaneViewerPage;

// The cards' covers laid over the pictures a page already has: its cloud synchronisation keeps
// the covers in step as it keeps the previews, and its home screen reads a card's cover from
// the page's CloudCoverController, made over the page's cloud service on first use. Everything
// about previews goes on to the pictures that were there before.
class CoverProjectPictures : public CloudProjectPictures
{
public:
    CoverProjectPictures(KorvaneViewerPage &page, std::shared_ptr<CloudProjectPictures> previews);
    ~CoverProjectPictures() override;

    void forgetPreviewRetryMarks() override;
    void prune(const ViewerCloudLibrary &library) override;
    void loadStoredProjectCovers(
        const QList<ViewerCloudProject> &projects, const QString &accountId) override;
    void prefetchCloudProjectPreviews(const QList<ViewerCloudProject> &projects) override;
    void clearAccountState() override;

private:
    KorvaneViewerPage &m_page;
    std::shared_ptr<CloudProjectPictures> m_previews;
};

class CoverCardPictures : public HomeCardPictures
{
public:
    CoverCardPictures(KorvaneViewerPage &page, std::shared_ptr<HomeCardPictures> previews);
    ~CoverCardPictures() override;

    std::optional<ViewerCloudProjectPreview> preview(
        const ViewerCloudProject &project) const override;
    std::optional<ViewerProjectCover> cover(const ViewerCloudProject &project) const override;
    bool isPreviewLoading(const QString &projectId) const override;

private:
    KorvaneViewerPage &m_page;
    std::shared_ptr<HomeCardPictures> m_previews;
};

// The page's cover controller over its cloud service and cloud library, made on first use.
CloudCoverController &pageCloudCovers(KorvaneViewerPage &page);

// Lays the covers over the pictures `parts` and `seams` hold (their defaults when empty).
void useCloudCovers(CloudSyncParts &parts, KorvaneViewerPage &page);
void useCloudCovers(HomeScreenSeams &seams, KorvaneViewerPage &page);

} // namespace korvane
