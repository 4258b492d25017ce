/*
 * Supplies the controller tests with fixed accounts, a package of two photos and a review gateway
 * that answers nothing by itself. An operation on the scripted gateway is stored in `calls` with
 * an open promise, and the test later resolves or fails that entry by its index, so the test
 * decides the order in which replies arrive. The builders at the end make snapshots and rows to
 * use as replies, from the same ids and digests as the package, so that a reply can match the
 * scope it was asked for. The plain gateway wraps a scripted one and shares its account, events
 * and call list.
 */
#pragma once

#include "base/shared_future.h"
#include "review/review_editing_gateway.h"
#include "review/viewer_review_binding.h"
#include "review/viewer_review_contexts.h"

#include <QList>

#include <memory>

// Accounts, a package of two photos, review rows and a gateway whose answers the test gives.
namespace korvane::testing {

using namespace Qt::StringLiterals;

// The account the scope is built on. `reviewAnswer` compares the actor with this id to tell an
// owner's answer from a member's.
inline const QString kReviewOwner = u"11111111-2222-4333-8444-555555555555"_s;
inline const QString kReviewMember = u"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"_s;
inline const QString kReviewTeam = u"99999999-8888-4777-8666-555555555555"_s;
// The digest of the package. The photos carry 64 times `c` instead, so code that mixes up the two
// digests does not match by chance.
inline const QString kReviewSha = QString(64, u'a');

// Both photos get the same digest and project, so only the id tells them apart. The project id
// must stay equal to the one in `reviewPhotos` and `reviewScopeFor`.
inline ViewerCapture reviewPhoto(const QString &id)
{
    ViewerCapture capture;
    capture.capture.id = id;
    capture.capture.projectId = u"Project-1"_s;
    capture.capture.document = MeasurementDocument::createEmpty(id, Instant::fromMilliseconds(0));
    capture.sha256 = QString(64, u'c');
    return capture;
}

// Builds a new package on every call, so a test may change its own. The order matters: index 0 is
// `cap-1` and index 1 is `cap-2`, and the tests pick the shown photo by that index.
inline std::shared_ptr<ViewerProjectPackage> reviewPhotos()
{
    auto package = std::make_shared<ViewerProjectPackage>();
    package->project.id = u"Project-1"_s;
    package->sha256 = kReviewSha;
    package->captures = { reviewPhoto(u"cap-1"_s), reviewPhoto(u"cap-2"_s) };
    return package;
}

// The scope names the owner even when a member is the actor; a member's case differs by the team
// given here.
inline ReviewScope reviewScopeFor(const std::optional<QString> &team = std::nullopt)
{
    return ReviewScope(kReviewOwner, u"Project-1"_s, kReviewSha, team);
}

// A review gateway that records every call and answers when the test resolves it.
class ScriptedReviewGateway : public ReviewEditingGateway
{
public:
    // One recorded operation with the promise behind the future its caller holds.
    struct Call
    {
        QString operation;
        // Empty for `load` and `register`, which touch no single row.
        QString rowId; // the new or touched row
        SharedPromise<ReviewSnapshot> answer;
    };

    // Read afresh on each query, so a test can change the account in the middle. Changing it emits
    // nothing; the test emits on `events` itself.
    std::optional<QString> account = kReviewOwner;
    ReviewAccountEvents events;
    QList<Call> calls;
    // When true, the gateway asks for a registration ahead of each load, as the local registration
    // test needs.
    bool registersFirst = false;

    std::optional<QString> currentAccountId() const override { return account; }
    ReviewAccountEvents &accountIds() override { return events; }
    void dispose() override { }
    bool registersBeforeEachLoad() const override { return registersFirst; }

    // The names in call order, for comparing a whole sequence at once. A repeated operation
    // appears once per call.
    QStringList operations() const
    {
        QStringList names;
        for (const Call &call : calls) {
            names.append(call.operation);
        }
        return names;
    }

    // The scope and the capture are not recorded, so a test tells two loads apart by their
    // position in `calls`.
    QFuture<ReviewSnapshot> loadReview(const ReviewScope &, const std::optional<QString> &) override
    {
        return record(u"load"_s);
    }
    QFuture<ReviewSnapshot> registerReviewContext(
        const ReviewScope &, const QList<ReviewCaptureContext> &) override
    {
        return record(u"register"_s);
    }
    // Keeps the id only. The caller chooses the id of a new row, so a test must read it back from
    // `rowId` to build a reply that contains that row.
    QFuture<ReviewSnapshot> addComment(const ReviewScope &, const QString &,
        const ReviewCaptureContext &, const QString &id, const QString &) override
    {
        return record(u"addComment"_s, id);
    }
    QFuture<ReviewSnapshot> withdrawComment(
        const ReviewScope &, const ReviewComment &comment) override
    {
        return record(u"withdrawComment"_s, comment.id());
    }
    QFuture<ReviewSnapshot> addMissingMeasurement(const ReviewScope &, const ReviewCaptureContext &,
        const ReviewLineGeometry &, const QString &id, const QString &) override
    {
        return record(u"addLine"_s, id);
    }
    // The action is not looked at: whatever transition is asked for is recorded as `withdrawLine`.
    QFuture<ReviewSnapshot> transitionMissingMeasurement(const ReviewScope &,
        const MissingMeasurementRequest &request, ReviewRequestAction, const QString &) override
    {
        return record(u"withdrawLine"_s, request.id());
    }
    QFuture<ReviewSnapshot> addPresentedComment(const ReviewScope &, const QString &,
        const ReviewCaptureContext &, const QString &id, const QString &,
        const ReviewCommentPresentation &) override
    {
        return record(u"addPresentedComment"_s, id);
    }
    // Here the row already exists, so its own id is recorded and not a newly chosen one.
    QFuture<ReviewSnapshot> updateComment(const ReviewScope &, const ReviewComment &comment,
        const QString &, const std::optional<ReviewCommentPresentation> &) override
    {
        return record(u"updateComment"_s, comment.id());
    }
    QFuture<ReviewSnapshot> updateMissingGeometry(const ReviewScope &,
        const MissingMeasurementRequest &request, const ReviewLineGeometry &) override
    {
        return record(u"moveLine"_s, request.id());
    }

private:
    QFuture<ReviewSnapshot> record(const QString &operation, const QString &rowId = {})
    {
        // The entry is stored first and the future is taken from the stored promise, so resolving
        // `calls[n].answer` reaches the caller of operation n, counted from 0.
        calls.append({ operation, rowId, {} });
        return calls.last().answer.future();
    }
};

// A gateway without the editing operations.
class PlainReviewGateway : public ReviewGateway
{
public:
    // Keeps a reference, so the scripted gateway must live longer than this one.
    explicit PlainReviewGateway(ScriptedReviewGateway &inner)
        : m_inner(inner)
    {
    }
    std::optional<QString> currentAccountId() const override { return m_inner.account; }
    ReviewAccountEvents &accountIds() override { return m_inner.events; }
    void dispose() override { }
    // Forwarding puts the call into the scripted gateway's `calls`, so a test answers it there
    // just as if no wrapper stood between.
    QFuture<ReviewSnapshot> loadReview(
        const ReviewScope &scope, const std::optional<QString> &capture) override
    {
        return m_inner.loadReview(scope, capture);
    }
    QFuture<ReviewSnapshot> registerReviewContext(
        const ReviewScope &scope, const QList<ReviewCaptureContext> &contexts) override
    {
        return m_inner.registerReviewContext(scope, contexts);
    }
    QFuture<ReviewSnapshot> addComment(const ReviewScope &scope, const QString &body,
        const ReviewCaptureContext &context, const QString &id, const QString &layer) override
    {
        return m_inner.addComment(scope, body, context, id, layer);
    }
    QFuture<ReviewSnapshot> withdrawComment(
        const ReviewScope &scope, const ReviewComment &comment) override
    {
        return m_inner.withdrawComment(scope, comment);
    }
    QFuture<ReviewSnapshot> addMissingMeasurement(const ReviewScope &scope,
        const ReviewCaptureContext &context, const ReviewLineGeometry &geometry, const QString &id,
        const QString &note) override
    {
        return m_inner.addMissingMeasurement(scope, context, geometry, id, note);
    }
    QFuture<ReviewSnapshot> transitionMissingMeasurement(const ReviewScope &scope,
        const MissingMeasurementRequest &request, ReviewRequestAction action,
        const QString &resolution) override
    {
        return m_inner.transitionMissingMeasurement(scope, request, action, resolution);
    }

private:
    ScriptedReviewGateway &m_inner;
};

// The review of `capture` as the backend answers it: its pin, and the given rows.
inline ReviewSnapshot reviewAnswer(const ViewerCapture &capture, const QString &actor,
    QList<MissingMeasurementRequest> requests = {}, QList<ReviewComment> comments = {},
    bool registered = true, const std::optional<QString> &team = std::nullopt)
{
    // An unregistered answer has an empty capture list as well as the false flag. The rows are
    // passed on unchecked, which lets a test build a reply with a row too many. A test with a team
    // must pass the same team here, or the answer's scope differs from the one bound.
    return ReviewSnapshot({ reviewScopeFor(team), actor, actor == kReviewOwner, registered,
        registered ? QList<ReviewCaptureContext>{ viewerReviewCaptureContext(capture) }
                   : QList<ReviewCaptureContext>{},
        std::move(requests), std::move(comments) });
}

// The row is in the scope without a team, and its source digest is the photo's, not the package's.
// The default layer is the one the tests pass to `addComment`.
inline ReviewComment reviewCommentBy(const QString &id, const ViewerCapture &capture,
    const QString &author, const QString &authorName, const QString &body,
    const QString &layerId = u"korvane-review-missing"_s)
{
    ReviewCommentFields f;
    f.id = id;
    f.scope = reviewScopeFor();
    f.captureId = capture.capture.id;
    f.sourceSha256 = capture.sha256;
    f.layerId = layerId;
    f.body = body;
    f.authorId = author;
    f.authorName = authorName;
    f.createdAt = Instant::fromMilliseconds(1767345600000, true);
    // Equal times describe a comment that was not edited after it was written.
    f.updatedAt = f.createdAt;
    return ReviewComment(f);
}

// The counterpart of `reviewCommentBy` for a requested line: open and without a note unless the
// test says otherwise.
inline MissingMeasurementRequest reviewRequestBy(const QString &id, const ViewerCapture &capture,
    const QString &author, const QString &authorName,
    ReviewRequestStatus status = ReviewRequestStatus::open, const QString &note = {})
{
    MissingMeasurementRequestFields f;
    f.id = id;
    f.scope = reviewScopeFor();
    f.captureId = capture.capture.id;
    f.sourceSha256 = capture.sha256;
    // Fixed ends, whatever line the test sent. A reply built here for a line from (0.1, 0.1) to
    // (0.2, 0.2) therefore carries other ends.
    f.geometry = ReviewLineGeometry(ReviewPoint(0.1, 0.2), ReviewPoint(0.6, 0.7));
    f.note = note;
    f.authorId = author;
    f.authorName = authorName;
    f.createdAt = Instant::fromMilliseconds(1767345600000, true);
    f.updatedAt = f.createdAt;
    f.status = status;
    return MissingMeasurementRequest(f);
}

} // namespace korvane::testing
