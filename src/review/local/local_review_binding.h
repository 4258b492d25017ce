#pragma once

#include "review/review_scope.h"

#include <QHash>
#include <QList>

namespace korvane {

// What the open package offers for review at this moment: its scope (never with a team) and
// the pins of its captures. Made afresh on every request.
class LocalReviewBinding
{
public:
    // Throws ReviewException(invalidInput): a team, more than 5,000 pins or two of one capture.
    LocalReviewBinding(ReviewScope scope, QList<ReviewCaptureContext> contexts);

    const ReviewScope &scope() const { return m_scope; }
    const QList<ReviewCaptureContext> &contexts() const { return m_contexts; }
    const ReviewCaptureContext *contextFor(const QString &captureId) const;

    // The same scope and, capture for capture, pins that match.
    bool matches(const LocalReviewBinding &other) const;

private:
    ReviewScope m_scope;
    QList<ReviewCaptureContext> m_contexts;
    QHash<QString, qsizetype> m_contextIndex; // capture id -> index in contexts
};

} // namespace korvane
