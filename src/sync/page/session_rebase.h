#pragma once

#include "cloud/library/viewer_cloud_project.h"
#include "shell/page/page_view_state.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <memory>

namespace korvane {

class KorvaneViewerPage;
class TabDraftController;
class TabPublishCloud;
struct PageTab;

// Carries a tab's unsent edits over onto the newest revision of its cloud project before they
// are published, and lets the tab take over the project's latest linked structure. Captures
// only this device changed take its content; captures both sides changed survive twice, the
// newer revision's unchanged and this device's as a " · Obnovljeno" copy. Either the tab takes
// the merged state in one step or it stays untouched, and its draft is never removed here.
// Called only from the publish run, which holds the page busy.
class SessionRebase : public QObject
{
public:
    SessionRebase(KorvaneViewerPage &page, TabDraftController &drafts,
        std::shared_ptr<TabPublishCloud> cloud);

    // Ends quietly when the page, the account (`accountChangeCounter`) or the tab's package
    // changed during the download; fails with what the download, the open or the merge raised.
    QFuture<void> rebaseSessionCloudEdits(const std::shared_ptr<PageTab> &tab,
        const ViewerCloudProject &project, quint64 accountChangeCounter);
    // Applies the linked structure of the owner's project (cached or newer) to the tab's
    // package; a snapshot without floor plans is acknowledged through the linked-structure
    // part. Fails when loading the structure fails.
    QFuture<void> applyLatestSessionStructure(
        const std::shared_ptr<PageTab> &tab, const QString &ownerId, quint64 accountChangeCounter);

    // The tab's status after a merge that made copies.
    static QString bothVersionsKeptText();

private:
    void install(const std::shared_ptr<PageTab> &tab, const PagePackage &oldPackage,
        const PagePackage &downloaded, const ViewerCloudProject &project, quint64 counter,
        const QString &accountId);
    quint64 accountChangeCounter() const;

    KorvaneViewerPage &m_page;
    TabDraftController &m_drafts;
    std::shared_ptr<TabPublishCloud> m_cloud;
};

} // namespace korvane
