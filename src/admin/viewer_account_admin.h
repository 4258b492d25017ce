#pragma once

#include "base/json.h"
#include "base/uuid_v4.h"

#include <QString>

#include <optional>

namespace korvane {

// What the account administration works with: the account's state, the three actions and the
// states a change ends in, the review of one account and the result of one change. Both
// records are built only by their readers, which refuse any answer out of shape with
// ViewerAccountAdminException (invalidResponse).

// `unknown` stands for a status a list row did not give; a review never carries it.
enum class ViewerAccountStatus { active, blocked, deleting, unknown };

// On the wire each action is its name.
enum class ViewerAccountAdminAction { block, unblock, deleteAccount }; // "delete" is a keyword

// `pending`: the backend accepted the operation without finishing it; the account stays
// restricted until the same operation (the same request id) is continued.
enum class ViewerAccountAdminResultStatus { active, blocked, deleted, pending };

QString viewerAccountAdminActionName(ViewerAccountAdminAction action);
std::optional<ViewerAccountAdminAction> viewerAccountAdminActionNamed(const QString &name);
// The status a finished action leaves: block gives blocked, unblock active, delete deleted.
ViewerAccountAdminResultStatus viewerAccountAdminFinalStatus(ViewerAccountAdminAction action);

// One account as the review procedure describes it: what it is, what protects it, which
// actions the backend allows now, what a deletion would remove, and an unfinished operation.
struct ViewerAccountAdminReview
{
    QString userId; // lower case
    QString email; // as the backend gives it, 1 to 320 code units
    ViewerAccountStatus accountStatus = ViewerAccountStatus::active;
    bool isAdmin = false;
    bool canBlock = false;
    bool canUnblock = false;
    bool canDelete = false;
    std::optional<QString> deleteBlockReason; // "team_ownership", "storage_ownership_ambiguous", …
    qint64 ownedProjectCount = 0;
    qint64 ownedTeamCount = 0;
    qint64 ownedStorageObjectCount = 0;
    qint64 affectedSharedProjectCount = 0;
    // Both set or neither.
    std::optional<QString> pendingRequestId; // lower case
    std::optional<ViewerAccountAdminAction> pendingAction;

    bool operator==(const ViewerAccountAdminReview &) const = default;

    static ViewerAccountAdminReview fromJson(const Json &json);
};

// The answer to one change.
struct ViewerAccountAdminResult
{
    QString requestId; // lower case
    ViewerAccountAdminAction action = ViewerAccountAdminAction::block;
    QString userId; // lower case
    ViewerAccountAdminResultStatus status = ViewerAccountAdminResultStatus::pending;

    bool operator==(const ViewerAccountAdminResult &) const = default;

    static ViewerAccountAdminResult fromJson(const Json &json);
};

// A UUID of versions 1 to 5 with the standard variant, in either letter case.
bool isViewerAccountAdminId(const QString &text);

// A new request id (a random version-4 UUID in lower case); the caller makes it once per
// operation and keeps it for every retry.
QString newViewerAccountAdminRequestId(const SecureRandomSource &random = openSslRandomBytes);

} // namespace korvane
