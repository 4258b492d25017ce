#pragma once

#include "review/review_rows.h"
#include "review/review_snapshot.h"

#include <QHash>
#include <QList>

#include <functional>
#include <optional>

namespace korvane {

struct LocalReviewDocumentFields
{
    qint64 generation = 1;
    QString localActorId;
    QString guestName;
    ReviewScope scope;
    QList<ReviewCaptureContext> contexts;
    QList<MissingMeasurementRequest> requests;
    QList<ReviewComment> comments;
};

// The whole local review of one project as the local store keeps it: the guest's scope of the
// package's current revision, the pins registered for it and every row written, also rows of
// earlier revisions of the project. Immutable; the constructor validates.
class LocalReviewDocument
{
public:
    // The largest generation: a snapshot's file name holds it in sixteen digits.
    static constexpr qint64 kLastGeneration = 9999999999999999LL;
    // Rows of each kind one project may hold, as the cloud allows.
    static constexpr qsizetype kMaxRows = 10000;
    static constexpr qsizetype kMaxGuestNameLength = 120;

    // Throws ReviewException(invalidInput) for a broken invariant.
    explicit LocalReviewDocument(LocalReviewDocumentFields fields);

    qint64 generation() const { return m.generation; }
    const QString &localActorId() const { return m.localActorId; }
    const QString &guestName() const { return m.guestName; }
    const ReviewScope &scope() const { return m.scope; }
    const QList<ReviewCaptureContext> &contexts() const { return m.contexts; }
    const QList<MissingMeasurementRequest> &requests() const { return m.requests; }
    const QList<ReviewComment> &comments() const { return m.comments; }
    const LocalReviewDocumentFields &fields() const { return m; }

    const ReviewCaptureContext *contextFor(const QString &captureId) const;

    // The next generation with `change` applied to the other fields. Throws
    // ReviewException(conflict) at the largest generation, and validates the result.
    LocalReviewDocument next(
        const std::function<void(LocalReviewDocumentFields &fields)> &change) const;

    // What a reader sees: the guest's snapshot of the rows that fit the current pins (of one
    // capture when one is given), in document order; rows of other pins are left out.
    ReviewSnapshot toCurrentSnapshot(const std::optional<QString> &captureId = std::nullopt) const;

    // Throws ReviewException(invalidData), or contextPinMismatch for a row off its pin.
    static LocalReviewDocument fromJson(const Json &value);
    Json toJson() const;

    bool operator==(const LocalReviewDocument &other) const;

private:
    template <typename Row>
    bool isCurrent(const Row &row, const std::optional<QString> &captureId) const;

    LocalReviewDocumentFields m;
    QHash<QString, qsizetype> m_contextIndex; // capture id -> index in contexts
};

} // namespace korvane
