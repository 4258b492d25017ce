/*
 * Checks a correction request and passes it to the photo warp, either on a background worker or on
 * the calling thread. Both routes share the same checks and rendering function; they differ in how
 * a failure arrives, as an outcome in the future or as an exception.
 */
#include "editing/perspective/photo_perspective_service.h"

#include "base/async.h"
#include "editing/perspective/photo_perspective_exception.h"
#include "model/photo_perspective_correction.h"

#include <QFuture>

namespace korvane {

PerspectiveCorners PhotoPerspectiveService::checkedCorners(
    const PhotoPerspectiveCorrection &correction, const QByteArray &photoBytes,
    std::optional<int> maximumSide)
{
    // The order decides which failure is reported when several inputs are wrong: empty bytes, then
    // the longest side, then the corners.
    if (photoBytes.isEmpty()) {
        throw PhotoPerspectiveException::make(PhotoPerspectiveFailure::emptyPhoto);
    }
    if (maximumSide && *maximumSide <= 0) {
        throw PhotoPerspectiveException::make(
            PhotoPerspectiveFailure::invalidMaximumSide, *maximumSide);
    }
    correction.validate();
    PerspectiveCorners corners;
    const auto points = correction.corners();
    // The index order carries over unchanged, and the warp maps corner 0 to the output's top-left
    // pixel and corner 2 to its bottom-right.
    for (size_t i = 0; i < corners.size(); ++i) {
        corners[i] = QPointF(points[i].x, points[i].y);
    }
    return corners;
}

QFuture<BackgroundOutcome<PhotoPerspectiveRenderResult>> PhotoPerspectiveService::correct(
    const PhotoPerspectiveCorrection &correction, const QByteArray &photoBytes,
    std::optional<int> maximumSide) const
{
    using Outcome = BackgroundOutcome<PhotoPerspectiveRenderResult>;
    PerspectiveCorners corners;
    try {
        // The checks run on the caller's thread, before any work is queued; a failure becomes an
        // already finished future, so callers handle one error path.
        corners = checkedCorners(correction, photoBytes, maximumSide);
    } catch (...) {
        return QtFuture::makeReadyFuture(Outcome::failure(std::current_exception()));
    }
    // Holds copies, so the correction and the photo argument need not outlive this call.
    return runInBackground([corners, photoBytes, maximumSide] {
        return Outcome::capture(
            [&] { return renderPerspectivePhoto(photoBytes, corners, maximumSide); });
    });
}

PhotoPerspectiveRenderResult PhotoPerspectiveService::correctNow(
    const PhotoPerspectiveCorrection &correction, const QByteArray &photoBytes,
    std::optional<int> maximumSide)
{
    return renderPerspectivePhoto(
        photoBytes, checkedCorners(correction, photoBytes, maximumSide), maximumSide);
}

} // namespace korvane
