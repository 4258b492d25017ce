/*
 * Runs ViewerStructureGateway against scripted HTTP replies and checks both sides of a call: the
 * body that was sent and the result or exception that came back. A fixture signs in, a test
 * registers a handler for a route, awaits the gateway call, then looks at the last recorded body
 * or the request count. The cases cover loading a structure, acknowledging it, the link actions
 * and the move of a link to another project. The request and reply builders belong together, since
 * decoding a retarget reply compares it with the request that was sent.
 */
#include "base/backend_failures.h"
#include "cloud/backend_client_failures.h"
#include "cloud/viewer_structure_gateway.h"
#include "cloud/viewer_team_exception.h"
#include "cloud_project_gateway_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvane::viewer_structure_gateway_test {
namespace {

using namespace korvane::testing;

const QString kGet = u"POST /rest/v1/rpc/korvane_structure_get"_qs;
const QString kAck = u"POST /rest/v1/rpc/korvane_structure_ack"_qs;
const QString kLive = u"POST /functions/v1/korvane-live-structure"_qs;
// Both link calls must fail with this same text when the account goes away while they wait.
const QString kAccountChanged = u"Račun Korvane se je spremenil."_qs;

// Holds the fields a snapshot needs with empty lists; the version is the part the load cases
// compare.
Json snapshotJson(qint64 version)
{
    return Json{ { "version", version }, { "projectId", "p1" }, { "projectName", "Hiša" },
        { "updatedAt", "2026-03-01T10:00:00Z" }, { "floors", Json::array() },
        { "rooms", Json::array() } };
}

// The two parameters are the parts that decoding checks further down: the project the health
// belongs to and whether the receiver is on. The remaining values describe a link that waits for
// its first delivery, with generation 0 and control epoch 2 already acknowledged.
Json healthJson(const QString &projectId = u"p1"_qs, bool receiverEnabled = true)
{
    return Json{ { "schemaVersion", 1 }, { "projectId", projectId.toStdString() },
        { "companyId", "firma" }, { "sourceProjectId", "tarnel-7" },
        { "state", "waiting_for_delivery" }, { "appliedGeneration", 0 },
        { "receiver", Json{ { "enabled", receiverEnabled }, { "generation", 0 } } },
        { "control",
            Json{ { "pending", false }, { "epoch", 2 }, { "acknowledgedEpoch", 2 },
                { "desiredEnabled", true } } } };
}

// Moves the link from project p0 to p1. The values here are matched by retargetReply(), so a
// change to an identifier or a mapping has to be made in both.
ViewerStructureRetargetRequest retargetRequest()
{
    ViewerStructureRetargetRequest request;
    request.attestation = u"potrdilo"_qs;
    request.expectedCompanyId = u"firma"_qs;
    request.expectedConnectionId = u"c-1"_qs;
    request.expectedControlEpoch = 2;
    request.expectedProjectId = u"p0"_qs;
    request.expectedTargetRevisionKey = digestOf('a');
    request.operationId = u"op-9"_qs;
    request.ownerId = kOwnerId;
    request.projectId = u"p1"_qs;
    request.roomMappings = { { u"r1"_qs, u"s1"_qs }, { u"r2"_qs, u"s2"_qs } };
    request.sourceProjectId = u"tarnel-7"_qs;
    return request;
}

// The connectionId repeats the operationId "op-9" on purpose: decoding takes a new link as
// confirmed only when it carries the operation's identifier, while the old link appears as
// expectedConnectionId.
Json retargetReply()
{
    return Json{ { "status", "retargeted" }, { "operationId", "op-9" }, { "connectionId", "op-9" },
        { "projectId", "p1" }, { "expectedProjectId", "p0" }, { "expectedConnectionId", "c-1" },
        { "companyId", "firma" }, { "sourceProjectId", "tarnel-7" },
        { "roomMappings", Json{ { "r1", "s1" }, { "r2", "s2" } } }, { "health", healthJson() } };
}

// The base class is built first, so its service exists when the gateway is bound to it. The
// sign-in comes last, and the tests pass kOwnerId for the signed-in account and kOtherOwnerId for
// a foreign one.
struct StructureFixture : CloudServiceFixture
{
    ViewerStructureGateway gateway{ *service };

    StructureFixture() { signInAs(); }
};

TEST(ViewerStructureGateway, LoadSendsItsParametersAndReadsTheReply)
{
    // An empty body and the two forms of "no such procedure" all count as no snapshot, not as
    // errors. PGRST202 is PostgREST's code for it and 42883 is PostgreSQL's.
    const struct
    {
        const char *name;
        BackendHttpReply reply;
        std::optional<qint64> version; // of the snapshot read; none for absent
    } rows[] = {
        { "snapshot", jsonReply(200, snapshotJson(4)), 4 },
        { "empty reply", jsonReply(200, Json()), std::nullopt },
        { "missing procedure", restRefusal(404, "PGRST202"), std::nullopt },
        { "missing function", restRefusal(404, "42883"), std::nullopt },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        StructureFixture cloud;
        // The handler keeps a reference to the row, which is sound because the fixture holding it
        // ends with the same loop pass.
        cloud.http->routes.insert(kGet, [&row](const BackendHttpRequest &) { return row.reply; });
        const auto snapshot = await(cloud.gateway.load(kOwnerId, u"p1"_qs, 3));
        EXPECT_EQ(snapshot ? std::optional(snapshot->version) : std::nullopt, row.version);
        const Json sent = cloud.lastBody(kGet);
        // Lists compare in order, so this pins the order of the keys in the body as well as their
        // names.
        EXPECT_EQ(keysOf(sent),
            QStringList(
                { u"p_owner_id"_qs, u"p_project_id"_qs, u"p_team_id"_qs, u"p_known_version"_qs }));
        EXPECT_EQ(sent["p_owner_id"], kOwnerId.toStdString());
        // Without a team the key is still sent, with null as its value, and is not left out.
        EXPECT_TRUE(sent["p_team_id"].is_null());
        EXPECT_EQ(sent["p_known_version"], 3);
    }
}

TEST(ViewerStructureGateway, LoadPassesOtherFailuresOn)
{
    StructureFixture cloud;
    // 42501 is PostgreSQL's code for insufficient privilege. Unlike the 404 cases above it must
    // surface as an exception and not as an absent snapshot.
    cloud.http->routes.insert(
        kGet, [](const BackendHttpRequest &) { return restRefusal(403, "42501"); });
    try {
        await(cloud.gateway.load(kOwnerId, u"p1"_qs, 0, u"team-1"_qs));
        // Reached only when no exception was thrown; without it a silently accepted refusal would
        // pass the test.
        ADD_FAILURE() << "a refusal was taken";
    } catch (const ViewerTeamException &failure) {
        EXPECT_EQ(failure.failure(), ViewerTeamFailure::permissionDenied);
    }
    EXPECT_EQ(cloud.lastBody(kGet)["p_team_id"], "team-1");

    // A second handler for the same route takes over from the refusal. Its reply has a version but
    // lacks the project and list fields, so a successful status with an incomplete body is a
    // format error.
    cloud.http->routes.insert(kGet, [](const BackendHttpRequest &) {
        return jsonReply(200, Json{ { "version", 1 } });
    });
    EXPECT_THROW(await(cloud.gateway.load(kOwnerId, u"p1"_qs)), FormatException);
}

TEST(ViewerStructureGateway, AcknowledgesOnlyTheOwnersProjects)
{
    StructureFixture cloud;
    cloud.http->routes.insert(
        kAck, [](const BackendHttpRequest &) { return jsonReply(200, Json::object()); });
    await(cloud.gateway.acknowledgeApplied(u"installation-1"_qs, 7, kOwnerId, u"p1"_qs));
    EXPECT_EQ(cloud.lastBody(kAck),
        (Json{ { "p_project_id", "p1" }, { "p_generation", 7 }, { "p_client_id", "installation-1" },
            { "p_client_kind", "viewer" } }));

    // A foreign owner makes the call finish normally without sending, so the count stays at the 1
    // request from before.
    await(cloud.gateway.acknowledgeApplied(u"installation-1"_qs, 8, kOtherOwnerId, u"p1"_qs));
    EXPECT_EQ(cloud.http->count(kAck), 1);
}

TEST(ViewerStructureGateway, ConnectionSendsOnlyItsThreeActionsForTheOwner)
{
    StructureFixture cloud;
    cloud.http->routes.insert(kLive, [](const BackendHttpRequest &) {
        return jsonReply(200, Json{ { "health", healthJson() } });
    });
    // Names outside the three actions are turned down before any request. "retarget" has a method
    // of its own, and "BIND" shows that case counts.
    for (const QString &action : { u"retarget"_qs, u"floor_plan_asset"_qs, u"BIND"_qs }) {
        EXPECT_FALSE(await(
            cloud.gateway.connection(action, u"firma"_qs, kOwnerId, u"p1"_qs, u"tarnel-7"_qs)));
    }
    EXPECT_FALSE(await(cloud.gateway.connection(
        u"bind"_qs, u"firma"_qs, kOtherOwnerId, u"p1"_qs, u"tarnel-7"_qs)));
    EXPECT_EQ(cloud.http->count(kLive), 0);

    // The same mapping is passed in each row, yet roomMappings is expected for "bind" alone. The
    // attestation key appears when a value is given and is left out entirely, not sent as null,
    // when there is none.
    const struct
    {
        QString action;
        std::optional<QString> attestation;
        QStringList keys;
    } rows[] = {
        { u"bind"_qs, u"potrdilo"_qs,
            { u"action"_qs, u"projectId"_qs, u"expectedCompanyId"_qs, u"sourceProjectId"_qs,
                u"attestation"_qs, u"roomMappings"_qs } },
        { u"bind"_qs, std::nullopt,
            { u"action"_qs, u"projectId"_qs, u"expectedCompanyId"_qs, u"sourceProjectId"_qs,
                u"roomMappings"_qs } },
        { u"connection_health"_qs, std::nullopt,
            { u"action"_qs, u"projectId"_qs, u"expectedCompanyId"_qs, u"sourceProjectId"_qs } },
        { u"disconnect"_qs, u"potrdilo"_qs,
            { u"action"_qs, u"projectId"_qs, u"expectedCompanyId"_qs, u"sourceProjectId"_qs,
                u"attestation"_qs } },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.action.toStdString());
        const auto health = await(cloud.gateway.connection(row.action, u"firma"_qs, kOwnerId,
            u"p1"_qs, u"tarnel-7"_qs, { row.attestation, { { u"r1"_qs, u"s1"_qs } } }));
        // Stops the test here, since the next line dereferences the optional.
        ASSERT_TRUE(health);
        EXPECT_EQ(health->state, u"waiting_for_delivery"_qs);
        const Json sent = cloud.lastBody(kLive);
        EXPECT_EQ(keysOf(sent), row.keys);
        EXPECT_EQ(sent["action"], row.action.toStdString());
        // Reading the key for the other actions would look up something the body does not have.
        if (row.action == u"bind") {
            EXPECT_EQ(sent["roomMappings"], (Json{ { "r1", "s1" } }));
        }
        EXPECT_EQ(
            cloud.http->requests.last().header("Authorization"), QByteArrayLiteral("Bearer t1"));
    }
}

TEST(ViewerStructureGateway, ConnectionDecodesTheHealthOfTheLinkAskedAbout)
{
    StructureFixture cloud;
    cloud.http->routes.insert(kLive, [](const BackendHttpRequest &) {
        // The call below asks about p1 while the reply describes p2; a well-formed health record
        // is still refused when it belongs to another project.
        return jsonReply(200, Json{ { "health", healthJson(u"p2"_qs) } });
    });
    try {
        await(cloud.gateway.connection(
            u"connection_health"_qs, u"firma"_qs, kOwnerId, u"p1"_qs, u"tarnel-7"_qs));
        ADD_FAILURE() << "the health of another project was taken";
    } catch (const FormatException &failure) {
        EXPECT_EQ(failure.message(), u"Stanje povezave pripada drugemu projektu."_qs);
    }
}

// The account is valid when a call starts and gone when its reply arrives, so a check made only
// before sending would miss it.
TEST(ViewerStructureGateway, ASignOutDuringALinkCallIsAnAccountChange)
{
    StructureFixture cloud;
    // Replies are deferred so that the sign-out inside the handler happens before the gateway sees
    // the answer.
    cloud.http->deferReplies = true;
    cloud.http->routes.insert(kLive, [&cloud](const BackendHttpRequest &) {
        cloud.service->signOut(); // while the function's answer is on its way
        return jsonReply(200, Json{ { "health", healthJson() } });
    });
    // The two calls return different result types; dropping the result in then() gives them the
    // common type QFuture<void>. An exception skips that continuation and still reaches await().
    const auto calls = std::initializer_list<std::function<QFuture<void>()>>{
        [&cloud] {
            return cloud.gateway
                .connection(u"bind"_qs, u"firma"_qs, kOwnerId, u"p1"_qs, u"tarnel-7"_qs)
                .then([](auto) {});
        },
        [&cloud] { return cloud.gateway.retarget(retargetRequest()).then([](auto) {}); },
    };
    for (const auto &call : calls) {
        try {
            await(call());
            ADD_FAILURE() << "the call ended as if the account stayed";
        } catch (const FormatException &failure) {
            EXPECT_EQ(failure.message(), kAccountChanged);
        }
        // The handler signed the account out, so pending work is let through and the account
        // signed in again; otherwise the second call would start without one.
        settle();
        cloud.signInAs();
    }
}

TEST(ViewerStructureGateway, RetargetSendsTheConfirmedStateAndReadsTheNewLink)
{
    StructureFixture cloud;
    cloud.http->routes.insert(
        kLive, [](const BackendHttpRequest &) { return jsonReply(200, retargetReply()); });
    const auto result = await(cloud.gateway.retarget(retargetRequest()));
    // The result is optional because a foreign owner yields none, as the end of this test shows.
    ASSERT_TRUE(result);
    EXPECT_EQ(result->connectionId, u"op-9"_qs);
    EXPECT_EQ(result->roomMappings, retargetRequest().roomMappings);
    EXPECT_TRUE(result->health.receiverEnabled);
    // The old state travels with the new target: the expected project, connection, control epoch
    // and revision key say which state the caller confirmed. The owner is not among the keys sent.
    EXPECT_EQ(keysOf(cloud.lastBody(kLive)),
        QStringList({ u"action"_qs, u"operationId"_qs, u"projectId"_qs, u"expectedProjectId"_qs,
            u"expectedConnectionId"_qs, u"expectedControlEpoch"_qs, u"expectedTargetRevisionKey"_qs,
            u"expectedCompanyId"_qs, u"sourceProjectId"_qs, u"attestation"_qs,
            u"roomMappings"_qs }));
    EXPECT_EQ(cloud.lastBody(kLive)["expectedControlEpoch"], 2);

    // Only the owner differs from the accepted request. The call gives no result, and the count of
    // 1 shows that nothing more was sent.
    ViewerStructureRetargetRequest foreign = retargetRequest();
    foreign.ownerId = kOtherOwnerId;
    EXPECT_FALSE(await(cloud.gateway.retarget(foreign)));
    EXPECT_EQ(cloud.http->count(kLive), 1);
}

TEST(ViewerStructureGateway, RetargetRefusalsTheSiblingActsOnBecomeItsOwn)
{
    // The error name decides, not the status alone: both 409 rows end differently.
    // "retarget_conflict" becomes a retarget exception, while "invalid_request" becomes a team
    // failure of kind invalidInput. The 503 row stays a backend failure. An empty code marks the
    // rows that must not become a retarget exception.
    const struct
    {
        int status;
        const char *error;
        // For the authority refusal the code differs from the backend's error:
        // "source_project_authority_required" comes out as "source_authority_required".
        QString code; // of the retarget refusal; empty when the failure passes on
    } rows[] = {
        { 409, "retarget_conflict", u"retarget_conflict"_qs },
        { 403, "source_project_authority_required", u"source_authority_required"_qs },
        { 503, "retarget_confirmation_pending", {} },
        { 409, "invalid_request", {} },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.error);
        StructureFixture cloud;
        cloud.http->routes.insert(kLive, [&row](const BackendHttpRequest &) {
            return jsonReply(row.status, Json{ { "error", row.error }, { "reason", "x" } });
        });
        try {
            await(cloud.gateway.retarget(retargetRequest()));
            ADD_FAILURE() << "the refusal was taken";
        } catch (const ViewerStructureRetargetException &failure) {
            EXPECT_EQ(failure.code(), row.code);
            // The status is enough to choose the text here, because of the rows with a code just
            // the conflict has status 409.
            EXPECT_EQ(failure.message(),
                row.status == 409
                    ? u"Potrjeno stanje povezave ali projekta se je spremenilo. V Tarnelu začni novo spremembo povezave in ponovno izberi cilj."_qs
                    : u"Tarnel mora sveže potrditi izvorni projekt. Ponovi isto zahtevo iz Tarnela."_qs);
        } catch (const BackendFunctionFailure &failure) {
            // A row that names a code must not end in this handler or the next; the empty check
            // turns such a mix-up into a failure.
            EXPECT_TRUE(row.code.isEmpty());
            EXPECT_EQ(failure.status(), 503);
        } catch (const ViewerTeamException &failure) {
            EXPECT_TRUE(row.code.isEmpty());
            EXPECT_EQ(failure.failure(), ViewerTeamFailure::invalidInput);
        }
    }
}

// Starts from a reply that is accepted and alters one thing per row, so a refusal can be traced to
// that one field.
TEST(ViewerStructureRetargetResult, ChecksTheReplyAgainstWhatWasSent)
{
    const QString notConfirmed = u"Sprememba povezave ni bila potrjena."_qs;
    const QString otherMappings = u"Potrditev vsebuje drugo povezavo prostorov."_qs;
    const struct
    {
        const char *name;
        // Edits the reply in place. The first row leaves it alone and proves that the base reply
        // is valid; without that, the other rows could fail for an unrelated reason.
        std::function<void(Json &)> change;
        // Empty means that decoding must succeed. Extra, changed and missing mappings share one
        // text, while mappings of the wrong JSON type count as not confirmed.
        QString expected;
    } rows[] = {
        { "confirmed", [](Json &) {}, {} },
        { "not an object", [](Json &reply) { reply = Json::array(); }, notConfirmed },
        { "other status", [](Json &reply) { reply["status"] = "pending"; }, notConfirmed },
        { "other operation", [](Json &reply) { reply["operationId"] = "op-1"; }, notConfirmed },
        { "connection is not the operation", [](Json &reply) { reply["connectionId"] = "c-2"; },
            notConfirmed },
        { "other project", [](Json &reply) { reply["projectId"] = "p3"; }, notConfirmed },
        { "other expected connection", [](Json &reply) { reply["expectedConnectionId"] = "c-0"; },
            notConfirmed },
        { "other company", [](Json &reply) { reply["companyId"] = "druga"; }, notConfirmed },
        { "other sibling project", [](Json &reply) { reply["sourceProjectId"] = "tarnel-8"; },
            notConfirmed },
        { "mappings not an object", [](Json &reply) { reply["roomMappings"] = Json::array(); },
            notConfirmed },
        { "one extra mapping", [](Json &reply) { reply["roomMappings"]["r3"] = "s3"; },
            otherMappings },
        { "one changed mapping", [](Json &reply) { reply["roomMappings"]["r2"] = "s9"; },
            otherMappings },
        { "one missing mapping", [](Json &reply) { reply["roomMappings"].erase("r2"); },
            otherMappings },
        { "receiver off", [](Json &reply) { reply["health"] = healthJson(u"p1"_qs, false); },
            u"Nova povezava Korvane ni omogočena."_qs },
        { "health of another project", [](Json &reply) { reply["health"] = healthJson(u"p0"_qs); },
            u"Stanje povezave pripada drugemu projektu."_qs },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Built anew for each row, so that one row's change does not carry over into the next.
        Json reply = retargetReply();
        row.change(reply);
        // Stays empty when decode() returns normally, so one comparison covers both accepted and
        // refused replies.
        QString message;
        try {
            ViewerStructureRetargetResult::decode(reply, retargetRequest());
        } catch (const FormatException &failure) {
            message = failure.message();
        }
        EXPECT_EQ(message, row.expected);
    }
}

} // namespace
} // namespace korvane::viewer_structure_gateway_test
