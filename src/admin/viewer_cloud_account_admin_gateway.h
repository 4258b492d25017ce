#pragma once

#include "admin/viewer_account_admin.h"

#include <QFuture>

namespace korvane {

// The account administration's two operations, served by SupabaseViewerAccountAdministration
// and by the cloud's administration, which makes a fresh client for every call. Both fail
// only with ViewerAccountAdminException.
class ViewerCloudAccountAdminGateway
{
public:
    virtual ~ViewerCloudAccountAdminGateway() = default;

    // The account's review; `userId` must pass isViewerAccountAdminId.
    virtual QFuture<ViewerAccountAdminReview> reviewViewerAccount(const QString &userId) = 0;
    // One change under `requestId`, which names the operation across retries; `expectedEmail`
    // is the address the account must still have.
    virtual QFuture<ViewerAccountAdminResult> changeViewerAccount(ViewerAccountAdminAction action,
        const QString &expectedEmail, const QString &requestId, const QString &userId) = 0;
};

} // namespace korvane
