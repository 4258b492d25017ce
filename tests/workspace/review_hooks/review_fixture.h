/*
 * Supplies matching test data for the review tests. Captures, packages, scopes and rows share one
 * project id and one digest, so they belong together until a test changes a field on purpose. The
 * gateway here answers a registration at once or leaves it pending, as its answers flag says, and
 * logs the request in both cases.
 */
#pragma once

#include "model/viewer_project_package.h"
#include "review/review_gateway.h"
#include "review/review_rows.h"
#include "review/review_snapshot.h"
#include "support/review_gateway_stub.h"

#include <QPromise>

#include <memory>
#include <vector>

// Accounts, packages, review rows and a gateway that records what it was asked.
namespace korvane::testing {

using namespace Qt::StringLiterals;

inline const QString kOwner = u"11111111-2222-3333-4444-555555555555"_s;
inline const QString kMember = u"aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"_s;
inline const QString kTeam = u"99999999-8888-7777-6666-555555555555"_s;
// A SHA-256 digest has 64 hex digits, so both values have a valid form while differing from each
// other.
inline const QString kSha = QString(64, u'a');
inline const QString kOlderSha = QString(64, u'b');

inline ViewerCapture reviewCapture(const QString &id)
{
    ViewerCapture capture;
    capture.capture.id = id;
    capture.capture.projectId = u"Project-1"_s;
    capture.capture.document = MeasurementDocument::createEmpty(id, Instant::fromMilliseconds(0));
    capture.sha256 = kSha;
    return capture;
}

// The package comes back non-const, so a test can still change it, for example to give it an older
// digest.
inline std::shared_ptr<ViewerProjectPackage> reviewPackage(const QList<ViewerCapture> &captures)
{
    auto package = std::make_shared<ViewerProjectPackage>();
    package->project.id = u"Project-1"_s;
    package->sha256 = kSha;
    package->captures = captures;
    return package;
}

inline ReviewScope ownerScope()
{
    return ReviewScope(kOwner, u"Project-1"_s, kSha);
}

// The id is meant to be a single character that completes a UUID. For "1" a comment ends in
// 000000000001 and a request in 000000000101, so rows of the two kinds can use the same short id
// without clashing.
inline ReviewComment commentOn(const QString &id, const QString &captureId, const QString &layerId,
    ReviewCommentStatus status = ReviewCommentStatus::active)
{
    ReviewCommentFields f;
    f.id = u"00000000-0000-0000-0000-00000000000"_s + id;
    f.scope = ownerScope();
    f.captureId = captureId;
    f.sourceSha256 = kSha;
    f.layerId = layerId;
    f.body = u"Preveri"_s;
    f.presentation =
        ReviewCommentPresentation(ReviewPoint(0.5, 0.5), ReviewPoint(0.6, 0.4), 16, 0xFF302F34);
    f.authorId = kOwner;
    f.authorName = u"Ana"_s;
    f.status = status;
    return ReviewComment(f);
}

inline MissingMeasurementRequest requestOn(const QString &id, const QString &captureId,
    ReviewRequestStatus status = ReviewRequestStatus::open)
{
    MissingMeasurementRequestFields f;
    f.id = u"00000000-0000-0000-0000-00000000010"_s + id;
    f.scope = ownerScope();
    f.captureId = captureId;
    f.sourceSha256 = kSha;
    f.geometry = ReviewLineGeometry(ReviewPoint(0.1, 0.2), ReviewPoint(0.3, 0.4));
    f.authorId = kOwner;
    f.authorName = u"Ana"_s;
    f.status = status;
    return MissingMeasurementRequest(f);
}

class RecordingGateway : public ReviewGatewayStub
{
public:
    // Signed in as the owner from the start; tests of other accounts overwrite or reset the
    // account.
    RecordingGateway() { account = kOwner; }

    bool answers = true;
    QStringList registered;
    std::vector<std::shared_ptr<QPromise<ReviewSnapshot>>> unanswered;

    QFuture<ReviewSnapshot> registerReviewContext(
        const ReviewScope &scope, const QList<ReviewCaptureContext> &contexts) override
    {
        // Logged before the answers flag is looked at, so an unanswered request is counted too.
        registered.append(scope.ownerId() + u" "_s + QString::number(contexts.size()));
        if (answers) {
            return QtFuture::makeReadyFuture(
                ReviewSnapshot({ scope, scope.ownerId(), true, true, contexts, {}, {} }));
        }
        auto promise = std::make_shared<QPromise<ReviewSnapshot>>();
        // Started but never finished, so the future keeps running and whoever waits on it gets no
        // result.
        promise->start();
        // The promise has to be kept. Destroying an unfinished QPromise cancels and finishes its
        // future, which would look like an answer.
        unanswered.push_back(promise);
        return promise->future();
    }
};

} // namespace korvane::testing
