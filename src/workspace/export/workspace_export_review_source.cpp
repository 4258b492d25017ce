/*
 * Holds one review binding and one loaded snapshot for the length of an export. rememberBinding
 * comes first and empties the snapshot, loadFresh then fills it, and the hidden lines and the
 * painter read it while the photos are drawn.
 */
#include "workspace/export/workspace_export_review_source.h"

#include "review/review_gateway.h"

namespace korvane {

WorkspaceExportReviewSource::WorkspaceExportReviewSource(
    const WorkspaceExportReview &review, PageHiddenLineIds pageHidden)
    : m_review(review)
    , m_pageHidden(std::move(pageHidden))
    , m_loaded(std::make_shared<std::optional<ReviewSnapshot>>())
{
}

bool WorkspaceExportReviewSource::rememberBinding()
{
    m_binding = m_review.binding();
    m_loaded = std::make_shared<std::optional<ReviewSnapshot>>();
    return m_binding.has_value();
}

QFuture<bool> WorkspaceExportReviewSource::loadFresh()
{
    // Having nothing to load counts as success; the snapshot stays empty and the review is asked
    // without one.
    if (!m_binding || !m_binding->gateway) {
        return QtFuture::makeReadyFuture(true);
    }
    // Gateways answer on the UI thread, where this runs: then is safe, and the check runs there.
    return m_binding->gateway->loadReview(m_binding->scope, std::nullopt)
        .then([binding = *m_binding, loaded = m_loaded](const ReviewSnapshot &snapshot) {
            // The binding and the snapshot holder were copied into this step, so a later
            // rememberBinding cannot change what is compared or where the result goes. On a
            // mismatch the holder stays empty and the future yields false.
            const bool stillBound = binding.gateway->currentAccountId() == binding.accountId
                && snapshot.scope() == binding.scope && snapshot.actorId() == binding.accountId;
            if (stillBound) {
                *loaded = snapshot;
            }
            return stillBound;
        });
}

QSet<QString> WorkspaceExportReviewSource::hiddenLineIds(const KorvaneCapture &capture) const
{
    QSet<QString> hidden = m_pageHidden ? m_pageHidden(capture.id) : QSet<QString>();
    hidden.unite(m_review.hiddenLineIds(ViewerCapture{ .capture = capture }, *m_loaded));
    return hidden;
}

ViewerExportOverlayPainter WorkspaceExportReviewSource::overlayPainter(
    const KorvaneCapture &capture) const
{
    return m_review.painter(ViewerCapture{ .capture = capture }, *m_loaded);
}

} // namespace korvane
