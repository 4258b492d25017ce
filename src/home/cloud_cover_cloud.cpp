/*
 * Answers the requests of the project covers through the cloud service held by a viewer page. The
 * service is looked up again on each call instead of being kept, so a page that has gone or holds
 * another kind of gateway is noticed then. Requests that need the service give a failed future
 * when it is not there, not a null or an exception. The two longer jobs, opening a revision and
 * making a cover from a photo, chain their steps behind a shared promise, and the failure of a
 * step is passed on to that promise.
 */
#include "home/cloud_cover_cloud.h"

#include "base/async.h"
#include "base/service_failures.h"
#include "base/shared_future.h"
#include "cloud/previews/viewer_project_covers.h"
#include "cloud/viewer_cloud_revision_downloads.h"
#include "cloud/viewer_cloud_service.h"
#include "model/korvane_viewer_package_reader.h"
#include "model/viewer_source_store.h"
#include "shell/page/korvane_viewer_page.h"

#include <QPointer>

namespace korvane {

CloudCoverCloud::~CloudCoverCloud() = default;

namespace {

const QString kCoverSignInText = QStringLiteral("Prijava v Korvane račun je potrebna.");

class PageCoverCloud : public CloudCoverCloud
{
public:
    explicit PageCoverCloud(KorvaneViewerPage &page)
        : m_page(&page)
    {
    }

    bool isAvailable() const override
    {
        ViewerCloudService *cloud = service();
        // A disposed service counts as unavailable here, while the requests below check only that
        // there is a service.
        return cloud && !cloud->isDisposed();
    }

    QFuture<std::optional<ViewerCloudProjectCardImage>> loadProjectCardImage(
        const ViewerCloudProject &project) override
    {
        using Result = std::optional<ViewerCloudProjectCardImage>;
        ViewerCloudService *cloud = service();
        return cloud ? cloud->cardImages().loadProjectCardImage(project)
                     : failedFuture<Result>(StateFailure(kCoverSignInText));
    }

    QFuture<ViewerCloudProjectCardImageMetadata> selectProjectCardImage(const QString &captureId,
        const QByteArray &jpegBytes, const ViewerCloudProject &project) override
    {
        using Result = ViewerCloudProjectCardImageMetadata;
        ViewerCloudService *cloud = service();
        return cloud ? cloud->cardImages().selectProjectCardImage(captureId, jpegBytes, project)
                     : failedFuture<Result>(StateFailure(kCoverSignInText));
    }

    QFuture<ViewerCloudProjectCardImageSelection> clearProjectCardImage(
        const ViewerCloudProject &project) override
    {
        using Result = ViewerCloudProjectCardImageSelection;
        ViewerCloudService *cloud = service();
        return cloud ? cloud->cardImages().clearProjectCardImage(project)
                     : failedFuture<Result>(StateFailure(kCoverSignInText));
    }

    QFuture<ViewerProjectPackage> openLatestRevision(const ViewerCloudProject &project) override
    {
        ViewerCloudService *cloud = service();
        // A missing service and a service without revision downloads end in the same failure.
        ViewerCloudRevisionDownloads *downloads = cloud ? cloud->revisionDownloads() : nullptr;
        if (!downloads) {
            return failedFuture<ViewerProjectPackage>(StateFailure(kCoverSignInText));
        }
        SharedPromise<ViewerProjectPackage> promise;
        // The page pointer is not null here, since service() finds nothing without a page.
        whenFinished(
            m_page.data(), downloads->downloadLatest(project), [promise](QFuture<QString> done) {
                QString file;
                try {
                    // Rethrows a failed download. It has to be caught here and put into the
                    // promise, which is what the caller is waiting on.
                    file = finishedResult(done);
                } catch (...) {
                    promise.fail(std::current_exception());
                    return;
                }
                // Opened off the UI thread by a worker that finishes the promise itself.
                (void)runInBackground([promise, file] {
                    try {
                        promise.resolve(KorvaneViewerPackageReader().openPackage(file));
                    } catch (...) {
                        promise.fail(std::current_exception());
                    }
                });
            });
        return promise.future();
    }

    QFuture<QByteArray> coverFromPhoto(const QString &photoPath) override
    {
        // A tab's package is opened progressively: its photo may still wait for extraction.
        SharedPromise<QByteArray> promise;
        // Two waits in a row: first for the photo file, then for the JPEG made from it.
        whenFinished(m_page.data(), ViewerSourceStore::ensure(photoPath),
            [page = m_page, promise, photoPath](QFuture<void> ready) {
                QFuture<QByteArray> cover;
                try {
                    // The future has already finished, so this does not block; it is called to
                    // rethrow a failure of the extraction.
                    ready.waitForFinished();
                    cover = createViewerProjectCoverFromSource(photoPath);
                } catch (...) {
                    promise.fail(std::current_exception());
                    return;
                }
                whenFinished(page.data(), cover,
                    [promise](QFuture<QByteArray> made) { promise.settleFrom(made); });
            });
        return promise.future();
    }

private:
    ViewerCloudService *service() const
    {
        // The cast gives null for a gateway of another type, so callers need to test only one
        // pointer.
        return m_page ? qobject_cast<ViewerCloudService *>(m_page->inputs().cloudService) : nullptr;
    }

    QPointer<KorvaneViewerPage> m_page;
};

} // namespace

std::unique_ptr<CloudCoverCloud> pageCloudCoverCloud(KorvaneViewerPage &page)
{
    return std::make_unique<PageCoverCloud>(page);
}

} // namespace korvane
