/*
 * Publishes a capture move and offers both committed packages to the cache before the result is
 * handed on. A load scope opened for the current account spans the whole operation, and it is
 * disposed both when publishing fails and after the two cache steps have ended.
 */
#include "transfer/viewer_cloud_caching_capture_move_publisher.h"

#include "cloud/cloud_future.h"
#include "cloud/library/viewer_cloud_load_scope.h"
#include "transfer/viewer_atomic_capture_move_publisher.h"
#include "transfer/viewer_cloud_revision_download.h"
#include "transfer/viewer_cloud_revision_publish.h"
#include "transfer/viewer_supabase_capture_move_transport.h"

namespace korvane {

// The publisher takes a reference to *m_transport, so m_transport must stay declared before
// m_publisher in the class: members are built in declaration order and destroyed in reverse. The
// account is asked for through the lambda when needed, not fixed here.
ViewerCloudCachingCaptureMovePublisher::ViewerCloudCachingCaptureMovePublisher(
    ViewerCloudRevisionDownload &downloads, ViewerCloudRevisionPublish &publish, QObject *parent)
    : QObject(parent)
    , m_downloads(downloads)
    , m_publish(publish)
    , m_transport(std::make_unique<ViewerSupabaseCaptureMoveTransport>(downloads.transport()))
    , m_publisher(std::make_unique<ViewerAtomicCaptureMovePublisher>(
          *m_transport, [&downloads] { return downloads.requireAccount(); }))
{
}

// Defined here because the unique_ptr members need their complete types for deletion, and the
// header only forward-declares them.
ViewerCloudCachingCaptureMovePublisher::~ViewerCloudCachingCaptureMovePublisher() = default;

QFuture<ViewerCloudCaptureMoveResult> ViewerCloudCachingCaptureMovePublisher::publishCaptureMove(
    const ViewerCloudCaptureMoveRequest &request)
{
    std::shared_ptr<ViewerCloudLibraryLoadScope> scope;
    try {
        // A missing account or a scope that cannot open ends the call here, before anything is
        // published.
        scope = ViewerCloudLibraryLoadScope::open(
            m_downloads.transport(), m_downloads.requireAccount().id);
    } catch (...) {
        return failedFuture<ViewerCloudCaptureMoveResult>(std::current_exception());
    }
    SharedPromise<ViewerCloudCaptureMoveResult> promise;
    whenFinished(this, m_publisher->publishCaptureMove(request),
        [this, scope, promise, request](QFuture<ViewerCloudCaptureMoveResult> published) {
            ViewerCloudCaptureMoveResult result;
            try {
                result = published.result();
            } catch (...) {
                scope->dispose();
                promise.fail(std::current_exception());
                return;
            }
            // Shares ownership of the scope, so the check stays usable for as long as a cache step
            // holds it.
            const auto stillCurrent = [scope] { scope->requireCurrent(); };
            const QFuture<void> source = m_publish.cachePublishedPackageBestEffort(
                request.sourceRevision.packageFile, result.sourceRevision, stillCurrent);
            const QFuture<void> target = m_publish.cachePublishedPackageBestEffort(
                request.targetRevision.packageFile, result.targetRevision, stillCurrent);
            // Both cache steps are already running; this only waits for the two to end. Neither
            // callback reads its future, so a failed cache step cannot replace the result of a
            // move that is already committed.
            whenFinished(this, source, [this, scope, promise, result, target](QFuture<void>) {
                whenFinished(this, target, [scope, promise, result](QFuture<void>) {
                    scope->dispose();
                    promise.resolve(result);
                });
            });
        });
    return promise.future();
}

} // namespace korvane
