/*
 * Drives the check that runs before a photo move: it registers the source and then the target with
 * the review service, and refuses if either holds comments or if the account or cloud revision no
 * longer matches. A scripted gateway records each registration and can leave it unanswered, and a
 * fake team access plays the signed-in account and its change signals. The table test arranges one
 * deviation per case, optionally acts while a registration is pending, then compares the failure
 * and the registrations made. The last two tests cover a null team access and a caller that has
 * withdrawn.
 */
#include "transfer/viewer_capture_move_preflight.h"

#include "base/sha256.h"
#include "cloud/cloud_future.h"
#include "review/review_gateway.h"
#include "review/viewer_review_contexts.h"
#include "review_comment_fixture.h"
#include "support/event_waits.h"
#include "support/review_gateway_stub.h"
#include "transfer/viewer_capture_move_team_access.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

namespace korvane::viewer_capture_move_preflight_test {

using namespace Qt::StringLiterals;
using Failure = ViewerCaptureMovePreflightFailure;

const QString kOwner = u"6f1d3c1e-7a4b-4c55-9d3e-2b1f0a9c8d70"_s;
const QString kOtherAccount = u"0b6c2f5e-1d2a-4e3b-8c4d-5e6f7a8b9c0d"_s;

// Answers registrations as the review service would; the test decides when and with what.
class ScriptedReviewGateway : public testing::ReviewGatewayStub
{
public:
    ScriptedReviewGateway() { account = kOwner; }

    QFuture<ReviewSnapshot> registerReviewContext(
        const ReviewScope &scope, const QList<ReviewCaptureContext> &contexts) override
    {
        // Recorded before the hold is considered, so a registration that is never answered still
        // shows up in the list.
        registered.append(scope.projectId());
        contextsByProject.insert(scope.projectId(), contexts);
        if (holdRegistration) {
            // The promise stays here unresolved until a test resolves it, which keeps the
            // preflight waiting at this exact step.
            held.emplace_back();
            return held.back().future();
        }
        return QtFuture::makeReadyFuture(
            ReviewSnapshot({ scope, kOwner, true, true, contexts, {}, {} }));
    }

    QFuture<ReviewSnapshot> loadReview(
        const ReviewScope &scope, const std::optional<QString> &) override
    {
        // Replays the contexts saved at registration, so a review loaded before its project was
        // registered would have none.
        const QList<ReviewCaptureContext> contexts = contextsByProject.value(scope.projectId());
        QList<ReviewComment> comments;
        if (commentedProjects.contains(scope.projectId())) {
            // Needs at least one saved context, since constLast() on an empty list is invalid. A
            // commented project must therefore be registered with photos before its review is
            // loaded.
            comments.append(testing::reviewCommentOn(scope, contexts.constLast(), kOwner));
            ++commentsServed;
        }
        return QtFuture::makeReadyFuture(
            ReviewSnapshot({ scope, kOwner, true, true, contexts, {}, comments }));
    }

    bool holdRegistration = false;
    std::vector<SharedPromise<ReviewSnapshot>> held;
    QStringList registered;
    // Projects whose loaded review contains one comment.
    QSet<QString> commentedProjects;
    int commentsServed = 0;
    QHash<QString, QList<ReviewCaptureContext>> contextsByProject;
};

class FakeTeamAccess : public ViewerCaptureMoveTeamAccess
{
public:
    std::optional<QString> currentAccountId() const override { return accountId; }
    ReviewGateway &reviewGateway() override { return gateway; }

    // Sets the id before emitting, so a listener that reads currentAccountId() in its handler
    // already sees the new account.
    void switchAccount(const QString &id)
    {
        accountId = id;
        Q_EMIT accountIdChanged(id);
    }

    std::optional<QString> accountId = kOwner;
    ScriptedReviewGateway gateway;
};

// Photo ids follow the project, such as "src-photo-0", so the source and target have no ids in
// common. Each photo gets an empty document made for its own id.
ViewerProjectPackage packageOf(const QString &projectId, int captureCount)
{
    ViewerProjectPackage package;
    package.project.id = projectId;
    package.sha256 = sha256Hex(projectId + u" package"_s);
    for (int i = 0; i < captureCount; ++i) {
        ViewerCapture capture;
        capture.capture.id = projectId + u"-photo-%1"_s.arg(i);
        capture.capture.document =
            MeasurementDocument::createEmpty(capture.capture.id, Instant::fromMilliseconds(0));
        capture.sha256 = sha256Hex(capture.capture.id);
        package.captures.append(capture);
    }
    return package;
}

// Describes the cloud state that counts as up to date: the latest backup belongs to kOwner and its
// revision key is the package's digest. Cases break one of these to provoke a refusal.
ViewerCloudProject cloudProjectOf(const ViewerProjectPackage &package)
{
    ViewerCloudProject project;
    project.projectId = package.project.id;
    project.latestBackup.userId = kOwner;
    project.latestBackup.projectId = package.project.id;
    project.latestBackup.revisionKey = package.sha256;
    project.latestBackup.sha256 = package.sha256;
    return project;
}

struct PreflightCase
{
    const char *name;
    // Arranges the call; runs again once the registration is waiting, when `whileWaiting` is set.
    std::function<void(FakeTeamAccess &team, std::optional<ViewerProjectPackage> &targetPackage,
        std::optional<ViewerCloudProject> &targetProject, ViewerCloudProject &sourceProject)>
        arrange;
    // Called once, when a registration is being held; left empty, the test goes straight to
    // waiting for the result. It needs an arrange step that turns holding on, or nothing would
    // ever be held.
    std::function<void(FakeTeamAccess &team)> whileWaiting;
    std::chrono::milliseconds timeout;
    // No value means the preflight must pass.
    std::optional<Failure> expected;
    // Project ids in the order they were registered. An empty list means the refusal came before
    // the review service was contacted.
    QStringList registered;
};

TEST(ViewerCaptureMovePreflightTest, RefusesMovesThatAreNotReady)
{
    const auto noChange = [](auto &, auto &, auto &, auto &) {};
    const auto hold = [](FakeTeamAccess &team, auto &, auto &, auto &) {
        team.gateway.holdRegistration = true;
    };
    const std::chrono::milliseconds usual = ViewerCaptureMovePreflight::kDefaultTimeout;
    // Short enough to keep the test quick. It is used only where the held registration is never
    // resolved, so the timeout is what ends the call.
    const std::chrono::milliseconds brief{ 30 };
    const QList<PreflightCase> cases = {
        { "both ready", noChange, {}, usual, std::nullopt, { u"src"_s, u"dst"_s } },
        { "into a new project: the source alone",
            [](auto &, auto &targetPackage, auto &targetProject, auto &) {
                // Both target values go together for a move into a new project. Clearing only the
                // package, as a later case does, is rejected before anything is registered.
                targetPackage.reset();
                targetProject.reset();
            },
            {}, usual, std::nullopt, { u"src"_s } },
        { "a comment on a source photo",
            [](FakeTeamAccess &team, auto &, auto &, auto &) {
                // A comment in the source stops the preflight before the target is registered,
                // hence only "src" in the list. A comment in the target is found after both
                // registrations.
                team.gateway.commentedProjects.insert(u"src"_s);
            },
            {}, usual, Failure::rejected, { u"src"_s } },
        { "a comment in the target",
            [](FakeTeamAccess &team, auto &, auto &, auto &) {
                team.gateway.commentedProjects.insert(u"dst"_s);
            },
            {}, usual, Failure::rejected, { u"src"_s, u"dst"_s } },
        { "target project without its package",
            [](auto &, auto &targetPackage, auto &, auto &) { targetPackage.reset(); }, {}, usual,
            Failure::rejected, {} },
        { "source head moved on",
            [](auto &, auto &, auto &, ViewerCloudProject &source) {
                // The backup now names a revision other than the local package, so the move would
                // start from outdated contents.
                source.latestBackup.revisionKey = sha256Hex(u"newer"_s);
            },
            {}, usual, Failure::changed, {} },
        { "revision of another owner",
            [](auto &, auto &, auto &, ViewerCloudProject &source) {
                source.latestBackup.userId = kOtherAccount;
            },
            {}, usual, Failure::changed, {} },
        { "signed in as another account",
            [](FakeTeamAccess &team, auto &, auto &, auto &) { team.accountId = kOtherAccount; },
            {}, usual, Failure::changed, {} },
        { "account switch while registering, then the server answers", hold,
            [](FakeTeamAccess &team) {
                team.switchAccount(kOtherAccount);
                // With the id restored, a comparison at the end alone would miss the switch; the
                // preflight must remember the signal.
                team.accountId = kOwner; // the stream said so even if the id reads back
                team.gateway.held.back().resolve();
            },
            usual, Failure::changed, { u"src"_s } },
        { "the account stream ends while registering", hold,
            [](FakeTeamAccess &team) {
                // Without the stream, later account changes would go unnoticed, so its end counts
                // as a change even though the server then answers.
                Q_EMIT team.accountStreamEnded();
                team.gateway.held.back().resolve();
            },
            usual, Failure::changed, { u"src"_s } },
        { "registration too slow", hold, {}, brief, Failure::timedOut, { u"src"_s } },
        { "too slow after an account switch", hold,
            [](FakeTeamAccess &team) { team.switchAccount(kOtherAccount); }, brief,
            Failure::changed, { u"src"_s } },
    };
    for (const PreflightCase &preflight : cases) {
        SCOPED_TRACE(preflight.name);
        FakeTeamAccess team;
        const ViewerProjectPackage source = packageOf(u"src"_s, 3);
        std::optional<ViewerProjectPackage> targetPackage = packageOf(u"dst"_s, 1);
        std::optional<ViewerCloudProject> targetProject = cloudProjectOf(*targetPackage);
        ViewerCloudProject sourceProject = cloudProjectOf(source);
        preflight.arrange(team, targetPackage, targetProject, sourceProject);

        // The preflight object is a temporary that is gone after this statement, while the
        // returned future may still be pending. The remaining work must not depend on that object.
        QFuture<void> done = ViewerCaptureMovePreflight(preflight.timeout)
                                 .registerMove(
                                     kOwner, targetPackage, &team, [] { return true; }, source,
                                     sourceProject, targetProject);
        if (preflight.whileWaiting) {
            // Acting earlier would test the checks before registration instead of a change in the
            // middle of it.
            ASSERT_TRUE(testing::runUntil([&] { return !team.gateway.held.empty(); }));
            preflight.whileWaiting(team);
        }
        ASSERT_TRUE(testing::waitFor(done));
        std::optional<Failure> failure;
        try {
            // The future is already finished here; the call is made because it rethrows the
            // exception stored in it.
            done.waitForFinished();
        } catch (const ViewerCaptureMovePreflightException &refusal) {
            failure = refusal.failure();
        }
        EXPECT_EQ(failure, preflight.expected);
        EXPECT_EQ(team.gateway.registered, preflight.registered);
        // Confirms that a rejection over comments came from a review that was actually loaded, and
        // that the other cases met no comment.
        EXPECT_EQ(team.gateway.commentsServed, team.gateway.commentedProjects.isEmpty() ? 0 : 1);
    }
}

TEST(ViewerCaptureMovePreflightTest, WithoutTheTeamServiceItIsUnavailable)
{
    const ViewerProjectPackage source = packageOf(u"src"_s, 1);
    // A null team access has to end in an ordinary failed future. The test waits on it without
    // running an event loop, so the result must not depend on events handled by this thread.
    QFuture<void> done = ViewerCaptureMovePreflight().registerMove(
        kOwner, std::nullopt, nullptr, [] { return true; }, source, cloudProjectOf(source),
        std::nullopt);
    try {
        done.waitForFinished();
        FAIL() << "the preflight passed";
    } catch (const ViewerCaptureMovePreflightException &refusal) {
        EXPECT_EQ(refusal.failure(), Failure::unavailable);
        EXPECT_EQ(refusal.message(),
            u"Pripravljenosti projektov za premik trenutno ni mogoče preveriti. Fotografije "
            u"ostajajo v izvornem projektu."_s);
    }
}

TEST(ViewerCaptureMovePreflightTest, ACallerThatNoLongerWantsTheMoveSeesAChange)
{
    FakeTeamAccess team;
    const ViewerProjectPackage source = packageOf(u"src"_s, 1);
    // The callback reports that the caller no longer wants the move. It has to be asked before the
    // first registration, because the gateway must stay untouched.
    QFuture<void> done = ViewerCaptureMovePreflight().registerMove(
        kOwner, std::nullopt, &team, [] { return false; }, source, cloudProjectOf(source),
        std::nullopt);
    ASSERT_TRUE(testing::waitFor(done));
    EXPECT_THROW(done.waitForFinished(), ViewerCaptureMovePreflightException);
    EXPECT_TRUE(team.gateway.registered.isEmpty());
}

} // namespace korvane::viewer_capture_move_preflight_test
