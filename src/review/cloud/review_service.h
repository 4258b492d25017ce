#pragma once

#include "review/cloud/review_rpc_transport.h"
#include "review/review_editing_gateway.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace korvane {

// Subscribes `receiver` to a stream of account-change events: `onEvent` runs on every event
// until the returned connection is broken.
using ReviewAccountStream =
    std::function<QMetaObject::Connection(QObject *receiver, std::function<void()> onEvent)>;

// The stream of `signal` of `sender`; nothing once the sender is gone.
template <typename Sender, typename Signal>
ReviewAccountStream reviewAccountStreamOf(Sender *sender, Signal signal)
{
    return [sender = QPointer<Sender>(sender), signal](
               QObject *receiver, std::function<void()> onEvent) {
        if (!sender) {
            return QMetaObject::Connection();
        }
        return QObject::connect(sender.data(), signal, receiver, [onEvent] { onEvent(); });
    };
}

// The review gateway of cloud and team-shared projects over the backend's review procedures.
// It trusts no reply: every answer must be a valid snapshot of exactly the asked scope for
// the acting account, and a write's answer must hold exactly the written row. Every call runs
// under an account guard: an account epoch that moves on every account event, on a change of
// account noticed at a call's start, on a refusal or pin failure of any call, and on dispose;
// a reply that comes after it moved fails with accountChanged. Lives on the UI thread.
class ReviewService : public QObject, public ReviewEditingGateway
{
    Q_OBJECT

public:
    ReviewService(std::function<std::optional<QString>()> accountReader,
        const ReviewAccountStream &accountStream, std::unique_ptr<ReviewRpcTransport> transport,
        QObject *parent = nullptr);
    ~ReviewService() override;

    std::optional<QString> currentAccountId() const override;
    ReviewAccountEvents &accountIds() override { return m_events; }

    QFuture<ReviewSnapshot> loadReview(
        const ReviewScope &scope, const std::optional<QString> &captureId) override;
    QFuture<ReviewSnapshot> registerReviewContext(
        const ReviewScope &scope, const QList<ReviewCaptureContext> &contexts) override;
    QFuture<ReviewSnapshot> addComment(const ReviewScope &scope, const QString &body,
        const ReviewCaptureContext &context, const QString &commentId,
        const QString &layerId) override;
    QFuture<ReviewSnapshot> addPresentedComment(const ReviewScope &scope, const QString &body,
        const ReviewCaptureContext &context, const QString &commentId, const QString &layerId,
        const ReviewCommentPresentation &presentation) override;
    QFuture<ReviewSnapshot> updateComment(const ReviewScope &scope, const ReviewComment &comment,
        const QString &body, const std::optional<ReviewCommentPresentation> &presentation) override;
    QFuture<ReviewSnapshot> withdrawComment(
        const ReviewScope &scope, const ReviewComment &comment) override;
    QFuture<ReviewSnapshot> addMissingMeasurement(const ReviewScope &scope,
        const ReviewCaptureContext &context, const ReviewLineGeometry &geometry,
        const QString &requestId, const QString &note) override;
    QFuture<ReviewSnapshot> updateMissingGeometry(const ReviewScope &scope,
        const MissingMeasurementRequest &request, const ReviewLineGeometry &geometry) override;
    QFuture<ReviewSnapshot> transitionMissingMeasurement(const ReviewScope &scope,
        const MissingMeasurementRequest &request, ReviewRequestAction action,
        const QString &resolution) override;

    void dispose() override;

    // The account guard, shared with the replies still on their way.
    struct Guard;

private:
    using ReplyCheck = std::function<void(const ReviewSnapshot &snapshot, const QString &actor)>;

    QString actor(const ReviewScope &scope);
    QFuture<ReviewSnapshot> addPresentedOrPlainComment(const ReviewScope &scope,
        const QString &body, const ReviewCaptureContext &context, const QString &commentId,
        const QString &layerId, const std::optional<ReviewCommentPresentation> &presentation);
    QFuture<ReviewSnapshot> call(const ReviewScope &scope, const QString &name,
        const Json &parameters, ReplyCheck check, bool mutation = true);
    // Runs `start`, the checks made before anything is sent and the call; a failure of the
    // checks is the returned future's.
    QFuture<ReviewSnapshot> guarded(const std::function<QFuture<ReviewSnapshot>()> &start);

    std::shared_ptr<Guard> m_guard;
    std::unique_ptr<ReviewRpcTransport> m_transport;
    ReviewAccountEvents m_events;
    QMetaObject::Connection m_subscription;
};

} // namespace korvane
