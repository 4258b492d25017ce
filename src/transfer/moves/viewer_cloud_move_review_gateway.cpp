/*
 * Makes the two review calls a photo move needs, registering capture contexts and loading a
 * review, as remote procedures of the cloud transport. Each method notes the signed-in account,
 * sends the call and, when the reply arrives, compares the account again before reading the reply.
 * A shared helper then turns the reply into a snapshot or a failure. Refusals before sending and
 * failures afterwards both reach the caller through the returned future.
 */
#include "transfer/moves/viewer_cloud_move_review_gateway.h"

#include "base/json.h"
#include "cloud/cloud_future.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "review/review_failure.h"

#include <QCoreApplication>
#include <QSet>

namespace korvane {

namespace {

// Reads a reply as the snapshot of `scope` seen by `actorId`; anything else is invalid data.
ReviewSnapshot snapshotReplyFor(const Json &reply, const ReviewScope &scope, const QString &actorId)
{
    ReviewSnapshot snapshot = [&] {
        try {
            return ReviewSnapshot::fromJson(reply);
        } catch (const ReviewException &) {
            // A review failure keeps its own reason; any other exception from parsing becomes
            // invalid data, the same result as a mismatched scope or actor.
            throw;
        } catch (...) {
            throw ReviewException(ReviewFailure::invalidData);
        }
    }();
    // Only the snapshot's id is lowered here, because callers pass an `actorId` from
    // `currentAccountId`, which is already in lower case. A reply for "AB12" thus matches "ab12".
    if (snapshot.scope() != scope || snapshot.actorId().toLower() != actorId) {
        throw ReviewException(ReviewFailure::invalidData);
    }
    return snapshot;
}

} // namespace

ViewerCloudMoveReviewGateway::ViewerCloudMoveReviewGateway(SupabaseViewerCloudTransport &transport)
    : m_transport(transport)
{
}

std::optional<QString> ViewerCloudMoveReviewGateway::currentAccountId() const
{
    if (const std::optional<ViewerCloudAccount> account = m_transport.account()) {
        return account->id.toLower();
    }
    return std::nullopt;
}

QFuture<void> ViewerCloudMoveReviewGateway::registerReviewContext(
    const ReviewScope &scope, const QList<ReviewCaptureContext> &contexts)
{
    const std::optional<QString> actor = currentAccountId();
    if (!actor) {
        return failedFuture<void>(ReviewException(ReviewFailure::signInRequired));
    }
    // Contexts are registered only in the account's own scope and never for a team; `loadReview`
    // has no such test before sending.
    if (*actor != scope.ownerId().toLower() || scope.teamId()) {
        return failedFuture<void>(ReviewException(ReviewFailure::permissionDenied));
    }
    QSet<QString> captureIds;
    Json captures = Json::array();
    for (const ReviewCaptureContext &context : contexts) {
        captureIds.insert(context.captureId());
        captures.push_back(context.toJson());
    }
    // The set drops repeated ids, so captures a, b, a give 2 ids for 3 contexts and are refused.
    // Exactly `kMaxContexts` entries still pass, and so does an empty list.
    if (contexts.size() > kMaxContexts || captureIds.size() != contexts.size()) {
        return failedFuture<void>(ReviewException(ReviewFailure::invalidInput));
    }
    Json parameters = Json::object();
    parameters["p_project_id"] = jsonString(scope.projectId());
    parameters["p_revision_key"] = jsonString(scope.revisionKey());
    parameters["p_captures"] = std::move(captures);
    SharedPromise<void> promise;
    whenFinished(QCoreApplication::instance(),
        m_transport.teamRpc(QStringLiteral("korvane_review_register_context"), parameters),
        [this, promise, scope, contexts, actor = *actor](QFuture<Json> done) {
            try {
                // If the call failed, `result()` rethrows its exception, and the catch below hands
                // it to the caller unchanged.
                const Json reply = done.result();
                // The account may have changed while the call was under way. This comes before
                // parsing, so such a reply fails as a changed account and not as invalid data.
                if (currentAccountId() != actor) {
                    throw ReviewException(ReviewFailure::accountChanged);
                }
                const ReviewSnapshot snapshot = snapshotReplyFor(reply, scope, actor);
                // The snapshot must match the contexts that were sent.
                snapshot.validateContextPins(contexts, true);
                // A registration succeeds only if the scope's review is still empty; one request
                // or comment in the reply makes it fail.
                if (!snapshot.requests().isEmpty() || !snapshot.comments().isEmpty()) {
                    throw ReviewException(ReviewFailure::invalidData);
                }
                promise.resolve();
            } catch (...) {
                promise.fail(std::current_exception());
            }
        });
    return promise.future();
}

QFuture<ReviewSnapshot> ViewerCloudMoveReviewGateway::loadReview(const ReviewScope &scope)
{
    const std::optional<QString> actor = currentAccountId();
    if (!actor) {
        return failedFuture<ReviewSnapshot>(ReviewException(ReviewFailure::signInRequired));
    }
    Json parameters = scope.toRpcParameters();
    // Sent as an explicit null, not left out of the parameters.
    parameters["p_capture_id"] = nullptr;
    SharedPromise<ReviewSnapshot> promise;
    whenFinished(QCoreApplication::instance(),
        m_transport.teamRpc(QStringLiteral("korvane_review_load"), parameters),
        [this, promise, scope, actor = *actor](QFuture<Json> done) {
            try {
                const Json reply = done.result();
                if (currentAccountId() != actor) {
                    throw ReviewException(ReviewFailure::accountChanged);
                }
                // Unlike after a registration, requests and comments are accepted here and
                // returned with the snapshot.
                promise.resolve(snapshotReplyFor(reply, scope, actor));
            } catch (...) {
                promise.fail(std::current_exception());
            }
        });
    return promise.future();
}

} // namespace korvane
