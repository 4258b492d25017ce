#pragma once

#include "cloud/viewer_team_exception.h"
#include "review/cloud/review_rpc_transport.h"
#include "review/review_failure.h"

#include <QStringList>

namespace korvane {

class SupabaseViewerCloudTransport;

// The review procedures, over the cloud transport's team procedure call: only the review
// procedures' names pass, and team failures become review failures.
class ViewerReviewRpcTransport : public ReviewRpcTransport
{
public:
    explicit ViewerReviewRpcTransport(SupabaseViewerCloudTransport &transport);

    // Any other name fails with invalidInput and is not sent.
    QFuture<Json> reviewRpc(const QString &name, const Json &parameters) override;

    // The names that pass, in their fixed order.
    static const QStringList &procedureNames();
    // The review failure of a team failure of procedure `name`.
    static ReviewFailure reviewFailureOf(ViewerTeamFailure failure, const QString &name);

private:
    SupabaseViewerCloudTransport &m_transport;
};

} // namespace korvane
