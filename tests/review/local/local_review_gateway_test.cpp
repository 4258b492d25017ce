/*
 * Runs the gateway for a guest's review against the store in memory, with the open package and the
 * clock under the test's control. A test opens a package, registers it, and then sends comments
 * and requests; without the registration they are refused. Calls return futures, which answer()
 * turns into a snapshot and failureOf() into a kind of failure. The tests check both what the
 * caller is told and what the store holds afterwards, since rows may be stored yet not shown, and
 * a repeated call may be answered without a write.
 */
#include "local_review_fixtures.h"
#include "review/local/local_review_gateway.h"
#include "review/review_test_helpers.h"
#include "support/event_waits.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using namespace korvane::testing;

// Callers choose the ids, so sending the same one twice is how the tests repeat a call.
const QString kCommentId = u"c0000000-0000-4000-8000-000000000001"_s;
const QString kRequestId = u"d0000000-0000-4000-8000-000000000001"_s;
const ReviewLineGeometry kLine{ ReviewPoint(0.1, 0.2), ReviewPoint(0.3, 0.4) };

class LocalReviewGatewayTest : public ::testing::Test
{
protected:
    // The gateway gets callbacks for the package and the clock, so a test can change m_binding or
    // m_now between calls, or while a call waits, and the gateway sees the new value.
    LocalReviewGatewayTest()
    {
        m_gateway = std::make_unique<LocalReviewGateway>(
            [this] { return m_binding; }, kLocalGuest, m_store, [this] { return m_now; });
    }

    // The open package: revision `revision`, capture-1 with photo `photo`, capture-2.
    void openPackage(char revision, char photo = '1')
    {
        m_binding = LocalReviewBinding(localScope(revision),
            { localContext(u"capture-1"_s, photo), localContext(u"capture-2"_s, '2') });
    }

    // For calls that should succeed: result() throws the failure of a failed future again, which
    // ends the test there.
    ReviewSnapshot answer(QFuture<ReviewSnapshot> future)
    {
        EXPECT_TRUE(waitFor(future));
        return future.result();
    }
    std::optional<ReviewFailure> failureOf(QFuture<ReviewSnapshot> future)
    {
        EXPECT_TRUE(waitFor(future));
        return reviewFailureOf([&] { future.result(); });
    }
    // Needs an open package, since it takes scope and contexts from m_binding. It also waits for
    // the answer, so the document is stored when it returns.
    ReviewSnapshot registerPackage()
    {
        return answer(m_gateway->registerReviewContext(m_binding->scope(), m_binding->contexts()));
    }
    // The context comes from the package open at the time of the call, so its pins are right by
    // construction. Tests of wrong pins or of capture-2 call the gateway directly.
    QFuture<ReviewSnapshot> addComment(const QString &id, const QString &body)
    {
        return m_gateway->addComment(
            m_binding->scope(), body, *m_binding->contextFor(u"capture-1"_s), id, u"layer-a"_s);
    }
    QFuture<ReviewSnapshot> addRequest(const QString &id)
    {
        return m_gateway->addMissingMeasurement(
            m_binding->scope(), *m_binding->contextFor(u"capture-1"_s), kLine, id, u"the door"_s);
    }

    std::shared_ptr<MemoryLocalReviewStore> m_store = std::make_shared<MemoryLocalReviewStore>();
    std::optional<LocalReviewBinding> m_binding;
    Instant m_now = Instant::fromMilliseconds(1767225600000); // 2026-01-01
    // Declared last so that it is destroyed first, while the binding and the clock that its
    // callbacks read still exist.
    std::unique_ptr<LocalReviewGateway> m_gateway;
};

TEST_F(LocalReviewGatewayTest, ReadsNothingRegisteredUntilThePackageIsRegisteredOnce)
{
    openPackage('a');
    // Loading before registration is no failure: the snapshot says that the context is not
    // registered. Adding a comment at that point is refused.
    const ReviewSnapshot empty = answer(m_gateway->loadReview(m_binding->scope(), std::nullopt));
    EXPECT_FALSE(empty.contextRegistered());
    EXPECT_EQ(failureOf(addComment(kCommentId, u"x"_s)), ReviewFailure::contextNotRegistered);

    EXPECT_EQ(registerPackage().contexts().size(), 2);
    // Registering the same package again is answered from what is stored. The single write and
    // generation 1 below show that nothing was saved twice.
    EXPECT_EQ(registerPackage().contexts().size(), 2);
    EXPECT_EQ(m_store->writes, 1);
    EXPECT_EQ(m_store->stored->generation(), 1);
    EXPECT_EQ(m_store->stored->guestName(), u"Lokalni uporabnik"_s);
}

TEST_F(LocalReviewGatewayTest, ANewRevisionShowsTheRowsWhosePinsStillHold)
{
    openPackage('a');
    registerPackage();
    answer(addComment(kCommentId, u"kept photo"_s));
    answer(m_gateway->addComment(m_binding->scope(), u"replaced photo"_s,
        *m_binding->contextFor(u"capture-2"_s), u"c0000000-0000-4000-8000-000000000002"_s,
        u"layer-a"_s));

    openPackage('b'); // saved again; capture-2's photo replaced below
    m_binding = LocalReviewBinding(
        localScope('b'), { localContext(u"capture-1"_s), localContext(u"capture-2"_s, '7') });
    // The store still holds revision 'a' while 'b' is open. Reading and adding both fail until the
    // new revision is registered, so no row is added under a scope that the store does not have.
    EXPECT_EQ(failureOf(m_gateway->loadReview(m_binding->scope(), std::nullopt)),
        ReviewFailure::conflict);
    EXPECT_EQ(failureOf(addComment(u"c0000000-0000-4000-8000-000000000003"_s, u"y"_s)),
        ReviewFailure::conflict);
    registerPackage();
    // Only capture-2's photo changed, from '2' to '7'. The comment on capture-1 still fits its pin
    // and is shown; the other is hidden but stays in the store, which therefore holds two.
    const ReviewSnapshot shown = answer(m_gateway->loadReview(m_binding->scope(), std::nullopt));
    ASSERT_EQ(shown.comments().size(), 1);
    EXPECT_EQ(shown.comments().first().body(), u"kept photo"_s);
    EXPECT_EQ(m_store->stored->comments().size(), 2);
    EXPECT_EQ(m_store->stored->scope(), localScope('b'));
}

TEST_F(LocalReviewGatewayTest, RepeatedCallsAreAnsweredOrRefusedAsTheCloudDoes)
{
    openPackage('a');
    registerPackage();
    const ReviewComment added = answer(addComment(kCommentId, u"body"_s)).comments().first();
    EXPECT_EQ(added.version(), 1);
    EXPECT_EQ(added.authorName(), u"Lokalni uporabnik"_s);
    // The same id with the same content is a repeat and gets the stored comment back. With another
    // body, the id is already taken and the call is a conflict.
    EXPECT_EQ(answer(addComment(kCommentId, u"body"_s)).comments().first().createdAt(),
        added.createdAt());
    EXPECT_EQ(failureOf(addComment(kCommentId, u"other body"_s)), ReviewFailure::conflict);
    // A plain comment under a callout's id is another comment, as the cloud answers it.
    const QString calloutId = u"c0000000-0000-4000-8000-000000000007"_s;
    const ReviewCommentPresentation callout(
        ReviewPoint(0.2, 0.2), ReviewPoint(0.3, 0.1), 16, 0xFF302F34);
    answer(m_gateway->addPresentedComment(m_binding->scope(), u"body"_s,
        *m_binding->contextFor(u"capture-1"_s), calloutId, u"layer-a"_s, callout));
    // The body, capture and layer are the same as the callout's, so the conflict shows that the
    // presentation counts when a repeat is recognised.
    EXPECT_EQ(failureOf(addComment(calloutId, u"body"_s)), ReviewFailure::conflict);

    const ReviewComment updated =
        answer(m_gateway->updateComment(m_binding->scope(), added, u"new body"_s, std::nullopt))
            .comments()
            .first();
    EXPECT_EQ(updated.version(), 2);
    // `added` still carries version 1 while the store has version 2, so the repeat is refused
    // although the body is the one already stored.
    EXPECT_EQ(
        failureOf(m_gateway->updateComment(m_binding->scope(), added, u"new body"_s, std::nullopt)),
        ReviewFailure::conflict);

    const ReviewComment withdrawn =
        answer(m_gateway->withdrawComment(m_binding->scope(), updated)).comments().first();
    EXPECT_EQ(withdrawn.status(), ReviewCommentStatus::withdrawn);
    // Unlike an update, a repeated withdrawal is answered even with the old version 2: the comment
    // is already withdrawn, stays at version 3, and the count of writes does not move.
    const int writes = m_store->writes;
    EXPECT_EQ(answer(m_gateway->withdrawComment(m_binding->scope(), updated))
                  .comments()
                  .first()
                  .version(),
        3);
    EXPECT_EQ(m_store->writes, writes);

    const MissingMeasurementRequest request = answer(addRequest(kRequestId)).requests().first();
    EXPECT_EQ(answer(addRequest(kRequestId)).requests().first().version(), 1);
    const MissingMeasurementRequest moved =
        answer(m_gateway->updateMissingGeometry(m_binding->scope(), request,
                   ReviewLineGeometry{ ReviewPoint(0.5, 0.5), ReviewPoint(0.6, 0.6) }))
            .requests()
            .first();
    const MissingMeasurementRequest closed =
        answer(m_gateway->transitionMissingMeasurement(
                   m_binding->scope(), moved, ReviewRequestAction::withdraw, QString()))
            .requests()
            .first();
    // `moved` is out of date after the first withdrawal, but the request already has the status
    // asked for, so the call is answered.
    EXPECT_EQ(answer(m_gateway->transitionMissingMeasurement(
                         m_binding->scope(), moved, ReviewRequestAction::withdraw, QString()))
                  .requests()
                  .first()
                  .status(),
        ReviewRequestStatus::withdrawn);
    // The request is withdrawn in both calls, yet the kinds differ. `request` is an old version
    // and gives a conflict; `closed` is the current one, so what refuses it is the closed status.
    EXPECT_EQ(failureOf(m_gateway->updateMissingGeometry(m_binding->scope(), request, kLine)),
        ReviewFailure::conflict);
    EXPECT_EQ(failureOf(m_gateway->updateMissingGeometry(m_binding->scope(), closed, kLine)),
        ReviewFailure::permissionDenied);
}

TEST_F(LocalReviewGatewayTest, TheTenThousandAndFirstRowIsRateLimited)
{
    openPackage('a');
    registerPackage();
    // The rows are put into the document directly, which saves a gateway call for each. Both lists
    // are filled to kMaxRows and the document still accepts them, so the limit holds for each list
    // and not for their sum.
    LocalReviewDocumentFields full = m_store->stored->fields();
    for (int i = 0; i < LocalReviewDocument::kMaxRows; ++i) {
        full.comments.append(localComment(i + 100, u"row"_s));
        MissingMeasurementRequestFields request;
        request.id = u"00000000-0000-4000-9000-%1"_s.arg(i, 12, 10, QLatin1Char('0'));
        request.scope = localScope();
        request.captureId = u"capture-1"_s;
        request.sourceSha256 = localSha('1');
        request.authorId = kLocalGuest;
        request.authorName = u"Lokalni uporabnik"_s;
        full.requests.append(MissingMeasurementRequest(request));
    }
    m_store->stored = LocalReviewDocument(full);
    // kCommentId and kRequestId are not among the filled rows, so these are new rows and not
    // repeats that could be answered.
    EXPECT_EQ(failureOf(addComment(kCommentId, u"one more"_s)), ReviewFailure::rateLimited);
    EXPECT_EQ(failureOf(addRequest(kRequestId)), ReviewFailure::rateLimited);
}

TEST_F(LocalReviewGatewayTest, AnOperationFailsWhenThePageMovesOnWhileItWaits)
{
    openPackage('a');
    registerPackage();
    struct Case
    {
        const char *name;
        std::function<void()> meanwhile;
        ReviewFailure failure;
    };
    // Disposal has to come last, because a disposed gateway refuses later calls and both cases use
    // the same one.
    const QList<Case> cases = {
        { "the package closed", [&] { m_binding.reset(); }, ReviewFailure::conflict },
        { "the gateway disposed", [&] { m_gateway->dispose(); }, ReviewFailure::accountChanged },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both lines are needed in each round: the first case closes the package, and
        // releaseReads() turns holding off.
        openPackage('a');
        m_store->holdReads = true;
        // The call starts while the package is open and then waits for its read. The change comes
        // before the release, so the gateway must check package and account again once the read is
        // answered.
        QFuture<ReviewSnapshot> waiting = addComment(kCommentId, u"late"_s);
        c.meanwhile();
        m_store->releaseReads();
        EXPECT_EQ(failureOf(waiting), c.failure);
        // The late operation must also leave no trace in the store, not just report a failure.
        EXPECT_TRUE(m_store->stored->comments().isEmpty());
    }
}

TEST_F(LocalReviewGatewayTest, DisposeTellsOnceThatNobodyActs)
{
    // A list, so that a missing signal and a repeated one both show; the second dispose() must add
    // nothing.
    QList<std::optional<QString>> events;
    QObject::connect(&m_gateway->accountIds(), &ReviewAccountEvents::accountIdChanged,
        [&](const std::optional<QString> &id) { events.append(id); });
    EXPECT_EQ(m_gateway->currentAccountId(), kLocalGuest);
    m_gateway->dispose();
    m_gateway->dispose();
    EXPECT_EQ(events, QList<std::optional<QString>>{ std::nullopt });
    EXPECT_EQ(m_gateway->currentAccountId(), std::nullopt);
    // A package is opened so that the failure below can come only from the disposal and not from a
    // missing package.
    openPackage('a');
    EXPECT_EQ(failureOf(m_gateway->loadReview(m_binding->scope(), std::nullopt)),
        ReviewFailure::accountChanged);
}

TEST_F(LocalReviewGatewayTest, AClockStepBackKeepsTheUpdateTime)
{
    openPackage('a');
    registerPackage();
    const ReviewComment added = answer(addComment(kCommentId, u"body"_s)).comments().first();
    // One hour before the comment was made. The update must succeed and keep the earlier
    // updatedAt, so that the time of a comment does not run backwards.
    m_now = Instant::fromMilliseconds(1767225600000 - 3600000);
    const ReviewComment updated =
        answer(m_gateway->updateComment(m_binding->scope(), added, u"later"_s, std::nullopt))
            .comments()
            .first();
    EXPECT_EQ(updated.updatedAt().microsecondsSinceEpoch, added.updatedAt().microsecondsSinceEpoch);
    // One second before the epoch: a time this early is refused and not adjusted like the step
    // back above.
    m_now = Instant::fromMilliseconds(-1000);
    EXPECT_EQ(failureOf(addComment(u"c0000000-0000-4000-8000-000000000009"_s, u"x"_s)),
        ReviewFailure::invalidInput);
}

TEST_F(LocalReviewGatewayTest, ScopesOfOthersAndStoreFailuresHaveTheirKinds)
{
    openPackage('a');
    registerPackage();
    // Project and revision are those of the open package, so the owner alone causes the refusal.
    EXPECT_EQ(failureOf(m_gateway->loadReview(
                  localScope('a', u"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"_s), std::nullopt)),
        ReviewFailure::permissionDenied);
    // The capture is known but its photo is '5' where the open package has '1', which has a
    // failure kind of its own, apart from a conflict.
    EXPECT_EQ(failureOf(m_gateway->addComment(m_binding->scope(), u"x"_s,
                  localContext(u"capture-1"_s, '5'), kCommentId, u"layer-a"_s)),
        ReviewFailure::contextPinMismatch);
    // The write itself fails here, after registration and pins have passed. The store's own kind,
    // unavailable, is not handed on: the caller is told uncertain.
    m_store->failNextWrite = [] { throw ReviewException(ReviewFailure::unavailable); };
    EXPECT_EQ(failureOf(addComment(kCommentId, u"x"_s)), ReviewFailure::uncertain);
    // The hook was used up by the write above and must be set again. An exception that is no
    // ReviewException ends in the same kind.
    m_store->failNextWrite = [] { throw std::runtime_error("disk"); };
    EXPECT_EQ(failureOf(addComment(kCommentId, u"x"_s)), ReviewFailure::uncertain);
}

} // namespace
} // namespace korvane
