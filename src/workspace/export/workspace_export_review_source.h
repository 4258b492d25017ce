#pragma once

#include "workspace/composition/workspace_export_review.h"
#include "workspace/export/viewer_project_export_flow.h"

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

// The page's review as a project export draws it: the binding in force when the export
// starts, the review loaded afresh for it (without a binding, the one the page holds when the
// photos are drawn), the lines the user hid together with those the review hides, and the
// review's painter. All photos of one export draw from the same loaded review.
class WorkspaceExportReviewSource : public ExportReviewSource
{
public:
    // The lines the user hid on a capture, by its id.
    using PageHiddenLineIds = std::function<QSet<QString>(const QString &captureId)>;

    WorkspaceExportReviewSource(const WorkspaceExportReview &review, PageHiddenLineIds pageHidden);

    bool rememberBinding() override;
    // Loads through the remembered binding's gateway; true when the gateway still acts for the
    // binding's account and the loaded review has the binding's scope and actor.
    QFuture<bool> loadFresh() override;
    QSet<QString> hiddenLineIds(const KorvaneCapture &capture) const override;
    ViewerExportOverlayPainter overlayPainter(const KorvaneCapture &capture) const override;

private:
    const WorkspaceExportReview &m_review;
    PageHiddenLineIds m_pageHidden;
    std::optional<ViewerReviewBinding> m_binding;
    // Made anew for each export, so that a load that ends after its export was given up
    // leaves the next one alone.
    std::shared_ptr<std::optional<ReviewSnapshot>> m_loaded;
};

} // namespace korvane
