// The account review and change result readers, the id rule and the request ids.
#include "admin/viewer_account_admin.h"
#include "admin/viewer_account_admin_exception.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvane::viewer_account_admin_test {
namespace {

// Both ids are lower-case UUIDs of version 4 with a valid variant digit (9 and 8), so an id from
// here is never the cause of a refusal unless a case replaces it.
const char *const kUser = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
const char *const kRequest = "6fa459ea-ee8a-4ca4-894e-db77e160355e";

// The base row is accepted as it stands, so a case that changes one field knows that field caused
// the refusal. The two pending fields are both null here, because the reader takes them as a pair.
// Each call builds a new object, so changes in one case do not reach the next.
Json reviewRow()
{
    return Json{ { "user_id", kUser }, { "email", "Eva@Example.com" },
        { "account_status", "active" }, { "is_admin", false }, { "can_block", true },
        { "can_unblock", false }, { "can_delete", true }, { "delete_block_reason", nullptr },
        { "owned_project_count", 3 }, { "owned_team_count", 1 },
        { "owned_storage_object_count", 12 }, { "affected_shared_project_count", 2 },
        { "pending_request_id", nullptr }, { "pending_action", nullptr } };
}

// True means exactly one thing: the reader threw its own exception with the kind invalidResponse.
// A normal return and another kind of the same exception both give false. An exception of another
// type is not caught here and fails the running test in GoogleTest.
bool refused(const std::function<void()> &read)
{
    try {
        read();
    } catch (const ViewerAccountAdminException &failure) {
        return failure.failure() == ViewerAccountAdminFailure::invalidResponse;
    }
    return false;
}

TEST(ViewerAccountAdminReview, KeepsAWellFormedReview)
{
    Json row = reviewRow();
    // Upper-case input checks two things at once: the id rule takes either case, and the reader
    // lowers what it stores. The expected values below are the lower-case constants. Code that
    // compares ids later can rely on this one form.
    row["user_id"] = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";
    // The request id and the action have to be set together. With one of them left null the row
    // would be refused, as the table in the next test shows.
    row["pending_request_id"] = "6FA459EA-EE8A-4CA4-894E-DB77E160355E";
    row["pending_action"] = "delete";
    const ViewerAccountAdminReview review = ViewerAccountAdminReview::fromJson(row);
    EXPECT_EQ(review.userId, QString::fromLatin1(kUser)) << "ids are kept in lower case";
    EXPECT_EQ(review.email, QStringLiteral("Eva@Example.com")) << "the e-mail is kept as given";
    EXPECT_EQ(review.accountStatus, ViewerAccountStatus::active);
    EXPECT_EQ(review.pendingRequestId, QString::fromLatin1(kRequest));
    EXPECT_EQ(review.pendingAction, ViewerAccountAdminAction::deleteAccount);
    EXPECT_EQ(review.ownedStorageObjectCount, 12);
    // A JSON null for the reason becomes an empty optional, not an empty string.
    EXPECT_EQ(review.deleteBlockReason, std::nullopt);
}

TEST(ViewerAccountAdminReview, RefusesEveryRowOutOfShape)
{
    // Each entry breaks one rule on a row that is otherwise accepted. The long e-mail is 311
    // letters plus the 10 characters of "@example.c", which makes 321. The status "Active" shows
    // that status words are matched by case, unlike ids. The word "unknown" is refused as input
    // although the status type has a value of that name. A missing flag fails just like one of the
    // wrong type, so no default is filled in.
    const struct
    {
        const char *name;
        std::function<void(Json &)> change;
    } cases[] = {
        { "status unknown", [](Json &row) { row["account_status"] = "unknown"; } },
        { "status other", [](Json &row) { row["account_status"] = "Active"; } },
        { "request id without action", [](Json &row) { row["pending_request_id"] = kRequest; } },
        { "action without request id", [](Json &row) { row["pending_action"] = "block"; } },
        { "another action",
            [](Json &row) {
                // Both pending fields are set, so the pair rule is met and the unknown action word
                // alone is left to cause the refusal.
                row["pending_request_id"] = kRequest;
                row["pending_action"] = "archive";
            } },
        { "user id of version 6",
            [](Json &row) { row["user_id"] = "3f2504e0-4f89-61d3-9a0c-0305e82c3301"; } },
        { "empty e-mail", [](Json &row) { row["email"] = ""; } },
        { "e-mail of 321", [](Json &row) { row["email"] = std::string(311, 'a') + "@example.c"; } },
        { "control character", [](Json &row) { row["email"] = "a\x7f@example.com"; } },
        { "flag as text", [](Json &row) { row["can_block"] = "true"; } },
        { "missing flag", [](Json &row) { row.erase("is_admin"); } },
        { "negative count", [](Json &row) { row["owned_team_count"] = -1; } },
        { "fractional count", [](Json &row) { row["owned_project_count"] = 1.5; } },
        { "reason of 81", [](Json &row) { row["delete_block_reason"] = std::string(81, 'r'); } },
        { "not an object", [](Json &row) { row = Json::array(); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy per case is needed because the change edits the row in place, and one case
        // even replaces the whole object with an array.
        Json row = reviewRow();
        c.change(row);
        EXPECT_TRUE(refused([&] { ViewerAccountAdminReview::fromJson(row); }));
    }
}

TEST(ViewerAccountAdminResult, ActionAndStatusMustBelongTogether)
{
    // A finished status has to match its action: block gives blocked, unblock gives active, delete
    // gives deleted. The status pending goes with all three, since it says nothing yet about the
    // outcome. The refused rows use words that are valid on their own but belong to another
    // action, except "gone", which is not a status at all.
    const struct
    {
        const char *action;
        const char *status;
        bool accepted;
    } cases[] = {
        { "block", "blocked", true },
        { "unblock", "active", true },
        { "delete", "deleted", true },
        { "block", "pending", true },
        { "unblock", "pending", true },
        { "delete", "pending", true },
        { "unblock", "blocked", false },
        { "block", "deleted", false },
        { "delete", "active", false },
        { "block", "gone", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.status);
        const Json answer{ { "request_id", kRequest }, { "user_id", kUser }, { "action", c.action },
            { "status", c.status } };
        // The answer carries no error_code in these cases, so that field may be left out.
        EXPECT_EQ(!refused([&] { ViewerAccountAdminResult::fromJson(answer); }), c.accepted);
    }
    // The block and blocked pair is accepted in the table above, so the empty error_code is what
    // causes this refusal. Absent and empty are therefore different: the first is fine, the second
    // is not.
    EXPECT_TRUE(refused([] {
        ViewerAccountAdminResult::fromJson(Json{ { "request_id", kRequest }, { "user_id", kUser },
            { "action", "block" }, { "status", "blocked" }, { "error_code", "" } });
    })) << "an error code, when given, is 1 to 80 characters";
}

TEST(ViewerAccountAdminIds, TheRuleTakesVersionsOneToFiveInEitherCase)
{
    EXPECT_TRUE(isViewerAccountAdminId(QString::fromLatin1(kUser)));
    EXPECT_TRUE(isViewerAccountAdminId(QString::fromLatin1(kUser).toUpper()));
    // Version 1 with the variant digit b and one upper-case letter, so mixed case within a single
    // id passes too.
    EXPECT_TRUE(isViewerAccountAdminId(QStringLiteral("3f2504e0-4f89-11d3-bA0c-0305e82c3301")));
    // The next three each miss by one detail: version 6, the variant digit c, and a trailing
    // space. The last shows that the rule does not trim, so callers have to pass the bare id.
    EXPECT_FALSE(isViewerAccountAdminId(QStringLiteral("3f2504e0-4f89-61d3-9a0c-0305e82c3301")));
    EXPECT_FALSE(isViewerAccountAdminId(QStringLiteral("3f2504e0-4f89-41d3-ca0c-0305e82c3301")));
    EXPECT_FALSE(isViewerAccountAdminId(QString::fromLatin1(kUser) + u' '));
    // One id could meet the variant rule by chance, since that digit may take four values. Fifty
    // rounds make a generator that sets it wrongly very likely to show up.
    for (int round = 0; round < 50; ++round) {
        const QString id = newViewerAccountAdminRequestId();
        // This has to be an ASSERT: the checks below index into the string, which is valid only
        // once its length and shape are known.
        ASSERT_TRUE(isViewerAccountAdminId(id)) << id.toStdString();
        EXPECT_EQ(id, id.toLower());
        // Index 14 follows 12 hex digits and 2 hyphens, so it is the 13th digit, the UUID version.
        // Index 19 follows 16 digits and 3 hyphens, the variant.
        EXPECT_EQ(id[14], u'4') << "the 13th digit";
        EXPECT_TRUE(QStringLiteral("89ab").contains(id[19])) << "the 17th digit";
    }
}

TEST(ViewerAccountAdminException, EachKindHasItsText)
{
    // The texts are shown to the user in Slovenian and are compared whole, so a change of wording
    // has to be made here as well. The first says that deletion is disabled because the account
    // owns a team with other active members, the second that the signed-in account has changed.
    EXPECT_EQ(ViewerAccountAdminException(ViewerAccountAdminFailure::teamOwnership).message(),
        QStringLiteral(
            "Izbris je onemogočen, ker je račun lastnik ekipe z drugimi aktivnimi člani."));
    EXPECT_EQ(ViewerAccountAdminException(ViewerAccountAdminFailure::accountChanged).message(),
        QStringLiteral(
            "Prijavljeni račun se je spremenil. Ponovno odpri upravljanje uporabnikov."));
}

} // namespace
} // namespace korvane::viewer_account_admin_test
