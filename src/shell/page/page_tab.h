#pragma once

#include "base/instant.h"
#include "editing/drafts/viewer_edit_draft.h"
#include "shell/page/page_view_state.h"
#include "shell/page/tab_draft_state.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvane {

// One open tab: a package file, a standalone photo, a cloud project's download or a
// team-shared project. The page's tab list owns its records; a record's address is its
// identity (the publish timers and the drafted tabs are keyed by it).
struct PageTab
{
    // The lower-cased path; "|draft:" and the writer id follow for a tab opened for a draft.
    QString id;
    QString path; // absolute: the package file or the standalone photo
    QString title;
    PageViewState view;
    QString status;
    bool statusIsError = false;

    // Kept by the cloud synchronisation.
    std::optional<ViewerDraftUpload> pendingUpload; // built, not yet confirmed by the cloud
    // The signature of the last draft persisted (written, removed or nothing to write), or a
    // marker: only to skip a write that would change nothing.
    std::optional<QString> persistedDraft;
    TabDraftState draftState; // what the tab may do with its draft's scope
    QList<PagePackage> retiredPackages; // no longer shown, released with the tab
    // The draft writer of a tab opened for another writer's pending draft; else the store's.
    std::optional<QString> draftWriterId;
    bool draftSaveFailed = false;
    std::optional<Instant> cloudConfirmedAt;

    bool isTeamShared() const { return view.sharedProject != nullptr; }
    // Opened for a pending draft of a window that is gone: it may stand beside a tab of the
    // same file or project.
    bool isOpenedForDraft() const { return id.contains(QStringLiteral("|draft:")); }
};

} // namespace korvane
