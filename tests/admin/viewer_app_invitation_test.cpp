// The app invitation records, their checks and the invitations client on the in-process
// backend: normalisation before sending, both error tables and the receipt's rule.
#include "admin/supabase_viewer_app_invitations.h"
#include "admin/viewer_app_invitation.h"
#include "admin/viewer_app_invitation_exception.h"
#include "admin_fixture.h"
#include "base/service_failures.h"
#include "cloud/backend_client_failures.h"

#include <gtest/gtest.h>

namespace korvane::viewer_app_invitation_test {
namespace {

using namespace korvane::testing;
using F = ViewerAppInvitationFailure;

const QString kId = QStringLiteral("9b2e4c1a-7d3f-4e5a-8b6c-1d2e3f4a5b6c");
// Sending goes through an edge function of this name, while prepare and list call database
// procedures. That is why there are two error tables further down.
const QString kSend = u"korvane-viewer-invitation-email"_qs;

// A valid unsent invitation: the status is ready and sent_at is null. Those two fields have to
// agree, so a case that changes one of them alone produces a refusal.
Json invitationRow()
{
    return Json{ { "invitation_id", kId.toStdString() }, { "recipient_email", "eva@example.com" },
        { "recipient_name", "Eva" }, { "personal_message", nullptr }, { "status", "ready" },
        { "sent_at", nullptr }, { "created_at", "2025-03-05T14:07:00.5+01:00" } };
}

// mapFailure returns an exception pointer, and rethrowing is the way to look inside it. The
// pointer must not be null. A failure of another type is swallowed and gives nullopt, so the
// comparison at the caller fails with a readable value instead of an escaped exception.
std::optional<F> kindOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ViewerAppInvitationException &typed) {
        return typed.failure();
    } catch (...) {
    }
    return std::nullopt;
}

// Unlike kindOf, this runs the read itself, and nullopt means that it succeeded. Exceptions of
// other types are not caught.
std::optional<F> readFailure(const std::function<void()> &read)
{
    try {
        read();
    } catch (const ViewerAppInvitationException &failure) {
        return failure.failure();
    }
    return std::nullopt;
}

struct InvitationFixture : AdminFixture
{
    // The base class is built first, so its transport and generation are ready when the client is
    // made from them. The transport stays in the base here.
    SupabaseViewerAppInvitations client{ transport->client(), generation() };
};

TEST(ViewerAppInvitation, ChecksIdsAndAddresses)
{
    EXPECT_TRUE(isViewerAppInvitationId(kId));
    // Invitation ids are lower case only, which is stricter than the id rule for account
    // administration.
    EXPECT_FALSE(isViewerAppInvitationId(kId.toUpper()));
    const QString id = generateViewerAppInvitationId();
    EXPECT_TRUE(isViewerAppInvitationId(id)) << id.toStdString();
    EXPECT_EQ(id[14], u'4');
    // The length limit falls between the last two rows: "@example.com" has 12 characters, so 242
    // letters make 254, which passes, and 243 make 255, which does not. The domain needs a dot
    // with something on both sides of it, though one letter on each is enough, as in "x.y". White
    // space, a second at sign, angle brackets and control characters are refused.
    const struct
    {
        QString email;
        bool valid;
    } cases[] = {
        { u"eva@example.com"_qs, true },
        { u"eva@mail.example.si"_qs, true },
        { u"eva@example"_qs, false },
        { u"eva@.com"_qs, false }, // the dot needs something before it
        { u"eva@x.y"_qs, true },
        { u"eva@example."_qs, false },
        { u"e va@example.com"_qs, false },
        { u"eva@exa@mple.com"_qs, false },
        { u"<eva>@example.com"_qs, false },
        { u"eva\u0007@example.com"_qs, false },
        { u"a"_qs.repeated(242) + u"@example.com"_qs, true },
        { u"a"_qs.repeated(243) + u"@example.com"_qs, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.email.toStdString());
        EXPECT_EQ(isViewerAppInvitationEmail(c.email), c.valid);
    }
}

TEST(ViewerAppInvitation, ReadsRowsAndPagesStrictly)
{
    const ViewerAppInvitation invitation = ViewerAppInvitation::fromJson(invitationRow());
    // A null message is read as an empty string, so code that uses the record has one empty form
    // to handle.
    EXPECT_EQ(invitation.personalMessage, QString());
    // The row says 14:07:00.5 at +01:00, which is 13:07:00.5 UTC. The half second has to survive
    // the reading.
    EXPECT_EQ(invitation.createdAt, parseStrictIso8601(u"2025-03-05T13:07:00.5Z"_qs));
    // The status and sent_at are checked against each other in both directions: sent needs a time,
    // and a time needs sent. A date without a zone is refused because it does not name one moment.
    const struct
    {
        const char *name;
        std::function<void(Json &)> change;
    } refused[] = {
        { "upper-case id", [](Json &row) { row["invitation_id"] = kId.toUpper().toStdString(); } },
        { "sent without time", [](Json &row) { row["status"] = "sent"; } },
        { "time without sent", [](Json &row) { row["sent_at"] = "2025-03-05T14:07:00Z"; } },
        { "name of 121", [](Json &row) { row["recipient_name"] = std::string(121, 'n'); } },
        { "name with a tab", [](Json &row) { row["recipient_name"] = "E\tva"; } },
        { "status other", [](Json &row) { row["status"] = "queued"; } },
        { "date of 30 February", [](Json &row) { row["created_at"] = "2024-02-30T10:00:00Z"; } },
        { "date without zone", [](Json &row) { row["created_at"] = "2024-02-03T10:00:00"; } },
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        Json row = invitationRow();
        c.change(row);
        EXPECT_EQ(readFailure([&] { ViewerAppInvitation::fromJson(row); }), F::invalidResponse);
    }
    // The name in the table above is refused for a tab, while the message may hold one. The two
    // fields need separate character rules, because the message can run over several lines.
    Json withMessage = invitationRow();
    withMessage["personal_message"] = "Pozdrav,\r\n\tlepo";
    EXPECT_EQ(readFailure([&] { ViewerAppInvitation::fromJson(withMessage); }), std::nullopt)
        << "a message may hold tab, CR and LF";

    // The total of 2 fits the two rows, so the repeated invitation id is what gets refused. The
    // second page has no repeat, but one row is more than its total of 0.
    const Json twice{ { "items", Json::array({ invitationRow(), invitationRow() }) },
        { "total", 2 } };
    EXPECT_EQ(readFailure([&] { ViewerAppInvitationPage::fromJson(twice); }), F::invalidResponse);
    const Json short_{ { "items", Json::array({ invitationRow() }) }, { "total", 0 } };
    EXPECT_EQ(readFailure([&] { ViewerAppInvitationPage::fromJson(short_); }), F::invalidResponse);
    // One row with a total of 26 is what the second page of a list looks like at 25 rows a page.
    EXPECT_EQ(ViewerAppInvitationPage::fromJson(
                  Json{ { "items", Json::array({ invitationRow() }) }, { "total", 26 } })
                  .total,
        26);
}

TEST(ViewerAppInvitationReceipt, AnythingOutOfShapeIsUncertain)
{
    // A receipt is read after a send, so a reply that cannot be understood does not prove that
    // nothing was sent. For this reason the kind is uncertain and not invalidResponse. The status
    // sent needs its time, while sending is accepted without one. Even "failed" and "ready" count
    // as uncertain here.
    const struct
    {
        Json answer;
        std::optional<F> failure;
    } cases[] = {
        { Json{ { "invitation_id", kId.toStdString() }, { "status", "sent" },
              { "sent_at", "2025-03-05T14:07:00Z" } },
            std::nullopt },
        { Json{ { "invitation_id", kId.toStdString() }, { "status", "sending" } }, std::nullopt },
        { Json{ { "invitation_id", kId.toStdString() }, { "status", "failed" } }, F::uncertain },
        { Json{ { "invitation_id", kId.toStdString() }, { "status", "ready" } }, F::uncertain },
        { Json{ { "invitation_id", kId.toStdString() }, { "status", "sent" } }, F::uncertain },
        { Json{ { "invitation_id", kId.toUpper().toStdString() }, { "status", "sending" } },
            F::uncertain },
        { Json::array(), F::uncertain },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer.dump());
        // The id that was sent is passed in for comparison. The upper-case form of the same id
        // does not match it.
        EXPECT_EQ(
            readFailure([&] { ViewerAppInvitationReceipt::fromJson(c.answer, kId); }), c.failure);
    }
}

TEST(SupabaseViewerAppInvitations, PrepareNormalisesChecksAndMatchesTheEcho)
{
    InvitationFixture invitations;
    Json echo = invitationRow();
    echo.erase("recipient_name");
    // The reply captures echo by reference, so the later edits to echo change what the backend
    // answers without registering it again. The variable has to outlive the calls.
    invitations.answerRpc(
        u"viewer_admin_prepare_app_invitation"_qs, [&echo] { return jsonReply(200, echo); });
    const ViewerAppInvitation prepared = await(invitations.client.prepareViewerAppInvitation(
        kId, u" \r\n "_qs, u"  Eva@Example.COM "_qs, u"   "_qs));
    EXPECT_EQ(prepared.recipientName, QString()) << "a missing name matches an empty one";
    EXPECT_EQ(invitations.lastBody(),
        (Json{ { "p_invitation_id", kId.toStdString() }, { "p_recipient_email", "eva@example.com" },
            { "p_recipient_name", "" }, { "p_personal_message", "" } }));

    const int sent = invitations.http->requests.size();
    // The limits apply to what is left after trimming: the last name has 122 characters with its
    // leading space and 121 without it, one too many. The long e-mail is 243 + 12 = 255
    // characters.
    const struct
    {
        const char *name;
        QString id;
        QString email;
        QString recipient;
    } refused[] = {
        { "upper-case id", kId.toUpper(), u"eva@example.com"_qs, u""_qs },
        { "no dot", kId, u"eva@example"_qs, u""_qs },
        { "e-mail of 255", kId, u"a"_qs.repeated(243) + u"@example.com"_qs, u""_qs },
        { "name of 121", kId, u"eva@example.com"_qs, u" "_qs + u"n"_qs.repeated(121) },
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            failureOf<ViewerAppInvitationException>(invitations.client.prepareViewerAppInvitation(
                c.id, QString(), c.email, c.recipient)),
            F::invalidInput);
    }
    EXPECT_EQ(invitations.http->requests.size(), sent) << "nothing sent for arguments out of shape";
    // 120 characters is the longest name that passes, both as an argument and in the reply. The
    // echo has to carry the same name, or the call would fail on the mismatch.
    echo["recipient_name"] = std::string(120, 'n');
    EXPECT_NO_THROW(await(invitations.client.prepareViewerAppInvitation(
        kId, QString(), u"eva@example.com"_qs, u"n"_qs.repeated(120))));

    // The reply is well formed but names another recipient than the one asked for. Accepting it
    // would let the caller go on to send an invitation prepared for someone else.
    echo.erase("recipient_name");
    echo["recipient_email"] = "ana@example.com";
    EXPECT_EQ(failureOf<ViewerAppInvitationException>(invitations.client.prepareViewerAppInvitation(
                  kId, QString(), u"eva@example.com"_qs, QString())),
        F::invalidResponse);
}

TEST(SupabaseViewerAppInvitations, BothErrorTablesAndTheDispatchedSend)
{
    using Client = SupabaseViewerAppInvitations;
    // Every row uses the same HTTP status, 502, so the different results can come only from the
    // body.
    const auto function = [](Json body) {
        return std::make_exception_ptr(BackendFunctionFailure(502, writeJsonBytes(body)));
    };
    // The error word decides first, and the reason is used just where it adds something. With
    // "unauthorized" it is ignored, with "send_failed" and "unavailable" it can pick a more exact
    // kind, and without it the plain kind of that word is used. An unknown word or an empty body
    // gives uncertain, because neither says whether the e-mail went out.
    const struct
    {
        Json body;
        F failure;
    } functionRows[] = {
        { Json{ { "error", "unauthorized" }, { "reason", "x" } }, F::signInRequired },
        { Json{ { "error", "forbidden" } }, F::permissionDenied },
        { Json{ { "error", "invalid_request" } }, F::invalidInput },
        { Json{ { "error", "invalid_invitation" } }, F::invalidInput },
        { Json{ { "error", "rate_limited" } }, F::rateLimited },
        { Json{ { "error", "send_failed" }, { "reason", "sender_auth_failed" } },
            F::senderAuthFailed },
        { Json{ { "error", "send_failed" }, { "reason", "sender_not_configured" } },
            F::senderNotConfigured },
        { Json{ { "error", "send_failed" } }, F::sendFailed },
        { Json{ { "error", "unavailable" }, { "reason", "sender_not_configured" } },
            F::senderNotConfigured },
        { Json{ { "error", "unavailable" } }, F::unavailable },
        { Json{ { "error", "exploded" } }, F::uncertain },
        { Json::object(), F::uncertain },
    };
    for (const auto &row : functionRows) {
        SCOPED_TRACE(row.body.dump());
        EXPECT_EQ(kindOf(Client::mapFailure(function(row.body), true)), row.failure);
    }
    // These are PostgreSQL error codes: 42501 is insufficient privilege, 22023 an invalid
    // parameter, 22004 a null that is not allowed. P0001 is the general code for an error raised
    // by a procedure, and here it stands for the rate limit. A serialization failure, 40001, ends
    // as unavailable.
    const struct
    {
        const char *state;
        F failure;
    } procedureRows[] = {
        { "42501", F::permissionDenied },
        { "22023", F::invalidInput },
        { "22004", F::invalidInput },
        { "P0001", F::rateLimited },
        { "40001", F::unavailable },
    };
    for (const auto &row : procedureRows) {
        SCOPED_TRACE(row.state);
        EXPECT_EQ(kindOf(Client::mapFailure(std::make_exception_ptr(BackendRestFailure(
                                                400, QString::fromLatin1(row.state), u"m"_qs, {})),
                      false)),
            row.failure);
    }

    InvitationFixture invitations;
    // The lambda does nothing but throw, so its return type has to be written out; otherwise it
    // would be deduced as void and not fit the route. A timeout after a send leaves open whether
    // the e-mail went out, and the caller must not take it for a plain failure that can be
    // repeated.
    invitations.http->routes.insert(u"POST /functions/v1/"_qs + kSend,
        [](const BackendHttpRequest &) -> BackendHttpReply { throw TimeoutFailure(); });
    EXPECT_EQ(
        failureOf<ViewerAppInvitationException>(invitations.client.sendViewerAppInvitation(kId)),
        F::uncertain);
    // The same timeout on a list changes nothing on the server, so it maps to unavailable and the
    // user can simply try again.
    invitations.http->routes.insert(u"POST /rest/v1/rpc/viewer_admin_list_app_invitations"_qs,
        [](const BackendHttpRequest &) -> BackendHttpReply { throw TimeoutFailure(); });
    EXPECT_EQ(failureOf<ViewerAppInvitationException>(
                  invitations.client.listViewerAppInvitations(25, 0, QString())),
        F::unavailable)
        << "only a send may have gone out";
}

TEST(SupabaseViewerAppInvitations, ListsCheckTheirArgumentsBeforeSending)
{
    InvitationFixture invitations;
    invitations.answerRpc(u"viewer_admin_list_app_invitations"_qs, [] {
        return jsonReply(200, Json{ { "items", Json::array() }, { "total", 0 } });
    });
    // The two numbers are both 25 but are sent under different names, the limit as p_limit and the
    // offset as p_offset. The search text is trimmed first.
    EXPECT_EQ(await(invitations.client.listViewerAppInvitations(25, 25, u"  eva "_qs)).total, 0);
    EXPECT_EQ(invitations.lastBody(),
        (Json{ { "p_query", "eva" }, { "p_offset", 25 }, { "p_limit", 25 } }));
    // Three calls follow with one bad argument each: a negative offset, a limit of 101 and a query
    // of 201 characters. The unchanged count at the end shows that the client refused them itself
    // and did not leave it to the server.
    const int sent = invitations.http->requests.size();
    EXPECT_EQ(failureOf<ViewerAppInvitationException>(
                  invitations.client.listViewerAppInvitations(25, -1, QString())),
        F::invalidInput);
    EXPECT_EQ(failureOf<ViewerAppInvitationException>(
                  invitations.client.listViewerAppInvitations(101, 0, QString())),
        F::invalidInput);
    EXPECT_EQ(failureOf<ViewerAppInvitationException>(
                  invitations.client.listViewerAppInvitations(25, 0, u"q"_qs.repeated(201))),
        F::invalidInput);
    EXPECT_EQ(invitations.http->requests.size(), sent);
}

} // namespace
} // namespace korvane::viewer_app_invitation_test
