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
    // One file's drafts among an owner's: those of a project opened from one origin.
    struct DraftFile
    {
        QString projectId;
        QString origin;

        bool operator==(const DraftFile &) const = default;
    };
    // The owner's drafts as pendingForOwner() lists them, only those of `file` when it is
    // given, and whether a folder that may hold one of those could not be read now: its draft
    // is unknown then, never none, and a caller that found nothing tries again. A folder that
    // cannot hold one of them (another owner's, another file's) does not count.
    struct PendingDrafts
    {
        QList<ViewerEditDraft> drafts;
        bool someUnread = false;
    };
    virtual PendingDrafts pendingDraftsOf(
        const QString &ownerId, const std::optional<DraftFile> &file)
    {
        PendingDrafts pending{ pendingForOwner(ownerId), false };
        if (file) {
            pending.drafts.removeIf([&](const ViewerEditDraft &draft) {
                return draft.scope.projectId != file->projectId
                    || draft.scope.origin != file->origin;
            });
        }
        return pending;
    }
    // Whether a folder that may hold such a draft cannot be read now; it reads no draft, so a
    // caller that waits for such a folder asks this before it lists again.
    virtual bool someFolderUnread(const QString &ownerId, const std::optional<DraftFile> &file)
    {
        Q_UNUSED(ownerId);
        Q_UNUSED(file);
        return false;
    }
    // Takes the scope's lease for this window; true when it is held, false when another
    // window holds it. Throws FileException when the lease cannot be taken for another reason
    // (the system refused the folder or its lease file): what the scope holds is unknown then,
    // and it is not another window's.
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
