#pragma once

#include "admin/viewer_cloud_account_admin_gateway.h"

#include <functional>

namespace korvane {

class BackendClient;

// The client of the account administration: the review procedure "admin_review_korvane_account"
// and the function "korvane-account-admin", each call bound to the session it began in. It
// keeps no state between calls; a change's identity across calls is its request id.
class SupabaseViewerAccountAdministration : public ViewerCloudAccountAdminGateway
{
public:
    static constexpr auto kReviewTimeout = std::chrono::seconds(15);
    static constexpr auto kChangeTimeout = std::chrono::seconds(35);

    // `accountGeneration` reads the transport's account generation.
    SupabaseViewerAccountAdministration(
        BackendClient &client, std::function<quint64()> accountGeneration);

    QFuture<ViewerAccountAdminReview> reviewViewerAccount(const QString &userId) override;
    QFuture<ViewerAccountAdminResult> changeViewerAccount(ViewerAccountAdminAction action,
        const QString &expectedEmail, const QString &requestId, const QString &userId) override;

    // The failure of a call whose session is still current: a code of the table, a
    // function's or procedure's error, a sign-in error, or anything else; `mutation` for a
    // change, `sent` once it was handed over. Pure, for its table's tests.
    static std::exception_ptr mapFailure(
        const std::exception_ptr &failure, bool mutation, bool sent);

private:
    BackendClient &m_client;
    std::function<quint64()> m_accountGeneration;
};

} // namespace korvane
