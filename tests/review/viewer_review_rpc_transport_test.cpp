/*
 * Checks which procedure names the review transport lets through and which review failure a caller
 * sees when the team call beneath it fails. The first test asks the static mapping directly. The
 * second builds a transport over a fake HTTP backend without a session, so the kind of failure
 * that comes back tells how far a call got.
 */
#include "../cloud/cloud_await.h"
#include "../cloud/fake_backend_http.h"
#include "cloud/backend_client.h"
#include "cloud/secure_gotrue_async_storage.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud/viewer_session_storage.h"
#include "review/cloud/viewer_review_rpc_transport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane::viewer_review_rpc_transport_test {
namespace {

using F = ViewerTeamFailure;
using R = ReviewFailure;

// The result itself is dropped: nullopt means the call succeeded, so comparing it with an expected
// kind fails. Exceptions of other types pass through to the test.
std::optional<ReviewFailure> failureOf(QFuture<Json> future)
{
    try {
        testing::await(future);
    } catch (const ReviewException &error) {
        return error.kind();
    }
    return std::nullopt;
}

} // namespace

TEST(ViewerReviewRpcTransport, TeamFailuresBecomeReviewFailures)
{
    struct Case
    {
        ViewerTeamFailure team;
        ReviewFailure load;
        ReviewFailure write;
    };
    // Only unavailable differs between the columns. A load did not change anything, but a write
    // that failed this way may already have been applied, so it is reported as uncertain.
    const std::vector<Case> cases{
        { F::signInRequired, R::signInRequired, R::signInRequired },
        { F::permissionDenied, R::permissionDenied, R::permissionDenied },
        { F::accountChanged, R::accountChanged, R::accountChanged },
        { F::invalidInput, R::invalidInput, R::invalidInput },
        { F::invalidData, R::invalidData, R::invalidData },
        { F::conflict, R::conflict, R::conflict },
        { F::rateLimited, R::rateLimited, R::rateLimited },
        { F::unavailable, R::unavailable, R::uncertain },
        { F::uncertain, R::uncertain, R::uncertain },
        { F::sendFailed, R::uncertain, R::uncertain },
        { F::senderNotConfigured, R::uncertain, R::uncertain },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.team));
        for (const char *read : { "korvane_review_load", "korvane_review_notifications_list" }) {
            EXPECT_EQ(ViewerReviewRpcTransport::reviewFailureOf(c.team, QString::fromLatin1(read)),
                c.load);
        }
        // The acknowledgement is a write although it shares its prefix with the notifications list
        // above, so the prefix alone cannot decide the column.
        for (const char *write : { "korvane_review_add_comment", "korvane_review_notifications_ack",
                 "korvane_review_register_context" }) {
            EXPECT_EQ(ViewerReviewRpcTransport::reviewFailureOf(c.team, QString::fromLatin1(write)),
                c.write);
        }
    }
}

TEST(ViewerReviewRpcTransport, OnlyTheFifteenReviewProceduresReachTheTransport)
{
    EXPECT_EQ(ViewerReviewRpcTransport::procedureNames().size(), 15);
    EXPECT_EQ(ViewerReviewRpcTransport::procedureNames().first(), u"korvane_review_load");
    EXPECT_EQ(ViewerReviewRpcTransport::procedureNames().last(),
        u"korvane_review_notification_preferences_set");

    QTemporaryDir root;
    auto http = std::make_unique<testing::FakeBackendHttp>();
    // Taken before the move empties http, so that the recorded requests can still be read at the
    // end.
    testing::FakeBackendHttp *requests = http.get();
    auto transport = SupabaseViewerCloudTransport::initialize(
        std::make_unique<BackendClient>(std::move(http), nullptr, [] { return 1'700'000'000; }),
        QStringLiteral("korvane.viewer.dev.session"),
        ViewerSessionStorage::open(root.path(), QStringLiteral("korvane.viewer.dev")));
    ViewerReviewRpcTransport reviews(*transport);

    // A review name reaches the team call, which refuses it without a session; any other name
    // is refused before that.
    EXPECT_EQ(failureOf(reviews.reviewRpc(
                  QStringLiteral("korvane_review_push_register"), Json::object())),
        R::signInRequired);
    // A foreign prefix, one letter too many, an empty name and capitals: the name must match whole
    // and in its case.
    for (const char *name :
        { "korvane_team_list", "korvane_review_loads", "", "KORVANE_REVIEW_LOAD" }) {
        EXPECT_EQ(failureOf(reviews.reviewRpc(QString::fromLatin1(name), Json::object())),
            R::invalidInput)
            << name;
    }
    // Covers the accepted name too: without a session it is refused before anything is sent.
    EXPECT_TRUE(requests->requests.isEmpty());
}

} // namespace korvane::viewer_review_rpc_transport_test
