// The console's data: the users page and its rows, the installations list and its rows, the
// report's build check and parameters, and both lists through the cloud's administration.
#include "admin/viewer_admin_console_page.h"
#include "admin/viewer_admin_console_user.h"
#include "admin/viewer_admin_transport.h"
#include "admin/viewer_cloud_administration.h"
#include "admin/viewer_installation_observation.h"
#include "admin/viewer_installation_report.h"
#include "admin_fixture.h"
#include "cloud/viewer_admin_console_exception.h"
#include "cloud/viewer_cloud_service.h"

#include <gtest/gtest.h>

namespace korvane::viewer_admin_console_records_test {
namespace {

using namespace korvane::testing;
using F = ViewerAdminConsoleFailure;

const QString kUserA = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");
const QString kUserB = QStringLiteral("6fa459ea-ee8a-4ca4-894e-db77e160355e");
// The form is the prefix "viewer-" followed by a lower-case UUID. The prefix alone is not enough:
// "viewer-windows" is refused further down.
const QString kInstallation = QStringLiteral("viewer-0f1e2d3c-4b5a-4978-8a6b-5c4d3e2f1a0b");
// Exactly 40 lower-case hex digits (16 + 16 + 8). The table below refuses both the upper-case form
// and the first 39 digits.
const QString kCommit = QStringLiteral("0123456789abcdef0123456789abcdef01234567");

// Gives the kind of a console failure, or nullopt when the read succeeds. A test can therefore
// compare against one exact kind, so invalidInput and invalidResponse cannot be mistaken for each
// other. Other exception types pass through and fail the test.
std::optional<F> consoleFailure(const std::function<void()> &read)
{
    try {
        read();
    } catch (const ViewerAdminConsoleException &failure) {
        return failure.failure();
    }
    return std::nullopt;
}

// The row has no account_status or other review field, which is a valid shape of its own: the
// review is an optional addition to a user row.
Json userRow(const QString &id = kUserA)
{
    return Json{ { "user_id", id.toStdString() }, { "email", "eva@example.com" },
        { "is_admin", false }, { "created_at", "2025-01-31T23:00:00Z" },
        { "last_sign_in_at", nullptr } };
}

// The last sighting is written with a +01:00 offset and six fraction digits on a leap day, so this
// default row also exercises the date reader. Both times have to stay in order, with the first
// sighting not after the last.
Json installationRow(const QString &user = kUserA, const char *channel = "dev")
{
    return Json{ { "user_id", user.toStdString() },
        { "installation_id", kInstallation.toStdString() }, { "channel", channel },
        { "version", "0.9.69" }, { "build_number", 104 },
        { "source_commit", kCommit.toStdString() }, { "first_seen_at", "2024-02-01T08:00:00Z" },
        { "last_seen_at", "2024-02-29T23:59:59.123456+01:00" } };
}

TEST(ViewerInstallationReport, TheBuildCheckAsATable)
{
    // The pairs around each limit are the point here. A version part may be 999999 but not
    // 1000000, and "0.09.1" fails for its leading zero. The build number runs from 1 to
    // 2147483647, the largest signed 32-bit value. That is why the field is qint64: 2147483648 has
    // to reach the check without wrapping. The channel has to be "dev" or "work" in lower case.
    const struct
    {
        const char *version;
        qint64 build;
        const char *channel;
        QString commit;
        bool valid;
    } cases[] = {
        { "0.9.69", 104, "dev", kCommit, true },
        { "999999.0.0", 2147483647, "work", kCommit, true },
        { "1000000.0.0", 1, "dev", kCommit, false },
        { "0.09.1", 1, "dev", kCommit, false },
        { "0.9", 1, "dev", kCommit, false },
        { "0.9.69", 0, "dev", kCommit, false },
        { "0.9.69", 2147483648, "dev", kCommit, false },
        { "0.9.69", 1, "DEV", kCommit, false },
        { "0.9.69", 1, "beta", kCommit, false },
        { "0.9.69", 1, "dev", kCommit.toUpper(), false },
        { "0.9.69", 1, "dev", kCommit.left(39), false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + std::to_string(c.build) + " " + c.channel);
        EXPECT_EQ(ViewerInstallationReport::validBuild(QString::fromLatin1(c.version), c.build,
                      QString::fromLatin1(c.channel), c.commit),
            c.valid);
    }
}

TEST(ViewerInstallationReport, ParametersKeepTheirOrderAndAReportOutOfShapeFails)
{
    const ViewerInstallationReport report =
        ViewerInstallationReport::make(u"dev"_qs, kInstallation, u"0.9.69"_qs, 104, kCommit);
    const Json parameters = report.toRpcParameters();
    // The keys are collected by iteration because comparing whole objects need not show their
    // order. The expected order is not alphabetical, where p_build_number would come first, so a
    // JSON type that sorts its keys would fail here.
    std::vector<std::string> keys;
    for (const auto &[key, value] : parameters.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys,
        (std::vector<std::string>{
            "p_installation_id", "p_version", "p_build_number", "p_channel", "p_source_commit" }));
    EXPECT_EQ(parameters["p_build_number"], 104);
    // The check runs in make, so a report with a bad installation id cannot be built this way and
    // never gets as far as its parameters.
    EXPECT_THROW(
        ViewerInstallationReport::make(u"dev"_qs, u"viewer-windows"_qs, u"0.9.69"_qs, 104, kCommit),
        ViewerInstallationReportingException);
    // EXPECT_THROW would show the type but not the text, so the exception is caught by hand. The
    // ADD_FAILURE is then needed, since without it a call that does not throw would pass silently.
    try {
        ViewerInstallationReport::make(u"stable"_qs, kInstallation, u"0.9.69"_qs, 104, kCommit);
        ADD_FAILURE() << "a channel other than dev and work";
    } catch (const ViewerInstallationReportingException &failure) {
        EXPECT_EQ(failure.message(), u"Podatka o različici Vovirovu ni bilo mogoče potrditi."_qs);
    }
}

TEST(ViewerAdminConsoleUser, ReadsRowsWithAndWithoutAReview)
{
    Json row = userRow();
    // With the e-mail gone, the account_status set below is ignored rather than refused, although
    // the other review fields are missing. The e-mail comes out as an empty string; QString()
    // compares equal to any empty string, null or not.
    row.erase("email");
    row["account_status"] = "blocked";
    const ViewerAdminConsoleUser plain = ViewerAdminConsoleUser::fromJson(row);
    EXPECT_EQ(plain.email, QString());
    EXPECT_EQ(plain.accountStatus, ViewerAccountStatus::unknown)
        << "a row without e-mail never carries a review";
    // Times are compared as parsed values, so the expected side uses the same strict parser as the
    // reader.
    EXPECT_EQ(plain.createdAt, parseStrictIso8601(u"2025-01-31T23:00:00Z"_qs));
    EXPECT_EQ(plain.lastSignInAt, std::nullopt);

    Json reviewed = userRow();
    const Json review{ { "account_status", "blocked" }, { "can_block", false },
        { "can_unblock", true }, { "can_delete", false },
        { "delete_block_reason", "team_ownership" }, { "owned_project_count", 1 },
        { "owned_team_count", 1 }, { "owned_storage_object_count", 0 },
        { "affected_shared_project_count", 0 } };
    // The review fields sit flat beside the user's own fields, not in a nested object, so they are
    // merged key by key into the row.
    for (const auto &[key, value] : review.items()) {
        reviewed[key] = value;
    }
    const ViewerAdminConsoleUser user = ViewerAdminConsoleUser::fromJson(reviewed);
    EXPECT_EQ(user.accountStatus, ViewerAccountStatus::blocked);
    EXPECT_TRUE(user.canUnblock);
    EXPECT_EQ(user.deleteBlockReason, u"team_ownership"_qs);

    // Day 32, hour 24 and year 0 have the right number of digits and fail on their values, so a
    // check of the pattern alone would let them through. Seven fraction digits are one more than
    // the six used in the installation row. The long id is a valid one with a digit added, 37
    // characters in place of 36.
    const struct
    {
        const char *name;
        std::function<void(Json &)> change;
    } refused[] = {
        { "is_admin as text", [](Json &r) { r["is_admin"] = "false"; } },
        { "day 32 of January", [](Json &r) { r["created_at"] = "2025-01-32T10:00:00Z"; } },
        { "hour 24", [](Json &r) { r["last_sign_in_at"] = "2025-01-31T24:00:00Z"; } },
        { "seven fraction digits",
            [](Json &r) { r["created_at"] = "2025-01-31T10:00:00.1234567Z"; } },
        { "year 0", [](Json &r) { r["created_at"] = "0000-01-01T00:00:00Z"; } },
        { "id too long", [](Json &r) { r["user_id"] = (kUserA + u'0').toStdString(); } },
        { "e-mail of 321", [](Json &r) { r["email"] = std::string(321, 'e'); } },
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        Json bad = userRow();
        c.change(bad);
        EXPECT_EQ(
            consoleFailure([&] { ViewerAdminConsoleUser::fromJson(bad); }), F::invalidResponse);
    }
}

TEST(ViewerAdminConsolePage, RefusesMoreRowsThanItsTotal)
{
    using Page = ViewerAdminConsolePage<ViewerAdminConsoleUser>;
    // The page reader does not know its row type: it is given the function that reads one row.
    // Here that is the user reader, and its refusals come out of the page with the same exception
    // type.
    const auto read = [](const Json &json) {
        return Page::fromJson(json, &ViewerAdminConsoleUser::fromJson);
    };
    EXPECT_EQ(read(Json{ { "items", Json::array() }, { "total", 0 } }), Page{});
    // The first and third rows are the same user. The last check in this test accepts them, so
    // this page does not look for repeated rows, unlike the installations list below.
    const Json three = Json::array({ userRow(), userRow(kUserB), userRow() });
    EXPECT_EQ(consoleFailure([&] {
        read(Json{ { "items", three }, { "total", 2 } });
    }),
        F::invalidResponse);
    EXPECT_EQ(consoleFailure([&] {
        read(Json{ { "items", three }, { "total", -1 } });
    }),
        F::invalidResponse);
    // A total of 45 with 3 rows is normal, because the total counts the whole list and the items
    // are one page of it. The reverse, 3 rows with a total of 2, cannot be true and is refused
    // above.
    EXPECT_EQ(read(Json{ { "items", three }, { "total", 45 } }).items.size(), 3);
}

TEST(ViewerInstallationObservation, ChecksIdsRowsAndDates)
{
    // Both accounts are asked for but the rows belong to the first one, so an account without
    // installations is no error. The two rows differ only in their channel, which is enough to
    // make them distinct.
    const QList<ViewerInstallationObservation> rows = ViewerInstallationObservation::parseList(
        Json{ { "items", Json::array({ installationRow(), installationRow(kUserA, "work") }) } },
        { kUserA, kUserB });
    ASSERT_EQ(rows.size(), 2) << "one installation on two channels gives two rows";
    EXPECT_EQ(rows[0].lastSeenAt, parseStrictIso8601(u"2024-02-29T22:59:59.123456Z"_qs))
        << "29 February 2024 23:59:59.123456+01:00 is 22:59:59.123456 UTC on the same day";

    // An empty list, a repeated id, an upper-case id and a version 6 id. The kind is invalidInput
    // because these come from the caller; the same sort of mistake in a reply is invalidResponse.
    // The upper-case id is refused here, although the account administration's id rule accepts
    // either case.
    const QStringList refusedIds[] = { {}, { kUserA, kUserA }, { kUserA.toUpper() },
        { u"3f2504e0-4f89-61d3-9a0c-0305e82c3301"_qs } };
    for (const QStringList &ids : refusedIds) {
        EXPECT_EQ(consoleFailure([&] { ViewerInstallationObservation::validateUserIds(ids); }),
            F::invalidInput);
    }
    // Each list breaks one rule while the rest of its rows stays valid. The foreign user has a
    // well-formed id that was not among the ids asked for, so the reader ties the reply to its
    // request.
    const struct
    {
        const char *name;
        Json items;
    } refused[] = {
        { "a foreign user",
            Json::array({ installationRow(u"9b2e4c1a-7d3f-4e5a-8b6c-1d2e3f4a5b6c"_qs) }) },
        { "a repeated row", Json::array({ installationRow(), installationRow() }) },
        { "30 February", Json::array({ [] {
             // The lambda is called on the spot, which allows one field of a fresh row to be
             // changed inside the table. The year 2024 is a leap year, so 29 February would pass
             // and the 30th does not.
             Json row = installationRow();
             row["first_seen_at"] = "2024-02-30T08:00:00Z";
             return row;
         }() }) },
        { "first seen after last", Json::array({ [] {
             Json row = installationRow();
             // The default last sighting is 29 February 22:59:59 UTC, so 1 March 08:00 UTC comes
             // after it. Both dates are valid alone; their order is what fails.
             row["first_seen_at"] = "2024-03-01T08:00:00Z";
             return row;
         }() }) },
        { "an offset hour of 24", Json::array({ [] {
             Json row = installationRow();
             // The local time is valid, so the refusal has to come from the offset itself.
             row["last_seen_at"] = "2024-02-29T10:00:00+24:00";
             return row;
         }() }) },
        { "a channel of another build", Json::array({ installationRow(kUserA, "beta") }) },
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(consoleFailure([&] {
            ViewerInstallationObservation::parseList(Json{ { "items", c.items } }, { kUserA });
        }),
            F::invalidResponse);
    }
}

// The order of the members matters, as they are built from top to bottom. The service takes a
// callback that reads cacheFolder, so the folder comes first, and the administration is built from
// the service. The callback holds this, so a fixture must not be copied or moved. The transport is
// moved out of the base, so tests go through the service from here on.
struct ConsoleFixture : AdminFixture
{
    QString cacheFolder = cacheRoot();
    ViewerCloudService service{ std::move(transport), [this] { return cacheFolder; } };
    ViewerCloudAdministration administration{ service };

    // The body of a destructor runs before the members are destroyed, so the service is shut down
    // while the administration, the folder and the base with its fake backend still exist.
    ~ConsoleFixture() { service.dispose(); }
};

TEST(ViewerCloudAdministration, TheUsersListChecksItsArgumentsAndMapsRefusals)
{
    ConsoleFixture console;
    console.answerRpc(u"admin_list_korvane_viewer_users"_qs, [] {
        return jsonReply(200, Json{ { "items", Json::array({ userRow() }) }, { "total", 1 } });
    });
    // The spaces around the search text are removed before sending: "  eva " goes out as "eva" in
    // the body checked next.
    EXPECT_EQ(await(console.administration.listViewerUsers(20, 0, u"  eva "_qs)).items.size(), 1);
    EXPECT_EQ(
        console.lastBody(), (Json{ { "p_query", "eva" }, { "p_offset", 0 }, { "p_limit", 20 } }));
    // The count is taken after the good call and compared after the bad ones. It shows that they
    // were stopped before a request was made, which the failure kind alone would not prove.
    const int sent = console.http->requests.size();
    // The longest query that passes is 200 characters; the next call uses 201 and is refused.
    EXPECT_NO_THROW(ViewerAdminTransport::adminPageParameters(u"q"_qs.repeated(200), 0));
    EXPECT_EQ(failureOf<ViewerAdminConsoleException>(
                  console.administration.listViewerUsers(20, 0, u"q"_qs.repeated(201))),
        F::invalidInput);
    EXPECT_EQ(failureOf<ViewerAdminConsoleException>(
                  console.administration.listViewerUsers(20, -1, QString())),
        F::invalidInput);
    EXPECT_EQ(console.http->requests.size(), sent) << "nothing sent for arguments out of shape";

    // Registering the same procedure again replaces its reply for the calls that follow. The code
    // 42501 is PostgreSQL's insufficient privilege, and the user sees a text of the viewer's own,
    // not the server's "denied".
    console.answerRpc(u"admin_list_korvane_viewer_users"_qs, [] {
        return jsonReply(403, Json{ { "code", "42501" }, { "message", "denied" } });
    });
    try {
        await(console.administration.listViewerUsers(20, 0, QString()));
        ADD_FAILURE() << "a refusal";
    } catch (const ViewerAdminConsoleException &failure) {
        EXPECT_EQ(failure.message(), u"Ta račun nima pravice za upravljanje uporabnikov."_qs);
    }
    // The row has an e-mail, so its account_status is read as part of a review and not ignored. A
    // bad field of the row itself gives invalidResponse when read directly, but a bad review
    // reaches the caller of the list as unavailable.
    Json badReview = userRow();
    badReview["account_status"] = "gone";
    console.answerRpc(u"admin_list_korvane_viewer_users"_qs, [badReview] {
        return jsonReply(200, Json{ { "items", Json::array({ badReview }) }, { "total", 1 } });
    });
    EXPECT_EQ(failureOf<ViewerAdminConsoleException>(
                  console.administration.listViewerUsers(20, 0, QString())),
        F::unavailable)
        << "an embedded review out of shape is an unavailable list";
}

TEST(ViewerCloudAdministration, TheInstallationsListIsBoundToItsAccount)
{
    ConsoleFixture console;
    console.answerRpc(u"admin_list_korvane_viewer_installations"_qs, [] {
        return jsonReply(200, Json{ { "items", Json::array({ installationRow() }) } });
    });
    EXPECT_EQ(await(console.administration.listViewerInstallations({ kUserA, kUserB })).size(), 1);
    EXPECT_EQ(console.lastBody(),
        (Json{ { "p_user_ids", Json::array({ kUserA.toStdString(), kUserB.toStdString() }) } }));
    // The sign-out happens while the request is being answered. The reply itself is well formed,
    // so what fails is the account: a result asked for under one account must not be handed over
    // after that account has gone.
    console.answerRpc(u"admin_list_korvane_viewer_installations"_qs, [&console] {
        await(console.service.signOut());
        return jsonReply(200, Json{ { "items", Json::array() } });
    });
    EXPECT_EQ(failureOf<ViewerAdminConsoleException>(
                  console.administration.listViewerInstallations({ kUserA })),
        F::accountChanged);
    // The account is already signed out when this call starts, so the kind is signInRequired and
    // not accountChanged.
    EXPECT_EQ(failureOf<ViewerAdminConsoleException>(
                  console.administration.listViewerInstallations({ kUserA })),
        F::signInRequired);
    // The account is still signed out, yet the answer is now unavailable: a disposed service is
    // reported ahead of a missing sign-in. The fixture's destructor calls dispose again, so a
    // second call has to be harmless.
    console.service.dispose();
    EXPECT_EQ(failureOf<ViewerAdminConsoleException>(
                  console.administration.listViewerInstallations({ kUserA })),
        F::unavailable);
}

} // namespace
} // namespace korvane::viewer_admin_console_records_test
