#pragma once

#include "base/instant.h"
#include "review/local/local_review_binding.h"
#include "review/local/local_review_document.h"
#include "review/review_editing_gateway.h"

#include <QObject>

#include <functional>
#include <memory>

namespace korvane {

class LocalReviewStore;

// The review gateway of packages opened from disk: the cloud's rules kept on this computer in
// a local review store, under the store's guest as the owner of a scope without a team. The
// same records, ids chosen by the caller, versions that grow by one, acknowledgements of the
// same shape and the same failure kinds, so the review controller treats it as a cloud review.
// Before and after every wait it asks the page for the package binding and fails with
// conflict when the page has moved on. Lives on the UI thread; operations may overlap, and the
// store's compare-and-swap lets only the first of two writes of one generation through.
class LocalReviewGateway : public QObject, public ReviewEditingGateway
{
    Q_OBJECT

public:
    using BindingSource = std::function<std::optional<LocalReviewBinding>()>;
    using Clock = std::function<Instant()>;

    // Throws ReviewException(invalidInput) for an actor id that is no UUID.
    LocalReviewGateway(BindingSource bindings, const QString &localActorId,
        std::shared_ptr<LocalReviewStore> store, Clock clock = Instant::now,
        QObject *parent = nullptr);
    ~LocalReviewGateway() override;

    static QString guestName();

    std::optional<QString> currentAccountId() const override;
    ReviewAccountEvents &accountIds() override { return m_events; }
    void dispose() override;
    bool registersBeforeEachLoad() const override { return true; }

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

    // An operation's binding and the epoch it started in.
    struct Started
    {
        LocalReviewBinding binding;
        quint64 epoch = 0;
    };
    // What an operation decided once it read the stored document: the answer, and the
    // document to store first when there is one.
    struct Decision
    {
        ReviewSnapshot answer;
        std::optional<LocalReviewDocument> write;
        qint64 expectedGeneration = 0;
    };
    using Decide =
        std::function<Decision(const Started &started, const std::optional<LocalReviewDocument> &)>;

private:
    // Starts an operation, checks its arguments (`begin`, which gives the decision to take on
    // the stored document), reads, decides and writes.
    QFuture<ReviewSnapshot> run(
        const ReviewScope &scope, const std::function<Decide(const Started &)> &begin);
    QFuture<ReviewSnapshot> addPresentedOrPlainComment(const ReviewScope &scope,
        const QString &body, const ReviewCaptureContext &context, const QString &commentId,
        const QString &layerId, const std::optional<ReviewCommentPresentation> &presentation);

    Started start(const ReviewScope &scope) const;
    void check(const Started &started) const;
    QFuture<std::optional<LocalReviewDocument>> readDocument(const Started &started);
    QFuture<void> writeDocument(
        const Started &started, qint64 expected, const LocalReviewDocument &document);
    const LocalReviewDocument &registered(
        const std::optional<LocalReviewDocument> &document, const Started &started) const;
    void checkRow(const ReviewScope &rowScope, const QString &captureId, const QString &sha,
        const QString &layerId, const Started &started) const;
    ReviewSnapshot acknowledge(const LocalReviewDocument &document, const QString &captureId,
        const QList<ReviewComment> &comments,
        const QList<MissingMeasurementRequest> &requests) const;
    Instant now(const std::optional<Instant> &notBefore = std::nullopt) const;

    BindingSource m_bindings;
    QString m_actorId;
    QString m_guestName;
    std::shared_ptr<LocalReviewStore> m_store;
    Clock m_clock;
    ReviewAccountEvents m_events;
    quint64 m_epoch = 0;
    bool m_disposed = false;
};

} // namespace korvane
