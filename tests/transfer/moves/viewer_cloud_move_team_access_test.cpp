/*
 * Checks that team access built on the cloud service's team gateway carries review calls to the
 * backend and follows the signed-in account. Each test signs in and sets up the team service
 * before it dereferences teamGateway() to build the access object. One test stubs two POST routes
 * with snapshotReply and reads the request bodies back, while the other switches the account,
 * disposes the service and watches the signals.
 */
#include "../../cloud/cloud_project_gateway_fixture.h"
#include "../review_comment_fixture.h"

#include "cloud/viewer_cloud_team_gateway.h"
#include "review/review_failure.h"
#include "review/review_gateway.h"
#include "teams/window/viewer_teams_window.h"
#include "transfer/moves/viewer_cloud_move_team_access.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace korvane::viewer_cloud_move_team_access_test {
namespace {

using namespace korvane::testing;

// Both digests have the 64 characters of a SHA-256 in hex, but different letters, so a revision
// key sent in place of a photo digest would not compare equal.
const QString kRevision = QString(64, u'a');
const QString kPhotoSha = QString(64, u'b');
const QString kRegisterRoute = u"POST /rest/v1/rpc/korvane_review_register_context"_s;
const QString kLoadRoute = u"POST /rest/v1/rpc/korvane_review_load"_s;

ReviewScope ownersScope(const QString &owner = kOwnerId)
{
    return ReviewScope(owner, u"hisa"_s, kRevision);
}

QList<ReviewCaptureContext> photoContexts()
{
    return { ReviewCaptureContext(u"p1"_s, { u"plast-1"_s }, kPhotoSha) };
}

// The review the backend answers with, as its JSON.
Json snapshotReply(const ReviewScope &scope, const QList<ReviewComment> &comments = {},
    const QString &actor = kOwnerId)
{
    // The reply goes through ReviewSnapshot and its toJson(), so its shape follows the type that
    // loadReview returns. The third field is true just when the actor owns the scope, as with the
    // default actor and ownersScope().
    return ReviewSnapshot(
        { scope, actor, actor == scope.ownerId(), true, photoContexts(), {}, comments })
        .toJson();
}

TEST(ViewerCloudMoveTeamAccess, RegistersAndLoadsTheOwnersReviewThroughTheBackend)
{
    CloudServiceFixture cloud;
    cloud.signInAs();
    useViewerTeamService(*cloud.service);
    ViewerCloudMoveTeamAccess team(*cloud.service->teamGateway());
    EXPECT_EQ(team.currentAccountId(), kOwnerId);
    cloud.http->routes.insert(kRegisterRoute,
        [](const BackendHttpRequest &) { return jsonReply(200, snapshotReply(ownersScope())); });
    // Unlike the register reply, this one holds a comment, which the size check after loadReview
    // counts.
    cloud.http->routes.insert(kLoadRoute, [](const BackendHttpRequest &) {
        return jsonReply(200,
            snapshotReply(ownersScope(),
                { reviewCommentOn(ownersScope(), photoContexts().front(), kOwnerId) }));
    });

    await(team.reviewGateway().registerReviewContext(ownersScope(), photoContexts()));
    const Json sent = cloud.lastBody(kRegisterRoute);
    // The whole key list is compared, so an extra key such as p_owner_id fails here, although the
    // load request below does carry that one.
    EXPECT_EQ(
        keysOf(sent), (QStringList{ u"p_project_id"_s, u"p_revision_key"_s, u"p_captures"_s }));
    EXPECT_EQ(sent["p_captures"], (Json::array({ photoContexts().front().toJson() })));

    const ReviewSnapshot review =
        await(team.reviewGateway().loadReview(ownersScope(), std::nullopt));
    EXPECT_EQ(review.comments().size(), 1);
    EXPECT_EQ(cloud.lastBody(kLoadRoute)["p_owner_id"], kOwnerId.toStdString());
    EXPECT_TRUE(cloud.lastBody(kLoadRoute)["p_capture_id"].is_null());
}

TEST(ViewerCloudMoveTeamAccess, ReportsAccountChangesUntilTheCloudEnds)
{
    CloudServiceFixture cloud;
    cloud.signInAs();
    useViewerTeamService(*cloud.service);
    ViewerCloudMoveTeamAccess team(*cloud.service->teamGateway());
    QList<std::optional<QString>> seen;
    QObject::connect(&team, &ViewerCaptureMoveTeamAccess::accountIdChanged,
        [&seen](const std::optional<QString> &id) { seen.append(id); });
    int ended = 0;
    QObject::connect(
        &team, &ViewerCaptureMoveTeamAccess::accountStreamEnded, [&ended] { ++ended; });
    cloud.signInAs(u"bor@example.com"_s);
    EXPECT_EQ(team.currentAccountId(), kOtherOwnerId);
    // Stops the test on an empty list, because constLast() needs at least one element.
    ASSERT_FALSE(seen.isEmpty());
    // Just the last report is checked, so further signals during the switch are allowed.
    EXPECT_EQ(seen.constLast(), kOtherOwnerId);

    cloud.service->dispose();
    EXPECT_GE(ended, 1);
    // The access object outlives the disposed service here and must still answer, now with no
    // account.
    EXPECT_FALSE(team.currentAccountId().has_value());
    EXPECT_EQ(cloud.service->teamGateway(), nullptr);
}

} // namespace
} // namespace korvane::viewer_cloud_move_team_access_test
