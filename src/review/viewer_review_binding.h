#pragma once

#include "model/viewer_project_package.h"
#include "review/review_scope.h"

#include <QSet>
#include <QString>

#include <memory>

namespace korvane {

class ReviewGateway;

// Which review the screen shows: the gateway that reads and writes it, its scope, the account
// acting, the open package and the selected capture, the sync generation it was made in and
// the captures archived in the project (none for a local review). Made afresh on every
// request, never stored by the page.
struct ViewerReviewBinding
{
    ReviewGateway *gateway = nullptr; // compared by identity; owned by the page
    ReviewScope scope;
    QString actorId;
    std::shared_ptr<const ViewerProjectPackage> package;
    ViewerCapture capture;
    quint64 syncGeneration = 0;
    QSet<QString> archivedCaptureIds;

    // The same gateway, scope, actor, sync generation, capture pin and archived set: the
    // review loaded for one binding still belongs to the other. A capture that cannot be
    // pinned matches nothing.
    bool matches(const ViewerReviewBinding &other) const;
};

} // namespace korvane
