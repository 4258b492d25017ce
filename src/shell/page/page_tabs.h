#pragma once

#include "shell/page/page_tab.h"

#include <QList>
#include <QSet>

#include <memory>

namespace korvane {

class PageStatus;

// The open tabs in tab order, the active one, and the view of the tab shown now. Opening,
// activating and closing tabs build on this; the page itself only saves the shown tab before
// it leaves it (lifecycle changes and its teardown).
class PageTabs
{
public:
    using TabList = QList<std::shared_ptr<PageTab>>;

    const TabList &tabs() const { return m_tabs; }
    TabList &tabs() { return m_tabs; }
    // -1 when no tab is active.
    int activeIndex() const { return m_activeIndex; }
    void setActiveIndex(int index) { m_activeIndex = index; }
    // The active tab's record, or none.
    PageTab *activeTab() const;

    // The home screen is shown over the active tab; its status then is not the tab's.
    bool isShowingHome() const { return m_showingHome; }
    void setShowingHome(bool showing) { m_showingHome = showing; }

    PageViewState &view() { return m_view; }
    const PageViewState &view() const { return m_view; }

    // The canvas starts afresh (zoom, pan, hover) whenever its key changes.
    quint64 canvasKey() const { return m_canvasKey; }
    void renewCanvasKey() { ++m_canvasKey; }

    // Copies the view into the active tab's record, and the status too unless the home screen
    // is shown. Nothing without an active tab.
    void saveActiveSession(const PageStatus &status);

    // Every file the open tabs still read: their package files and photos, the photos their
    // editors may bring back, their pending uploads and the packages they retired. The draft
    // journal keeps those of its files that are among them.
    QSet<QString> filesInUse() const;

private:
    TabList m_tabs;
    int m_activeIndex = -1;
    bool m_showingHome = false;
    PageViewState m_view;
    quint64 m_canvasKey = 0;
};

} // namespace korvane
