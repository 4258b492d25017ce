/*
 * Checks a scope and its capture pins once, and builds the hash from capture id to list position
 * that lookups and the comparison of two bindings use.
 */
#include "review/local/local_review_binding.h"

#include "review/review_validation.h"

namespace korvane {

namespace V = ReviewValidation;

LocalReviewBinding::LocalReviewBinding(ReviewScope scope, QList<ReviewCaptureContext> contexts)
    : m_scope(std::move(scope))
    , m_contexts(std::move(contexts))
{
    m_scope = ReviewScope(
        m_scope.ownerId(), m_scope.projectId(), m_scope.revisionKey(), m_scope.teamId());
    if (m_scope.teamId() || m_contexts.size() > V::kMaxContexts) {
        V::invalid();
    }
    for (qsizetype i = 0; i < m_contexts.size(); ++i) {
        if (m_contextIndex.contains(m_contexts[i].captureId())) {
            V::invalid();
        }
        m_contextIndex.insert(m_contexts[i].captureId(), i);
    }
}

const ReviewCaptureContext *LocalReviewBinding::contextFor(const QString &captureId) const
{
    // The pointer leads into this binding's own list, so it must not outlive the binding.
    const auto found = m_contextIndex.constFind(captureId);
    return found == m_contextIndex.constEnd() ? nullptr : &m_contexts[*found];
}

bool LocalReviewBinding::matches(const LocalReviewBinding &other) const
{
    if (m_scope != other.m_scope || m_contexts.size() != other.m_contexts.size()) {
        return false;
    }
    // Equal sizes and unique capture ids make a one-way check enough, whatever the order: [a, b]
    // fits [b, a], while [a, b] against [a, c] fails at b.
    for (const ReviewCaptureContext &context : m_contexts) {
        const ReviewCaptureContext *held = other.contextFor(context.captureId());
        if (!held || !context.matches(*held)) {
            return false;
        }
    }
    return true;
}

} // namespace korvane
