/*
 * Derives a review's scope and capture pins from an open package, and checks a loaded snapshot
 * against them. The snapshot check builds its expected pins with the same functions that callers
 * use, so both follow one rule for order and exclusion. Each check throws a ReviewException at the
 * first mismatch.
 */
#include "review/viewer_review_contexts.h"

#include "review/review_failure.h"
#include "review/review_validation.h"

namespace korvane {

ReviewCaptureContext viewerReviewCaptureContext(const ViewerCapture &capture)
{
    QStringList layerIds;
    for (const SketchLayer &layer : capture.capture.document.layers) {
        layerIds.append(layer.id);
    }
    return ReviewCaptureContext(capture.capture.id, layerIds, capture.sha256);
}

QList<ReviewCaptureContext> viewerReviewContextsForPackage(
    const ViewerProjectPackage &package, const QSet<QString> &excludedCaptureIds)
{
    QList<ReviewCaptureContext> contexts;
    QSet<QString> seen;
    for (const ViewerCapture &capture : package.captures) {
        const QString &id = capture.capture.id;
        if (excludedCaptureIds.contains(id)) {
            continue;
        }
        // Tested before the append, so exactly kMaxContexts pins still pass and one more throws.
        // Excluded captures were skipped above and count neither towards the limit nor as
        // duplicates.
        if (seen.contains(id) || contexts.size() == ReviewValidation::kMaxContexts) {
            throw ReviewException(ReviewFailure::invalidData);
        }
        seen.insert(id);
        contexts.append(viewerReviewCaptureContext(capture));
    }
    return contexts;
}

ReviewScope viewerReviewScopeForPackage(const QString &revisionKey, const QString &ownerId,
    const ViewerProjectPackage &package, const std::optional<QString> &teamId)
{
    const ReviewScope scope(ownerId, package.project.id, revisionKey, teamId);
    validateViewerReviewPackageScope(package, scope);
    return scope;
}

void validateViewerReviewPackageScope(const ViewerProjectPackage &package, const ReviewScope &scope)
{
    // Only the package's hash is lowered here; the scope's key is compared as it stands.
    if (scope.projectId() != package.project.id
        || scope.revisionKey() != package.sha256.toLower()) {
        throw ReviewException(ReviewFailure::conflict);
    }
}

void validateViewerReviewSnapshotForPackage(const QString &actorId,
    const ViewerProjectPackage &package, const ReviewScope &scope, const ReviewSnapshot &snapshot,
    const std::optional<QString> &captureId, const QSet<QString> &excludedCaptureIds)
{
    validateViewerReviewPackageScope(package, scope);
    if (!(snapshot.scope() == scope) || snapshot.actorId() != actorId) {
        throw ReviewException(ReviewFailure::invalidData);
    }
    // Comes before the pin check, so an unregistered review is reported as that.
    if (!snapshot.contextRegistered()) {
        throw ReviewException(ReviewFailure::contextNotRegistered);
    }
    // Pins the whole package even when one capture is asked for, so a duplicate or refused capture
    // elsewhere in it fails this check too.
    QList<ReviewCaptureContext> contexts =
        viewerReviewContextsForPackage(package, excludedCaptureIds);
    if (captureId) {
        QList<ReviewCaptureContext> kept;
        for (const ReviewCaptureContext &context : contexts) {
            if (context.captureId() == *captureId) {
                kept.append(context);
            }
        }
        // None kept means the capture is absent from the package or excluded.
        if (kept.size() != 1) {
            throw ReviewException(ReviewFailure::invalidData);
        }
        contexts = kept;
    }
    snapshot.validateContextPins(contexts, true);
}

} // namespace korvane
