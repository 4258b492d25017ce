/*
 * Pins down the text rules for Tarnel identifiers and names, the code string of the bridge
 * failures it lists, and which project a bridge result names. The three rule tests feed tables of
 * JSON values through checkRule, which takes any function from Json to QString, so a new rule
 * needs just a table and its refusal message. The generator test closes the loop by passing fresh
 * connection ids back through tarnelUuid. The tests share no state and can run in any order.
 */
#include "bridge/requests/tarnel_identifiers.h"
#include "bridge/requests/viewer_tarnel_bridge_exception.h"
#include "bridge/store/viewer_tarnel_bridge_result.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace korvane::tarnel_identifiers_test {

using namespace Qt::StringLiterals;

// One row of a rule table. The value is a Json rather than a string so that numbers and null can
// be tried as well as text.
struct RuleCase
{
    const char *name;
    Json value;
    std::optional<QString> accepted; // none: refused
};

using Rule = QString (*)(const Json &);

// Each rule returns the accepted text, or fails with "invalid_request" and its own message.
void checkRule(Rule rule, const QString &message, const std::vector<RuleCase> &cases)
{
    // The loop reports with EXPECT, so one wrong row does not hide the rows after it.
    for (const RuleCase &c : cases) {
        // The trace lives until the end of the iteration, so a failure carries the name of its own
        // row and not of earlier ones.
        SCOPED_TRACE(c.name);
        if (c.accepted) {
            EXPECT_EQ(rule(c.value), *c.accepted);
            // An accepted row must not reach the try block below. If the rule throws for such a
            // row, the exception leaves checkRule and ends the whole test.
            continue;
        }
        try {
            rule(c.value);
            // Reached only when the rule returned instead of throwing. The catch takes just the
            // bridge's exception, so a different exception type also fails the test.
            ADD_FAILURE() << "accepted";
        } catch (const ViewerTarnelBridgeException &failure) {
            EXPECT_EQ(failure.code(), u"invalid_request"_s);
            EXPECT_EQ(failure.message(), message);
        }
    }
}

// Counts copies of the text, not characters or bytes: a four-byte emoji repeated 40 times gives
// 160 bytes. A count of zero gives an empty string.
std::string repeated(const char *text, int count)
{
    std::string result;
    for (int i = 0; i < count; ++i) {
        result += text;
    }
    return result;
}

TEST(TarnelIdentifiersTest, LinkIdentityIsALowerCaseUuidOfVersionOneToFive)
{
    // The version is the first digit of the third group, here 4, and the variant is the first
    // digit of the fourth group, here a. The rows below mostly change one of these two digits.
    const char *uuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
    // Versions 1, 4 and 5 pass while 0 and 6, just outside the range, are refused. Variants 8, a
    // and b pass and c does not. The trailing line break is there because a pattern's end anchor
    // can match before a final newline, which would let the extra character through. Text of the
    // wrong case is refused, not lowered.
    checkRule(tarnelUuid, u"Identiteta povezave Tarnel ni veljavna."_s,
        {
            { "version 4", uuid, QString::fromLatin1(uuid) },
            { "version 1", "0f8fad5b-d9cb-169f-8165-70867728950e",
                u"0f8fad5b-d9cb-169f-8165-70867728950e"_s },
            { "version 5, variant b", "0f8fad5b-d9cb-569f-b165-70867728950e",
                u"0f8fad5b-d9cb-569f-b165-70867728950e"_s },
            { "upper case", "0F8FAD5B-D9CB-469F-A165-70867728950E", std::nullopt },
            { "version 0", "0f8fad5b-d9cb-069f-a165-70867728950e", std::nullopt },
            { "version 6", "0f8fad5b-d9cb-669f-a165-70867728950e", std::nullopt },
            { "variant c", "0f8fad5b-d9cb-469f-c165-70867728950e", std::nullopt },
            { "a trailing line break", "0f8fad5b-d9cb-469f-a165-70867728950e\n", std::nullopt },
            { "hyphens moved", "0f8fad5bd-9cb-469f-a165-70867728950e", std::nullopt },
            { "a number", 4, std::nullopt },
            { "null", Json(), std::nullopt },
        });
}

TEST(TarnelIdentifiersTest, TargetIdIsUpToAHundredSafeCharactersButNotADotOrTwo)
{
    // The rows sit on both sides of each limit: 1 and 100 characters pass, 0 and 101 fail. Only
    // exactly one or two dots are refused, the names a file system reads as the current and the
    // parent folder, so three dots pass although they use the same character.
    checkRule(tarnelDestinationId, u"Ciljna identiteta Korvane ni veljavna."_s,
        {
            { "one letter", "a", u"a"_s },
            { "the whole set", "Az09._-", u"Az09._-"_s },
            { "100 characters", repeated("x", 100), QString(100, u'x') },
            { "three dots", "...", u"..."_s },
            { "empty", "", std::nullopt },
            { "a dot", ".", std::nullopt },
            { "two dots", "..", std::nullopt },
            { "101 characters", repeated("x", 101), std::nullopt },
            { "a space", "a b", std::nullopt },
            { "a slash", "a/b", std::nullopt },
            { "a letter beyond ASCII", "č", std::nullopt },
            { "a number", 7, std::nullopt },
        });
}

TEST(TarnelIdentifiersTest, NameIsTrimmedToOneToEightyUnitsWithoutControlCharacters)
{
    // Four UTF-8 bytes, but a surrogate pair in a QString. Forty of them make 160 bytes and 80
    // units, which shows that the limit counts UTF-16 units and neither bytes nor visible
    // characters.
    const std::string grin = "\xf0\x9f\x98\x80"; // U+1F600, two UTF-16 units
    // Length is judged after trimming, so three spaces become empty and fall below the minimum of
    // 1. Forty emoji fill the 80 units exactly and one more letter makes 81. A final line break is
    // refused although trimming alone could have removed it, so the control character check must
    // not depend on the trimmed text. U+007F passes and must stay in the result.
    checkRule(tarnelName, u"Ime projekta in vsakega prostora mora vsebovati od 1 do 80 znakov."_s,
        {
            { "spaces around", "  Kuhinja  ", u"Kuhinja"_s },
            { "a no-break space and a byte order mark around", "\xc2\xa0Soba\xef\xbb\xbf",
                u"Soba"_s },
            { "80 characters", repeated("a", 80), QString(80, u'a') },
            { "80 units of surrogate pairs", repeated(grin.c_str(), 40),
                QString::fromStdString(repeated(grin.c_str(), 40)) },
            { "U+007F", "a\x7f", u"a\x7f"_s },
            { "81 units with surrogate pairs", repeated(grin.c_str(), 40) + "a", std::nullopt },
            { "81 characters", repeated("a", 81), std::nullopt },
            { "spaces only", "   ", std::nullopt },
            { "empty", "", std::nullopt },
            { "a tab", "Dnevna\tsoba", std::nullopt },
            { "a line break at the end, trimmed or not", "Soba\n", std::nullopt },
            { "a number", 3, std::nullopt },
        });
}

TEST(TarnelIdentifiersTest, NewConnectionIdsAreVersionFourLinkIdentities)
{
    // A random source with a known output makes the fixed bits visible: a digit in the result that
    // is not f was set by the generator.
    const SecureRandomSource allOnes = [](unsigned char *bytes, int size) {
        std::memset(bytes, 0xff, size);
    };
    // With all bits set, the third group starts with 4 for the version, and the fourth starts with
    // b, binary 1011, because the variant forces the top two bits to 10 and leaves the lower two
    // as they came.
    EXPECT_EQ(newTarnelConnectionId(allOnes), u"ffffffff-ffff-4fff-bfff-ffffffffffff"_s);
    // The default source is random, so several ids are tried; a version or variant digit left to
    // chance would very likely show up within 50 rounds.
    for (int i = 0; i < 50; ++i) {
        const QString id = newTarnelConnectionId();
        EXPECT_EQ(tarnelUuid(Json(id.toStdString())), id);
        // Index 14 is the version digit: 8 digits, a hyphen, 4 digits and another hyphen come
        // before it. tarnelUuid alone would also accept versions 1 to 3 and 5.
        EXPECT_EQ(id.at(14), u'4');
    }
}

TEST(TarnelIdentifiersTest, EveryFailureKindHasItsCode)
{
    struct Case
    {
        ViewerTarnelBridgeFailure kind;
        const char *code;
    };
    // This list is kept by hand. A new failure kind does not break the build here, so it needs its
    // own row to be covered.
    const Case cases[] = {
        { ViewerTarnelBridgeFailure::accessDenied, "access_denied" },
        { ViewerTarnelBridgeFailure::accountMismatch, "account_mismatch" },
        { ViewerTarnelBridgeFailure::busy, "busy" },
        { ViewerTarnelBridgeFailure::cancelled, "cancelled" },
        { ViewerTarnelBridgeFailure::conflict, "conflict" },
        { ViewerTarnelBridgeFailure::folderLimit, "folder_limit" },
        { ViewerTarnelBridgeFailure::invalidPath, "invalid_path" },
        { ViewerTarnelBridgeFailure::invalidProject, "invalid_project" },
        { ViewerTarnelBridgeFailure::invalidRequest, "invalid_request" },
        { ViewerTarnelBridgeFailure::invalidStore, "invalid_store" },
        { ViewerTarnelBridgeFailure::liveUnavailable, "live_unavailable" },
        { ViewerTarnelBridgeFailure::mappingConflict, "mapping_conflict" },
        { ViewerTarnelBridgeFailure::needsConfirmation, "needs_confirmation" },
        { ViewerTarnelBridgeFailure::needsSignIn, "needs_sign_in" },
        { ViewerTarnelBridgeFailure::ownerConnectionRequired, "owner_connection_required" },
        { ViewerTarnelBridgeFailure::packageLimit, "package_limit" },
        { ViewerTarnelBridgeFailure::projectUnavailable, "project_unavailable" },
        { ViewerTarnelBridgeFailure::readOnly, "read_only" },
        { ViewerTarnelBridgeFailure::requiresInteraction, "requires_interaction" },
        { ViewerTarnelBridgeFailure::retargetConflict, "retarget_conflict" },
        { ViewerTarnelBridgeFailure::retargetUnconfirmed, "retarget_unconfirmed" },
        { ViewerTarnelBridgeFailure::roomUnavailable, "room_unavailable" },
        { ViewerTarnelBridgeFailure::sharedBindingLimit, "shared_binding_limit" },
        { ViewerTarnelBridgeFailure::sourceAuthorityRequired, "source_authority_required" },
        { ViewerTarnelBridgeFailure::staleSnapshot, "stale_snapshot" },
        { ViewerTarnelBridgeFailure::targetIncompatible, "target_incompatible" },
        { ViewerTarnelBridgeFailure::unknownConnection, "unknown_connection" },
    };
    for (const Case &c : cases) {
        // The message is arbitrary, since the code has to follow from the kind alone.
        EXPECT_EQ(ViewerTarnelBridgeException(c.kind, u"x"_s).code(), QString::fromLatin1(c.code));
    }
}

TEST(TarnelIdentifiersTest, ResultNamesTheOwnProjectElseTheSharedOne)
{
    // The result starts with neither project set. The shared one is set and checked first, then
    // cleared before the second check, so each check sees a single project.
    ViewerTarnelBridgeResult result;
    ViewerTeamSharedProject shared;
    shared.project.projectId = u"shared-project"_s;
    result.sharedProject = shared;
    EXPECT_EQ(result.projectId(), u"shared-project"_s);
    ViewerCloudProject own;
    own.projectId = u"own-project"_s;
    result.cloudProject = own;
    result.sharedProject.reset();
    EXPECT_EQ(result.projectId(), u"own-project"_s);
}

} // namespace korvane::tarnel_identifiers_test
