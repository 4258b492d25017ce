#pragma once

#include "platform/path_policy.h"
#include "shell/page/page_tab.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

namespace korvane {

class KorvaneViewerPage;

// The page's open tabs as the user works with them: the shown tab's view saved into its record
// before the page leaves it and restored when it is shown again, a new tab made from the view,
// activating and closing tabs, and the report of the open paths that an update reopens.
//
// Closing asks before unsent edits are left behind: with a draft scope they stay on this device
// as a local draft; without one (a photo opened on its own, or a page without draft store)
// nothing can keep them, and the question says so. The window's close asks the same while such
// a tab holds edits. Everything runs on the UI thread; while the page is busy, activating and
// closing do nothing.
class PageSessions : public QObject
{
public:
    using Rebuild = std::function<void()>;

    // `rebuild` redraws the page after a change of its tabs or of the shown tab.
    PageSessions(KorvaneViewerPage &page, Rebuild rebuild);
    ~PageSessions() override;

    // Tabs are the same file when their paths have the same identity under this policy.
    const PathPolicy &pathPolicy() const { return m_policy; }
    void setPathPolicy(const PathPolicy &policy) { m_policy = policy; }

    void saveActiveSession();
    // Shows `tab`'s record: its view and status (edit mode only while editing is allowed now),
    // a fresh canvas, no pending capture selection.
    void restoreSession(const PageTab &tab);
    // A new record of the view shown now; its path is the package's, else the photo's.
    std::shared_ptr<PageTab> sessionFromCurrent() const;
    // Appends the view shown now as a new tab and makes it the active one.
    std::shared_ptr<PageTab> addCurrentAsSession();
    void activateSession(int index);
    // A team-shared tab is opened anew by the cloud synchronisation, not restored.
    QFuture<void> activateSharedSession(const std::shared_ptr<PageTab> &tab);
    // Ends when the tab is closed and its resources released, or when it stays open.
    QFuture<void> closeSession(int index);

    // The paths of the tabs that are not team-shared, in tab order with the active one last.
    QStringList openPaths() const;
    // Reports them after the next frame, or now.
    void scheduleOpenPathsChanged();
    void notifyOpenPathsChanged();

    // The tab holds edits that are neither saved nor, for a cloud tab, published.
    static bool hasUnsentEdits(const PageTab &tab);
    // Whether a draft could keep the tab's edits.
    bool canKeepDraft(const PageTab &tab) const;
    // A tab with unsent edits that nothing can keep, or none.
    std::shared_ptr<PageTab> tabLosingEdits() const;

    // The page with no tab: no package, photo, selection or editors, the initial status.
    void showEmptyPage();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void finishClose(const std::shared_ptr<PageTab> &tab, bool persistDraft,
        const std::shared_ptr<QPromise<void>> &done);
    void releaseTab(
        const std::shared_ptr<PageTab> &tab, const std::shared_ptr<QPromise<void>> &done);
    bool confirmWindowClose(QEvent *event);
    void watchWindow();

    KorvaneViewerPage &m_page;
    Rebuild m_rebuild;
    PathPolicy m_policy = PathPolicy::native();
    QPointer<QWidget> m_watchedWindow;
    bool m_windowCloseConfirmed = false;
    bool m_askingWindowClose = false;
};

} // namespace korvane
