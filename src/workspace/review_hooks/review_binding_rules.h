#pragma once

#include "base/instant.h"
#include "model/viewer_project_package.h"
#include "review/viewer_review_binding.h"

#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace korvane {

class ReviewGateway;

// What the review needs of a team-shared tab's share: whose project, which cloud revision,
// until when and through which team.
struct ReviewShareRecord
{
    std::optional<QString> ownerId;
    std::optional<QString> projectId;
    QString revisionSha256; // of the shared cloud revision's package
    std::optional<Instant> accessEnd;
    std::optional<QString> teamId;

    bool operator==(const ReviewShareRecord &) const = default;
};

// The page as the review binding reads it at one moment.
struct ReviewBindingFacts
{
    bool disposing = false;
    std::shared_ptr<const ViewerProjectPackage> package;
    std::optional<ViewerCapture> capture; // the selected capture
    bool photoShown = false;
    bool busy = false;
    bool uncommittedEdits = false; // unsaved, unpublished or a pending draft, in any editor
    bool captureArchived = false;
    // Local mode: no cloud project and not team-shared.
    std::optional<QString> cloudProjectId;
    std::optional<QString> cloudOwnerId;
    bool teamShared = false;
    ReviewGateway *localGateway = nullptr;
    ReviewGateway *teamGateway = nullptr; // none without a cloud service
    std::optional<ReviewShareRecord> share;
    // The SHA-256 of the project's latest revision in the cloud library, when it lists one.
    std::optional<QString> latestRevisionSha256;
    Instant now;
    quint64 accountGeneration = 0; // the page's sign-in generation
    QSet<QString> archivedCaptureIds;
};

// Which review is on screen: the local review of a file package, or the cloud or team review
// of the exact cloud revision that is open; none while anything could make it the wrong one
// (edits not committed, busy, an archived capture, an older revision, a passed access end,
// a scope that fails its checks).
std::optional<ViewerReviewBinding> reviewBindingFor(const ReviewBindingFacts &facts);

// The package under local review: the open package of a file tab without uncommitted edits.
std::shared_ptr<const ViewerProjectPackage> verifiedLocalReviewPackage(
    const ReviewBindingFacts &facts);

} // namespace korvane
