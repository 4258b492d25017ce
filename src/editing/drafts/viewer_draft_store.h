#pragma once

#include "editing/drafts/viewer_edit_draft.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace korvane {

// Where a window keeps its tabs' drafts. Every operation is synchronous and runs on the UI
// thread. A window writes a scope only while it holds the scope's lease (claim), so two
// windows never write the same draft; reading takes no lease.
class ViewerDraftStore
{
public:
    virtual ~ViewerDraftStore() = default;

    // The id this window writes its own scopes under.
    virtual QString writerId() const = 0;
    // The scope's current draft, or none when there is none or it was removed. Throws when
    // what the scope holds cannot be known now (its folder cannot be listed): never "none"
    // for a draft that may be there.
    virtual std::optional<ViewerEditDraft> load(const ViewerDraftScope &scope) = 0;
    virtual void save(const ViewerEditDraft &draft) = 0;
    virtual void remove(const ViewerDraftScope &scope) = 0;
    // The drafts of every writer of this owner, this window's and other windows' alike, the
    // most recently written first. Takes no leases: claim a scope before adopting its draft.
    virtual QList<ViewerEditDraft> pendingForOwner(const QString &ownerId) = 0;
    // The same, and whether a folder that may hold one of them could not be read now: its draft
    // is unknown then, never none, and a caller that found nothing tries again.
    struct PendingDrafts
    {
        QList<ViewerEditDraft> drafts;
        bool someUnread = false;
    };
    virtual PendingDrafts pendingDraftsOf(const QString &ownerId)
    {
        return { pendingForOwner(ownerId), false };
    }
    // Whether a folder that may hold a draft cannot be read now; it reads no draft, so a caller
    // that waits for such a folder asks this before it lists again.
    virtual bool someFolderUnread() { return false; }
    // Takes the scope's lease for this window; true when it is held.
    virtual bool claim(const ViewerDraftScope &scope) = 0;
    virtual void release(const ViewerDraftScope &scope) = 0;
    // Gives every lease back; called when the page goes, after its last writes.
    virtual void close() = 0;

    // The files this window's tabs still read (packages, photos, pending uploads), some of
    // which a store on disk may have handed out from its own files: such a store reclaims
    // what it stored only when neither its kept records nor these name it.
    using FilesInUse = std::function<QSet<QString>()>;
    virtual void setFilesInUse(FilesInUse filesInUse) { Q_UNUSED(filesInUse); }
};

} // namespace korvane
