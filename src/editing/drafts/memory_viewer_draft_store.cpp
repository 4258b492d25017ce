#include "editing/drafts/memory_viewer_draft_store.h"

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
}

void MemoryViewerDraftStore::remove(const ViewerDraftScope &scope)
{
    m_draftsByKey.remove(scope.key());
}

QList<ViewerEditDraft> MemoryViewerDraftStore::pendingForOwner(const QString &ownerId)
{
    QList<ViewerEditDraft> drafts;
    for (const ViewerEditDraft &draft : std::as_const(m_draftsByKey)) {
        if (draft.scope.ownerId == ownerId) {
            drafts.append(draft);
        }
    }
    return drafts;
}

bool MemoryViewerDraftStore::claim(const ViewerDraftScope &)
{
    return true;
}

void MemoryViewerDraftStore::release(const ViewerDraftScope &) { }

void MemoryViewerDraftStore::close() { }

} // namespace korvane
