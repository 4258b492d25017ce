/*
 * Tests the rules that turn a set of facts about the open tab into a review binding, or into none.
 * Three builders give the basic situations, a file package, the owner's cloud project and a
 * member's share, each of which binds as it stands. The table then changes one fact at a time, so
 * a failing row points to the rule that moved. The facts hold pointers to the gateways, which
 * therefore have to outlive them.
 */
#include "workspace/review_hooks/review_binding_rules.h"

#include "workspace/review_hooks/review_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvane {
namespace {

using namespace korvane::testing;

// Two separate objects of one type, so a test can tell by address which gateway a binding chose.
struct Gateways
{
    RecordingGateway local;
    RecordingGateway team;
};

// A capture of a file package shown with its photo, nothing pending.
ReviewBindingFacts fileFacts(Gateways &gateways)
{
    ReviewBindingFacts facts;
    facts.package = reviewPackage({ reviewCapture(u"a"_s) });
    facts.capture = facts.package->captures.first();
    facts.photoShown = true;
    facts.localGateway = &gateways.local;
    facts.teamGateway = &gateways.team;
    // The fixed clock against which the share cases set their access end.
    facts.now = Instant::fromMilliseconds(1'000'000);
    facts.accountGeneration = 7;
    // An archived capture other than the one shown, so it does not block the binding but can turn
    // up among the excluded ones.
    facts.archivedCaptureIds = { u"x"_s };
    return facts;
}

ReviewBindingFacts cloudFacts(Gateways &gateways)
{
    ReviewBindingFacts facts = fileFacts(gateways);
    facts.cloudProjectId = u"Project-1"_s;
    facts.cloudOwnerId = kOwner;
    // Equal to the digest of the package, which makes the open revision the latest one.
    facts.latestRevisionSha256 = kSha;
    return facts;
}

ReviewBindingFacts memberFacts(Gateways &gateways)
{
    ReviewBindingFacts facts = fileFacts(gateways);
    facts.teamShared = true;
    facts.share = ReviewShareRecord{ kOwner, u"Project-1"_s, kSha, std::nullopt, kTeam };
    // The signed-in account is read from the gateway, not from the facts, so this builder also
    // changes the gateways it is given.
    gateways.team.account = kMember;
    return facts;
}

// The local and teamId fields are checked only when bound is true; rows that expect no binding
// leave them out.
struct BindingCase
{
    const char *name;
    // A function instead of ready facts, because each case gets its own gateways and the facts
    // must point to those.
    std::function<ReviewBindingFacts(Gateways &)> facts;
    bool bound;
    bool local = false;
    std::optional<QString> teamId;
};

TEST(ReviewBindingRules, WhichReviewIsOnScreen)
{
    // Makes a new builder that runs the base one and then applies the change. Both are captured by
    // value because the builder is called later from the table. The change also receives the
    // gateways, since the signed-in account is kept there.
    const auto changed = [](auto base, auto change) {
        return [base, change](Gateways &gateways) {
            ReviewBindingFacts facts = base(gateways);
            change(facts, gateways);
            return facts;
        };
    };
    // For the access end, the clock stands at 1,000,000 ms. An end at 999,999 has passed by one
    // millisecond and gives no binding, while an end at 2,000,000 keeps the team. An end equal to
    // the clock is not covered.
    const QList<BindingCase> cases = {
        { "a file package gets the local review", fileFacts, true, true },
        { "signed out too: the local guest acts",
            changed(fileFacts, [](auto &, Gateways &g) { g.team.account.reset(); }), true, true },
        { "not while an edit is uncommitted",
            changed(fileFacts, [](auto &f, auto &) { f.uncommittedEdits = true; }), false },
        { "not while busy", changed(fileFacts, [](auto &f, auto &) { f.busy = true; }), false },
        { "not for an archived capture",
            changed(fileFacts, [](auto &f, auto &) { f.captureArchived = true; }), false },
        { "not before the photo is shown",
            changed(fileFacts, [](auto &f, auto &) { f.photoShown = false; }), false },
        { "not while disposing", changed(fileFacts, [](auto &f, auto &) { f.disposing = true; }),
            false },
        { "the owner's cloud project has no team", cloudFacts, true, false, std::nullopt },
        { "an older cloud revision has none",
            changed(cloudFacts, [](auto &f, auto &) { f.latestRevisionSha256 = kOlderSha; }),
            false },
        { "a cloud project the library does not list has none",
            changed(cloudFacts, [](auto &f, auto &) { f.latestRevisionSha256.reset(); }), false },
        { "without a cloud service there is none",
            changed(cloudFacts, [](auto &f, auto &) { f.teamGateway = nullptr; }), false },
        { "a member's share has the team", memberFacts, true, false, kTeam },
        { "a share whose access ended has none",
            changed(memberFacts,
                [](auto &f, auto &) { f.share->accessEnd = Instant::fromMilliseconds(999'999); }),
            false },
        { "a share still open keeps it",
            changed(memberFacts,
                [](auto &f, auto &) { f.share->accessEnd = Instant::fromMilliseconds(2'000'000); }),
            true, false, kTeam },
        { "a share of another revision has none",
            changed(memberFacts, [](auto &f, auto &) { f.share->revisionSha256 = kOlderSha; }),
            false },
        { "the owner viewing its own share has no team",
            changed(memberFacts, [](auto &, Gateways &g) { g.team.account = kOwner; }), true, false,
            std::nullopt },
    };
    for (const BindingCase &c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so an account changed by one row does not carry over to the next.
        Gateways gateways;
        const ReviewBindingFacts facts = c.facts(gateways);
        const std::optional<ViewerReviewBinding> binding = reviewBindingFor(facts);
        // A failed assertion here leaves the whole test, so the rows after it do not run.
        ASSERT_EQ(binding.has_value(), c.bound);
        if (!binding) {
            continue;
        }
        EXPECT_EQ(binding->gateway, c.local ? &gateways.local : &gateways.team);
        EXPECT_EQ(binding->scope.teamId(), c.teamId);
        EXPECT_EQ(binding->accountGeneration, 7u);
        // The facts always list one archived capture. The binding must pass it on for the team
        // gateway and leave the list empty for the local one.
        EXPECT_EQ(binding->excludedCaptureIds.isEmpty(), c.local);
        EXPECT_EQ(binding->capture.capture.id, u"a"_s);
    }
}

TEST(ReviewBindingRules, OnlyACleanFileTabHasAPackageUnderLocalReview)
{
    Gateways gateways;
    ReviewBindingFacts facts = fileFacts(gateways);
    // Compares pointers: the very package of the tab is returned, not an equal copy.
    EXPECT_EQ(verifiedLocalReviewPackage(facts), facts.package);
    facts.uncommittedEdits = true;
    EXPECT_FALSE(verifiedLocalReviewPackage(facts));
    // These facts are built anew and carry no uncommitted edits, so it is the cloud project or the
    // share that rules them out.
    EXPECT_FALSE(verifiedLocalReviewPackage(cloudFacts(gateways)));
    EXPECT_FALSE(verifiedLocalReviewPackage(memberFacts(gateways)));
}

} // namespace
} // namespace korvane
