#pragma once

#include "review/review_gateway.h"

namespace korvane {

class SupabaseViewerCloudTransport;

// The cloud review service as far as a photo move needs it: registering the capture pins of a
// revision and loading the review of a scope, through the transport's guarded procedure calls
// ("korvane_review_register_context", "korvane_review_load"). Trusts no reply: each must be
// a valid snapshot of exactly the scope asked for and of the account that asked, and a reply
// that arrives after the account changed fails as accountChanged.
class ViewerCloudMoveReviewGateway : public ReviewGateway
{
public:
    static constexpr qsizetype kMaxContexts = 5000;

    explicit ViewerCloudMoveReviewGateway(SupabaseViewerCloudTransport &transport);

    std::optional<QString> currentAccountId() const override;
    QFuture<void> registerReviewContext(
        const ReviewScope &scope, const QList<ReviewCaptureContext> &contexts) override;
    QFuture<ReviewSnapshot> loadReview(const ReviewScope &scope) override;

private:
    SupabaseViewerCloudTransport &m_transport;
};

} // namespace korvane
