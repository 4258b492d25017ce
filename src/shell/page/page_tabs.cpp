#include "shell/page/page_tabs.h"

#include "shell/page/page_status.h"

namespace korvane {

PageTab *PageTabs::activeTab() const
{
    if (m_activeIndex < 0 || m_activeIndex >= m_tabs.size()) {
        return nullptr;
    }
    return m_tabs.at(m_activeIndex).get();
}

void PageTabs::saveActiveSession(const PageStatus &status)
{
    PageTab *tab = activeTab();
    if (!tab) {
        return;
    }
    tab->view = m_view;
    if (!m_showingHome) {
        tab->status = status.text();
        tab->statusIsError = status.isError();
    }
}

} // namespace korvane
