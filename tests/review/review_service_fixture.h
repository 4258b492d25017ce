/*
 * Lets tests drive a ReviewService without a backend. The service gets a fake transport that
 * appends each call to a list shared with the fixture, then resolves the reply from a preset
 * answer or leaves it pending for the test to resolve. The account callback and the event source
 * belong to the fixture, so a test can change either one while a call is pending. The free
 * functions build matching scopes, rows and reply JSON around one capture, "cap-1", pinned to
 * kPhotoSha.
 */
#pragma once

#include "../cloud/cloud_await.h"
#include "base/shared_future.h"
#include "review/cloud/review_service.h"

#include <memory>

namespace korvane::testing {

inline const QString kReviewOwner = QStringLiteral("11111111-2222-3333-4444-555555555555");
inline const QString kReviewMember = QStringLiteral("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
inline const QString kReviewTeam = QStringLiteral("99999999-8888-7777-6666-555555555555");
inline const QString kPhotoSha = QString(64, QLatin1Char('a'));
inline const QString kOtherPhotoSha = QString(64, QLatin1Char('b'));

// One review procedure as the service sent it, with the answer the test gives.
struct SentReviewCall
{
    QString name;
    Json parameters;
    SharedPromise<Json> reply;
};

// Records every call; answers through `answer` at once when set, else when the test does.
class FakeReviewTransport : public ReviewRpcTransport
{
public:
    explicit FakeReviewTransport(std::shared_ptr<QList<SentReviewCall>> calls)
        : m_calls(std::move(calls))
    {
    }

    std::function<Json(const SentReviewCall &)> answer;

    QFuture<Json> reviewRpc(const QString &name, const Json &parameters) override
    {
        SentReviewCall call{ name, parameters, {} };
        // Recording comes before answering, so a call whose answer throws is still counted. The
        // list holds a copy, and a test that later resolves that copy completes the future
        // returned here.
        m_calls->append(call);
        if (answer) {
            try {
                call.reply.resolve(answer(call));
            } catch (...) {
                // An exception from the answer reaches the service through the future, as a failed
                // transport call would, instead of unwinding through reviewRpc.
                call.reply.fail(std::current_exception());
            }
        }
        return call.reply.future();
    }

private:
    std::shared_ptr<QList<SentReviewCall>> m_calls;
};

// A review service over a fake transport, acting for `account` (changeable), with an account
// stream the test emits on.
struct ReviewServiceFixture
{
    std::optional<QString> account;
    ReviewAccountEvents accountSource;
    std::shared_ptr<QList<SentReviewCall>> calls = std::make_shared<QList<SentReviewCall>>();
    // Not owned: the service takes the transport, so this pointer is valid only while `service`
    // holds it.
    FakeReviewTransport *transport = nullptr;
    // Declared last and so destroyed first, while the account and the event source it was given
    // still exist.
    std::unique_ptr<ReviewService> service;

    explicit ReviewServiceFixture(std::optional<QString> actingAccount = kReviewOwner)
        : account(std::move(actingAccount))
    {
        auto fake = std::make_unique<FakeReviewTransport>(calls);
        transport = fake.get();
        // The callback captures `this` and reads `account` anew at each use, so a test may assign
        // it at any time. For the same reason a fixture must stay at its address.
        service = std::make_unique<ReviewService>([this] { return account; },
            reviewAccountStreamOf(&accountSource, &ReviewAccountEvents::accountIdChanged),
            std::move(fake));
    }

    void answerWith(const Json &reply)
    {
        // The answer holds its own copy of the reply and serves every later call; calls already
        // pending stay pending.
        transport->answer = [reply](const SentReviewCall &) { return reply; };
    }
};

inline ReviewScope reviewOwnerScope()
{
    return ReviewScope(kReviewOwner, QStringLiteral("hisa"), kPhotoSha);
}

inline ReviewScope reviewMemberScope()
{
    return ReviewScope(kReviewOwner, QStringLiteral("hisa"), kPhotoSha, kReviewTeam);
}

inline ReviewCaptureContext reviewContext(
    const QString &captureId = QStringLiteral("cap-1"), const QString &sha = kPhotoSha)
{
    return ReviewCaptureContext(captureId, { QStringLiteral("layer-a") }, sha);
}

// The wire form of a snapshot of `scope` for `actor`.
inline Json reviewReply(const ReviewScope &scope, const QString &actor,
    const QList<ReviewCaptureContext> &contexts,
    const QList<MissingMeasurementRequest> &requests = {},
    const QList<ReviewComment> &comments = {})
{
    // The third value follows from the arguments: false for kReviewMember in these scopes, true
    // for kReviewOwner.
    return ReviewSnapshot(
        { scope, actor, actor == scope.ownerId(), true, contexts, requests, comments })
        .toJson();
}

inline ReviewCommentFields reviewCommentFields(const ReviewScope &scope, const QString &author)
{
    ReviewCommentFields f;
    f.id = QStringLiteral("00000000-0000-4000-8000-000000000001");
    f.scope = scope;
    f.captureId = QStringLiteral("cap-1");
    f.sourceSha256 = kPhotoSha;
    f.layerId = QStringLiteral("layer-a");
    f.body = QStringLiteral("Preveri višino");
    f.authorId = author;
    f.authorName = QStringLiteral("Ana");
    f.createdAt = Instant::fromMilliseconds(1'700'000'000'000);
    // Equal times mark a row not yet changed.
    f.updatedAt = f.createdAt;
    return f;
}

inline MissingMeasurementRequestFields reviewRequestFields(
    const ReviewScope &scope, const QString &author)
{
    MissingMeasurementRequestFields f;
    f.id = QStringLiteral("00000000-0000-4000-8000-000000000002");
    f.scope = scope;
    f.captureId = QStringLiteral("cap-1");
    f.sourceSha256 = kPhotoSha;
    f.geometry = ReviewLineGeometry(ReviewPoint(0.1, 0.2), ReviewPoint(0.3, 0.4));
    f.authorId = author;
    f.authorName = QStringLiteral("Bor");
    f.createdAt = Instant::fromMilliseconds(1'700'000'000'000);
    f.updatedAt = f.createdAt;
    return f;
}

template <typename T>
std::optional<ReviewFailure> reviewCallFailure(QFuture<T> future)
{
    try {
        // The value is dropped: nullopt means success. Exceptions other than ReviewException pass
        // through to the test.
        await(future);
    } catch (const ReviewException &error) {
        return error.kind();
    }
    return std::nullopt;
}

} // namespace korvane::testing
