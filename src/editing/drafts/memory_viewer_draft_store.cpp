/*
 * Keeps the latest draft of a scope in one map and the running number of its last save in another,
 * both under the scope's key, so the listing by owner can sort by recency.
 */
#include "editing/drafts/memory_viewer_draft_store.h"

#include <algorithm>

namespace korvane {

QString MemoryViewerDraftStore::writerId() const
{
    return QStringLiteral("default");
}

std::optional<ViewerEditDraft> MemoryViewerDraftStore::load(const ViewerDraftScope &scope)
{
    const auto found = m_draftsByKey.constFind(scope.key());
    if (found == m_draftsByKey.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

void MemoryViewerDraftStore::save(const ViewerEditDraft &draft)
{
    m_draftsByKey.insert(draft.scope.key(), draft);
    // Saving a scope again gives it a new, higher number: after saves of A, B and A the numbers
    // are A 3 and B 2, so A is listed first.
    m_writeOrderByKey.insert(draft.scope.key(), ++m_writes);
}

void MemoryViewerDraftStore::remove(const ViewerDraftScope &scope)
{
    m_draftsByKey.remove(scope.key());
    m_writeOrderByKey.remove(scope.key());
}

QList<ViewerEditDraft> MemoryViewerDraftStore::pendingForOwner(const QString &ownerId)
{
    QList<ViewerEditDraft> drafts;
    for (const ViewerEditDraft &draft : std::as_const(m_draftsByKey)) {
        if (draft.scope.ownerId == ownerId) {
            drafts.append(draft);
        }
    }
    // No two saves share a number, so the order has no ties.
    std::sort(drafts.begin(), drafts.end(), [this](const auto &a, const auto &b) {
        return m_writeOrderByKey.value(a.scope.key()) > m_writeOrderByKey.value(b.scope.key());
    });
    return drafts;
}

bool MemoryViewerDraftStore::claim(const ViewerDraftScope &)
{
    return true;
}

void MemoryViewerDraftStore::release(const ViewerDraftScope &) { }

void MemoryViewerDraftStore::close() { }

} // namespace korvane
