/*
 * Checks how a package turns into a review scope and into one context per capture, and when two
 * bindings stand for the same review. Everything is built in memory, and no gateway call is
 * needed. Failures thrown by the code are turned into values by failureOf(), so one table can hold
 * cases that succeed, with nullopt, next to cases that fail with a certain reason.
 */
#include "review/review_failure.h"
#include "review/review_gateway.h"
#include "review/viewer_review_binding.h"
#include "review/viewer_review_contexts.h"
#include "review_test_helpers.h"
#include "support/review_gateway_stub.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;

const QString kOwner = u"11111111-2222-3333-4444-555555555555"_s;
const QString kTeam = u"99999999-8888-7777-6666-555555555555"_s;
// Lower case on purpose: packageOf() stores the same hash in upper case, so a comparison that
// minds the case would fail these tests.
const QString kSha = QString(64, u'a');

std::optional<ReviewFailure> failureOf(const std::function<void()> &action)
{
    return testing::reviewFailureOf(action);
}

ViewerCapture captureOf(const QString &id)
{
    return testing::reviewTestCapture(id, kSha);
}

// The captures go in as they are, also with a repeated id, which one test relies on.
std::shared_ptr<ViewerProjectPackage> packageOf(const QList<ViewerCapture> &captures)
{
    auto package = std::make_shared<ViewerProjectPackage>();
    package->project.id = u"Project-1"_s;
    package->sha256 = kSha.toUpper();
    package->captures = captures;
    return package;
}

class SilentGateway : public testing::ReviewGatewayStub
{
};

TEST(ViewerReviewContexts, ThePackageScopeNamesThatExactRevision)
{
    const auto package = packageOf({});
    const ReviewScope scope = viewerReviewScopeForPackage(kSha, kOwner, *package, kTeam);
    EXPECT_EQ(scope.projectId(), u"Project-1"_s);
    EXPECT_EQ(scope.teamId(), kTeam);

    struct Case
    {
        const char *name;
        QString revisionKey;
        QString ownerId;
        QString projectId;
        std::optional<ReviewFailure> failure;
    };
    // Each failing row changes one argument from the first row. A well-formed hash of another
    // revision is a conflict, while an owner or project id that cannot form a scope is invalid
    // input.
    const QList<Case> cases = {
        { "the package's revision", kSha.toUpper(), kOwner, u"Project-1"_s, std::nullopt },
        { "another revision", QString(64, u'b'), kOwner, u"Project-1"_s, ReviewFailure::conflict },
        { "an owner that is no account id", kSha, u"owner"_s, u"Project-1"_s,
            ReviewFailure::invalidInput },
        { "a project id the scope refuses", kSha, kOwner, u"../x"_s, ReviewFailure::invalidInput },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new package for each case, because its project id is overwritten.
        auto changed = packageOf({});
        changed->project.id = c.projectId;
        EXPECT_EQ(
            failureOf([&] { viewerReviewScopeForPackage(c.revisionKey, c.ownerId, *changed); }),
            c.failure);
    }
}

TEST(ViewerReviewContexts, EveryCaptureButTheExcludedOnesIsPinnedOnce)
{
    // Leaving out "b" keeps the other two in package order, so the contexts can be checked by
    // index.
    const auto package = packageOf({ captureOf(u"a"_s), captureOf(u"b"_s), captureOf(u"c"_s) });
    const QList<ReviewCaptureContext> contexts =
        viewerReviewContextsForPackage(*package, { u"b"_s });
    ASSERT_EQ(contexts.size(), 2);
    EXPECT_EQ(contexts[0].captureId(), u"a"_s);
    EXPECT_EQ(contexts[1].captureId(), u"c"_s);
    EXPECT_EQ(contexts[0].layerIds(), QStringList{ defaultSketchLayerId() });

    // A repeated id is refused and not merged: an id must lead to one pin.
    const auto twice = packageOf({ captureOf(u"a"_s), captureOf(u"a"_s) });
    EXPECT_EQ(
        failureOf([&] { viewerReviewContextsForPackage(*twice); }), ReviewFailure::invalidData);
    // Without a hash there is nothing to pin the capture to.
    ViewerCapture unpinnable = captureOf(u"a"_s);
    unpinnable.sha256.clear();
    EXPECT_EQ(
        failureOf([&] { viewerReviewCaptureContext(unpinnable); }), ReviewFailure::invalidInput);
}

TEST(ViewerReviewBinding, BindingsMatchOnlyWhileEverythingThatChoosesTheReviewIsEqual)
{
    // Two gateways of the same kind, told apart by address alone. The binding keeps a plain
    // pointer, so they are declared first and outlive it.
    SilentGateway gateway;
    SilentGateway other;
    ViewerReviewBinding binding;
    binding.gateway = &gateway;
    binding.scope = ReviewScope(kOwner, u"Project-1"_s, kSha);
    binding.accountId = kOwner;
    binding.package = packageOf({});
    binding.capture = captureOf(u"a"_s);
    binding.accountGeneration = 3;
    EXPECT_TRUE(binding.matches(binding));

    // Each entry alters one field of a copy, so a failure names the one field that matches()
    // overlooks. The last two keep the capture's id and touch just its hash: another value and
    // none at all.
    const QList<std::pair<const char *, std::function<void(ViewerReviewBinding &)>>> changes = {
        { "gateway", [&](ViewerReviewBinding &b) { b.gateway = &other; } },
        { "scope",
            [](ViewerReviewBinding &b) {
                b.scope = ReviewScope(kOwner, u"Project-1"_s, kSha, kTeam);
            } },
        { "actor", [](ViewerReviewBinding &b) { b.accountId = kTeam; } },
        { "account generation", [](ViewerReviewBinding &b) { b.accountGeneration = 4; } },
        { "excluded", [](ViewerReviewBinding &b) { b.excludedCaptureIds = { u"b"_s }; } },
        { "capture pin", [](ViewerReviewBinding &b) { b.capture.sha256 = QString(64, u'c'); } },
        { "unpinnable capture", [](ViewerReviewBinding &b) { b.capture.sha256.clear(); } },
    };
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        // The copy keeps the changes from adding up; binding itself stays as the reference for the
        // next entry.
        ViewerReviewBinding changed = binding;
        change(changed);
        EXPECT_FALSE(binding.matches(changed));
    }
    ViewerReviewBinding samePin = binding;
    samePin.package = packageOf({ captureOf(u"z"_s) }); // the package is not compared
    EXPECT_TRUE(binding.matches(samePin));
}

} // namespace
} // namespace korvane
