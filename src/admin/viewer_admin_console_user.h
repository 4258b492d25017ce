#pragma once

#include "admin/viewer_account_admin.h"
#include "base/instant.h"
#include "base/json.h"

#include <optional>

namespace korvane {

// One account of the administration console's users list, with the fields of its embedded
// account review when the row carries one.
struct ViewerAdminConsoleUser
{
    static constexpr qsizetype kMaxEmailLength = 320;

    QString userId;
    QString email; // "" when the backend gives none
    bool isAdmin = false;
    std::optional<Instant> createdAt; // UTC
    std::optional<Instant> lastSignInAt; // UTC
    // From the embedded review; unknown, false and none without one.
    ViewerAccountStatus accountStatus = ViewerAccountStatus::unknown;
    bool canBlock = false;
    bool canUnblock = false;
    bool canDelete = false;
    std::optional<QString> deleteBlockReason;
    std::optional<QString> pendingRequestId;
    std::optional<ViewerAccountAdminAction> pendingAction;

    bool operator==(const ViewerAdminConsoleUser &) const = default;

    // Throws ViewerAdminConsoleException (invalidResponse) for a row out of shape, and the
    // review's ViewerAccountAdminException for an embedded review out of shape.
    static ViewerAdminConsoleUser fromJson(const Json &json);
};

} // namespace korvane
