/*
 * Closes the background tabs of a set of projects one at a time, and tells whether an editor holds
 * work that must keep its tab open. The matching tabs are gathered once; a step then takes them
 * from the front, checks page and tab afresh, and runs again only when the close it started has
 * finished. One shared promise goes through all steps and resolves at the end.
 */
#include "sync/tabs/capture_move_tabs.h"

#include "base/shared_future.h"
#include "editing/edit_controller.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_tab.h"
#include "shell/tabs/page_open_tabs.h"
#include "shell/tabs/page_sessions.h"

#include <QPointer>

#include <algorithm>

namespace korvane {

namespace {

// Weak pointers, so that waiting in the list keeps no tab alive that closes in the meantime.
QList<std::weak_ptr<PageTab>> moveTabsOf(
    KorvaneViewerPage &page, const QString &ownerId, const QSet<QString> &projectIds)
{
    QList<std::weak_ptr<PageTab>> found;
    for (const std::shared_ptr<PageTab> &tab : page.tabs().tabs()) {
        if (!tab->isTeamShared() && tab->view.cloudProjectId
            && projectIds.contains(*tab->view.cloudProjectId)
            && tab->view.cloudOwnerId == ownerId) {
            found.append(tab);
        }
    }
    return found;
}

bool mayCloseFor(const QPointer<KorvaneViewerPage> &page, const QString &ownerId)
{
    return page && page->liveness().isActive() && !page->status().isBusy() && page->account()
        && page->account()->id == ownerId;
}

// The shown tab's editors live in the page's view, not in its tab.
const PageEditors &editorsOf(KorvaneViewerPage &page, const PageTab &tab, int index)
{
    return index == page.tabs().activeIndex() ? page.tabs().view().editors : tab.view.editors;
}

void closeOneByOne(QPointer<KorvaneViewerPage> page, QString ownerId,
    QList<std::weak_ptr<PageTab>> tabs, SharedPromise<void> done)
{
    // Asked again before each tab: the page may go, turn busy or change its account during the
    // previous close.
    while (!tabs.isEmpty() && mayCloseFor(page, ownerId)) {
        const std::shared_ptr<PageTab> tab = tabs.takeFirst().lock();
        // Looked up anew, since positions may have shifted while the list waited; a tab that is
        // gone gives -1 and is passed over.
        const int index = tab ? int(page->tabs().tabs().indexOf(tab)) : -1;
        if (index < 0 || index == page->tabs().activeIndex()
            || hasCaptureMoveEdits(editorsOf(*page, *tab, index))) {
            continue;
        }
        whenFinished(page, page->openTabs().sessions().closeSession(index),
            [page, ownerId, tabs, done](
                QFuture<void>) { closeOneByOne(page, ownerId, tabs, done); });
        return;
    }
    // Reached with an empty list and also when the page refuses: tabs still waiting are then
    // dropped.
    done.resolve();
}

} // namespace

bool hasCaptureMoveEdits(const ViewerEditController &editor)
{
    return editor.isDirty() || editor.hasUnpublishedChanges() || editor.hasPendingDraft();
}

bool hasCaptureMoveEdits(const PageEditors &editors)
{
    // An empty editor slot counts as no work.
    return std::any_of(
        editors.cbegin(), editors.cend(), [](const std::shared_ptr<ViewerEditController> &editor) {
            return editor && hasCaptureMoveEdits(*editor);
        });
}

QFuture<void> closeInactiveCaptureMoveTabs(
    KorvaneViewerPage &page, const QString &ownerId, const QSet<QString> &projectIds)
{
    SharedPromise<void> done;
    closeOneByOne(&page, ownerId, moveTabsOf(page, ownerId, projectIds), done);
    return done.future();
}

} // namespace korvane
