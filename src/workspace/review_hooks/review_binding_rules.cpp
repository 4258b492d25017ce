/*
 * Decides from one set of page facts which review binding holds, in functions that keep no state
 * of their own. reviewBindingFor picks the gateway by mode, returns none on a disqualifying fact,
 * and then sets the scope: in local mode from the package's own hash and the signed-in account,
 * otherwise through cloudScope. A caller gets a new answer by passing new facts.
 */
#include "workspace/review_hooks/review_binding_rules.h"

#include "review/review_failure.h"
#include "review/review_gateway.h"
#include "review/viewer_review_contexts.h"

namespace korvane {

namespace {

bool isLocalMode(const ReviewBindingFacts &facts)
{
    return !facts.cloudProjectId && !facts.teamShared;
}

// The scope of a cloud or team review, none when the open package is not the revision that
// the share or the library names.
std::optional<ReviewScope> cloudScope(const ReviewBindingFacts &facts, const QString &actorId)
{
    const ViewerProjectPackage &package = *facts.package;
    const std::optional<ReviewShareRecord> &share = facts.share;
    // The share wins over the tab field by field: a share without an owner falls back to the tab's
    // cloud owner, while the project id may still come from the share.
    const std::optional<QString> owner =
        share && share->ownerId ? share->ownerId : facts.cloudOwnerId;
    const std::optional<QString> project =
        share && share->projectId ? share->projectId : facts.cloudProjectId;
    if (!owner || project != package.project.id) {
        return std::nullopt;
    }
    // With a share only its revision counts, and the library's latest is not looked at. Both sides
    // are lowercased, so "AB12" matches "ab12".
    const std::optional<QString> revisionKey =
        share ? std::optional(share->revisionSha256) : facts.latestRevisionSha256;
    if (!revisionKey || revisionKey->toLower() != package.sha256.toLower()) {
        return std::nullopt;
    }
    // The end instant itself still passes: with an end of 5000, a now of 5000 is accepted and 5001
    // is refused. No end means no limit.
    if (share && share->accessEnd
        && share->accessEnd->microsecondsSinceEpoch < facts.now.microsecondsSinceEpoch) {
        return std::nullopt;
    }
    // The owner's own scope carries no team, even with a share.
    const std::optional<QString> teamId =
        actorId == *owner || !share ? std::nullopt : share->teamId;
    try {
        return viewerReviewScopeForPackage(*revisionKey, *owner, package, teamId);
    } catch (const ReviewException &) {
        return std::nullopt;
    }
}

} // namespace

std::optional<ViewerReviewBinding> reviewBindingFor(const ReviewBindingFacts &facts)
{
    const bool local = isLocalMode(facts);
    ReviewGateway *gateway = local ? facts.localGateway : facts.teamGateway;
    // A null gateway gives no account, so the test of actorId below covers it too.
    const std::optional<QString> actorId =
        gateway ? gateway->currentAccountId() : std::optional<QString>();
    if (facts.disposing || !facts.package || !facts.capture || !facts.photoShown || !actorId
        || facts.busy || facts.uncommittedEdits || facts.captureArchived) {
        return std::nullopt;
    }
    ViewerReviewBinding binding;
    binding.gateway = gateway;
    binding.accountId = *actorId;
    binding.package = facts.package;
    binding.capture = *facts.capture;
    binding.accountGeneration = facts.accountGeneration;
    if (local) {
        try {
            binding.scope =
                viewerReviewScopeForPackage(facts.package->sha256, *actorId, *facts.package);
        } catch (const ReviewException &) {
            return std::nullopt;
        }
        return binding;
    }
    const std::optional<ReviewScope> scope = cloudScope(facts, *actorId);
    if (!scope) {
        return std::nullopt;
    }
    binding.scope = *scope;
    binding.excludedCaptureIds = facts.archivedCaptureIds;
    return binding;
}

std::shared_ptr<const ViewerProjectPackage> verifiedLocalReviewPackage(
    const ReviewBindingFacts &facts)
{
    // Capture, photo and busy state are not asked here, so a package can be under local review
    // while reviewBindingFor returns none.
    if (facts.disposing || !isLocalMode(facts) || facts.uncommittedEdits) {
        return nullptr;
    }
    return facts.package;
}

} // namespace korvane
