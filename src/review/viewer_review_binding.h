#pragma once

#include "model/viewer_project_package.h"
#include "review/review_scope.h"

#include <QSet>
#include <QString>

#include <memory>

namespace korvane {

class ReviewGateway;

// Which review the screen shows: the gateway that reads and writes it, its scope, the account
// the page made it under, the open package and the selected capture, the page's sign-in
// generation and the captures left out of the review's contexts (the archived ones of a cloud
// project; none for a local review). Made afresh on every request, never stored by the page.
struct ViewerReviewBinding
{
    ReviewGateway *gateway = nullptr; // compared by identity; owned by the page
    ReviewScope scope;
    QString accountId;
    std::shared_ptr<const ViewerProjectPackage> package;
    ViewerCapture capture;
    quint64 accountGeneration = 0;
    QSet<QString> excludedCaptureIds;

    // The same gateway, scope, account, sign-in generation, capture pin and excluded set: the
    // review loaded for one binding still belongs to the other. A capture that cannot be
    // pinned matches nothing.
    bool matches(const ViewerReviewBinding &other) const;
};

// What one write or one comment dialog was started for: the binding current then and the
// review controller's binding generation. Tickets are compared by identity (held by pointer),
// so a result is applied only while its own ticket is still current.
struct ViewerReviewTicket
{
    ViewerReviewBinding binding;
    quint64 generation = 0;
};

} // namespace korvane
