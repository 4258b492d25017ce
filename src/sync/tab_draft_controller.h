#pragma once

#include "editing/drafts/viewer_edit_draft.h"
#include "platform/path_policy.h"
#include "shell/page/page_view_state.h"
#include "sync/cloud_sync_parts.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace korvane {

class KorvaneViewerPage;

// Ties every tab's unsent edits to the page's draft journal: which draft a tab writes (its
// scope), what the draft holds, and writing it after every change, so that no edit is lost
// when the program ends abruptly.
class TabDraftController : public CloudDraftSync
{
public:
    explicit TabDraftController(KorvaneViewerPage &page, PathPolicy paths = PathPolicy::native());

    // None for a team-shared tab, a tab without package or without owner, and without a store.
    std::optional<ViewerDraftScope> draftScope(const PageTab &tab) const override;
    // Writes the tab's draft when it changed since the last write, removes a written draft once
    // nothing is pending. False only when the write failed: the tab's status then says so.
    bool persistSessionDraft(PageTab &tab) override;

    // The tabs whose draft is not written while they change in several steps.
    QSet<const PageTab *> &tabsBeingWritten() { return m_writing; }

    // The changed captures of `view`, in package order: each dirty editor (for a cloud tab also
    // each with unpublished changes) whose capture the package holds.
    static QList<ViewerDraftCapture> sessionDraftCaptures(const PageViewState &view);
    // `capture` with `document`; the photo stays.
    static ViewerCapture captureWithDocument(
        const ViewerCapture &capture, const MeasurementDocument &document);
    // What a draft write compares: the package, the pending upload and every draft capture.
    static QString draftSignature(const PageTab &tab, const QList<ViewerDraftCapture> &captures);

    // The tab's status, and the page's when it shows the tab, for a draft that was not written.
    static QString saveFailedText();

private:
    void showSaveFailure(PageTab &tab);

    KorvaneViewerPage &m_page;
    PathPolicy m_paths;
    QSet<const PageTab *> m_writing;
};

} // namespace korvane
