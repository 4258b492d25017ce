#include "shell/tabs/viewer_workspace_tabs.h"

#include <QSignalBlocker>

#include <algorithm>

namespace korvane {

namespace {

// Long project names are cut in the middle of the strip, not pushed out of it.
constexpr int kMaxTabWidth = 260;

} // namespace

ViewerWorkspaceTabs::ViewerWorkspaceTabs(QWidget *parent)
    : QTabBar(parent)
{
    setObjectName(QStringLiteral("viewer-workspace-tabs"));
    setDocumentMode(true);
    setTabsClosable(true);
    setMovable(false);
    setExpanding(false);
    setUsesScrollButtons(true);
    setElideMode(Qt::ElideMiddle);
    connect(this, &QTabBar::tabBarClicked, this, [this](int index) {
        if (!m_updating && index >= 0) {
            Q_EMIT activateRequested(index);
        }
    });
    // The keyboard moves the selection without a click.
    connect(this, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_updating && index >= 0) {
            Q_EMIT activateRequested(index);
        }
    });
    connect(this, &QTabBar::tabCloseRequested, this, [this](int index) {
        if (!m_updating) {
            Q_EMIT closeRequested(index);
        }
    });
}

QSize ViewerWorkspaceTabs::tabSizeHint(int index) const
{
    QSize hint = QTabBar::tabSizeHint(index);
    hint.setWidth(std::min(hint.width(), kMaxTabWidth));
    return hint;
}

QString ViewerWorkspaceTabs::labelOf(const Tab &tab)
{
    return tab.isDirty ? tab.title + QStringLiteral(" •") : tab.title;
}

void ViewerWorkspaceTabs::setTabs(const QList<Tab> &tabs, int activeIndex)
{
    m_updating = true;
    const QSignalBlocker blocker(this);
    while (count() > tabs.size()) {
        removeTab(count() - 1);
    }
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        const Tab &tab = tabs.at(i);
        if (i >= count()) {
            addTab(QString());
        }
        setTabText(int(i), labelOf(tab));
        setTabToolTip(int(i), tab.title);
        setTabData(int(i), tab.id);
    }
    m_tabs = tabs;
    setCurrentIndex(activeIndex >= 0 && activeIndex < count() ? activeIndex : -1);
    m_updating = false;
}

} // namespace korvane
