#pragma once

#include "review/review_rows.h"

#include <QHash>
#include <QList>

#include <optional>

namespace korvane {

struct ReviewSnapshotFields
{
    ReviewScope scope;
    QString actorId;
    bool canResolve = false;
    bool contextRegistered = true;
    QList<ReviewCaptureContext> contexts;
    QList<MissingMeasurementRequest> requests;
    QList<ReviewComment> comments;
};

// The validated review of one scope as one party sees it. Every row fits the pin of its
// capture: a row is never shown on a photo or layer it was not written for.
class ReviewSnapshot
{
public:
    // Throws ReviewException: invalidInput for a broken invariant, contextPinMismatch for a
    // row that does not fit its capture's context.
    explicit ReviewSnapshot(ReviewSnapshotFields fields);

    const ReviewScope &scope() const { return m.scope; }
    const QString &actorId() const { return m.actorId; }
    bool canResolve() const { return m.canResolve; }
    bool contextRegistered() const { return m.contextRegistered; }
    const QList<ReviewCaptureContext> &contexts() const { return m.contexts; }
    const QList<MissingMeasurementRequest> &requests() const { return m.requests; }
    const QList<ReviewComment> &comments() const { return m.comments; }

    const ReviewCaptureContext *contextFor(const QString &captureId) const;
    // Proves that the server still holds the caller's pins.
    void validateContextPins(
        const QList<ReviewCaptureContext> &expected, bool complete = false) const;

    static ReviewSnapshot fromJson(const Json &value);
    Json toJson() const;

private:
    template <typename Row>
    void validateRow(const Row &row) const;

    ReviewSnapshotFields m;
    QHash<QString, qsizetype> m_contextIndex; // capture id -> index in contexts
};

} // namespace korvane
