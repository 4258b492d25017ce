#pragma once

#include "model/viewer_project_package.h"
#include "review/review_snapshot.h"
#include "review/viewer_review_binding.h"

#include <QPainter>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

namespace korvane {

// The review as exported images and PDFs draw it, given by the page's review hooks. Each call
// takes a snapshot (none: the one the page's review controller holds now), so that all photos
// of one project export show the same review. The default knows no review: nothing bound,
// nothing hidden, nothing drawn.
class WorkspaceExportReview
{
public:
    using Painter = std::function<void(QPainter &painter, const QSizeF &size)>;

    virtual ~WorkspaceExportReview();

    // The review bound to the shown capture now.
    virtual std::optional<ViewerReviewBinding> binding() const { return std::nullopt; }
    // The review the page's controller holds now.
    virtual std::optional<ReviewSnapshot> snapshot() const { return std::nullopt; }
    // The lines an export of `capture` leaves out: those the user hid and those an open
    // request is drawn in place of.
    virtual QSet<QString> hiddenLineIds(
        const ViewerCapture &capture, const std::optional<ReviewSnapshot> &snapshot) const
    {
        Q_UNUSED(capture);
        Q_UNUSED(snapshot);
        return {};
    }
    // Paints the review's shown comments and requests over the finished picture; none when
    // there is nothing to draw.
    virtual Painter painter(
        const ViewerCapture &capture, const std::optional<ReviewSnapshot> &snapshot) const
    {
        Q_UNUSED(capture);
        Q_UNUSED(snapshot);
        return {};
    }
};

} // namespace korvane
