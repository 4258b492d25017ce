#pragma once

#include "editing/drafts/viewer_draft_store.h"

#include <QHash>
#include <QMap>

namespace korvane {

// Drafts kept in memory only, for tests: no files and no leases. A claim always succeeds,
// since the page restores a draft only after a successful claim.
class MemoryViewerDraftStore : public ViewerDraftStore
{
public:
    QString writerId() const override;
    std::optional<ViewerEditDraft> load(const ViewerDraftScope &scope) override;
    void save(const ViewerEditDraft &draft) override;
    void remove(const ViewerDraftScope &scope) override;
    QList<ViewerEditDraft> pendingForOwner(const QString &ownerId) override;
    bool claim(const ViewerDraftScope &scope) override;
    void release(const ViewerDraftScope &scope) override;
    void close() override;

private:
    QMap<QString, ViewerEditDraft> m_draftsByKey;
    QHash<QString, quint64> m_writeOrderByKey; // the order pendingForOwner() gives them in
    quint64 m_writes = 0;
};

} // namespace korvane
