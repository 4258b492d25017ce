/*
 * Checks how a guest's review document is written, read back, advanced and filtered, and how a
 * binding compares with another. Documents come from the fixtures, and the tests then change one
 * thing at a time, in the JSON, in the fields or in a pin. Failures are compared by kind through
 * reviewFailureOf, so a refusal for the wrong reason fails the test too. The binding test needs no
 * document, only scopes and contexts.
 */
#include "local_review_fixtures.h"
#include "review/local/local_review_binding.h"
#include "review/review_test_helpers.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using namespace korvane::testing;

TEST(LocalReviewDocument, WritesItsKeysInOrderAndReadsItselfBack)
{
    const LocalReviewDocument document = localDocument(3, 2);
    const Json json = document.toJson();
    std::vector<std::string> keys;
    // The expected list is not alphabetical, so this holds only while Json keeps its keys in the
    // order they were added.
    for (const auto &item : json.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys,
        (std::vector<std::string>{ "schema_version", "storage_kind", "generation", "local_actor_id",
            "guest_name", "scope", "contexts", "requests", "comments" }));
    EXPECT_EQ(json["storage_kind"], "local_guest_only");
    EXPECT_EQ(LocalReviewDocument::fromJson(json).toJson(), json);
}

TEST(LocalReviewDocument, TheReaderRefusesWhatItDidNotWrite)
{
    struct Case
    {
        const char *name;
        std::function<void(Json &)> edit;
        ReviewFailure failure;
    };
    // Apart from the last, each edit changes a single value of a valid document. Setting
    // local_actor_id alone leaves the scope with kLocalGuest as its owner, so the two no longer
    // agree.
    const QList<Case> cases = {
        { "another storage kind", [](Json &j) { j["storage_kind"] = "cloud"; },
            ReviewFailure::invalidData },
        { "schema version 2", [](Json &j) { j["schema_version"] = 2; },
            ReviewFailure::invalidData },
        { "generation 0", [](Json &j) { j["generation"] = 0; }, ReviewFailure::invalidData },
        { "a scope of another owner",
            [](Json &j) { j["local_actor_id"] = "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"; },
            ReviewFailure::invalidData },
        { "a comment by someone else",
            [](Json &j) { j["comments"][0]["author_id"] = "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"; },
            ReviewFailure::invalidData },
        { "two comments of one id",
            [](Json &j) { j["comments"][1]["id"] = j["comments"][0]["id"]; },
            ReviewFailure::invalidData },
        { "not an object", [](Json &j) { j = Json::array(); }, ReviewFailure::invalidData },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case so that edits do not add up. It needs two comments because one
        // edit copies the id of comments[0] into comments[1].
        Json json = localDocument(3, 2).toJson();
        c.edit(json);
        EXPECT_EQ(reviewFailureOf([&] { LocalReviewDocument::fromJson(json); }), c.failure);
    }
}

TEST(LocalReviewDocument, NextKeepsTheRestAndStopsAtTheLastGeneration)
{
    const LocalReviewDocument document = localDocument(3, 2);
    // The edit touches only the scope: next() counts from 3 to 4 itself and carries over the
    // fields that the edit leaves alone.
    const LocalReviewDocument next =
        document.next([](LocalReviewDocumentFields &fields) { fields.scope = localScope('b'); });
    EXPECT_EQ(next.generation(), 4);
    EXPECT_EQ(next.scope(), localScope('b'));
    EXPECT_EQ(next.comments().size(), 2); // rows of the earlier revision stay
    LocalReviewDocumentFields last = document.fields();
    last.generation = LocalReviewDocument::kLastGeneration;
    EXPECT_EQ(
        reviewFailureOf([&] { LocalReviewDocument(last).next({}); }), ReviewFailure::conflict);
    // The edit moves the scope to another owner while localActorId stays the guest. The same
    // mismatch read from JSON is invalidData; made by a caller, it is invalidInput.
    EXPECT_EQ(reviewFailureOf([&] {
        document.next([](LocalReviewDocumentFields &fields) {
            fields.scope = localScope('a', u"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"_s);
        });
    }),
        ReviewFailure::invalidInput);
}

TEST(LocalReviewDocument, TheCurrentSnapshotLeavesOutRowsOffTheirPins)
{
    LocalReviewDocumentFields fields = localDocument(2).fields();
    fields.contexts.append(localContext(u"capture-2"_s, '2'));
    // Both comments name capture-1, whose context pins photo '1'. The second pins '9', so the
    // document accepts and keeps it but the snapshot leaves it out.
    fields.comments = { localComment(1, u"on the photo"_s),
        localComment(2, u"on a replaced photo"_s, '9') };
    const LocalReviewDocument document(fields);
    const ReviewSnapshot all = document.toCurrentSnapshot();
    ASSERT_EQ(all.comments().size(), 1);
    EXPECT_EQ(all.comments().first().body(), u"on the photo"_s);
    EXPECT_EQ(all.contexts().size(), 2);
    EXPECT_TRUE(all.canResolve());
    // Naming a capture narrows contexts and comments alike: the comment that was shown above
    // belongs to capture-1, so none is left.
    const ReviewSnapshot second = document.toCurrentSnapshot(u"capture-2"_s);
    EXPECT_EQ(second.contexts().size(), 1);
    EXPECT_TRUE(second.comments().isEmpty());
}

TEST(LocalReviewBinding, MatchesPinForPinInAnyOrder)
{
    const LocalReviewBinding binding(
        localScope(), { localContext(u"capture-1"_s), localContext(u"capture-2"_s, '2') });
    EXPECT_TRUE(binding.matches(LocalReviewBinding(
        localScope(), { localContext(u"capture-2"_s, '2'), localContext(u"capture-1"_s) })));
    // The capture ids agree and only capture-2's photo differs, '3' against '2', so comparing ids
    // alone would not be enough.
    EXPECT_FALSE(binding.matches(LocalReviewBinding(
        localScope(), { localContext(u"capture-1"_s), localContext(u"capture-2"_s, '3') })));
    EXPECT_FALSE(binding.matches(LocalReviewBinding(
        localScope('b'), { localContext(u"capture-1"_s), localContext(u"capture-2"_s, '2') })));
    // A part of the contexts is no match, even though the one given agrees pin for pin.
    EXPECT_FALSE(
        binding.matches(LocalReviewBinding(localScope(), { localContext(u"capture-1"_s) })));
    ASSERT_TRUE(binding.contextFor(u"capture-2"_s));
    EXPECT_FALSE(binding.contextFor(u"capture-3"_s));
    EXPECT_EQ(reviewFailureOf([] {
        LocalReviewBinding(ReviewScope(kLocalGuest, kLocalProject, localSha('a'),
                               u"99999999-8888-4777-8666-555555555555"_s),
            {});
    }),
        ReviewFailure::invalidInput);
}

} // namespace
} // namespace korvane
