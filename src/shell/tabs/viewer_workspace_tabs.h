#pragma once

#include <QList>
#include <QString>
#include <QTabBar>

namespace korvane {

// The strip of open tabs above the workspace: one tab per open file with its title, a mark
// when it holds unsaved edits, the active one selected. Choosing a tab or its close button
// only asks (activateRequested, closeRequested): the page decides, and then hands the strip
// its new tabs. The page disables the strip while it is busy.
class ViewerWorkspaceTabs : public QTabBar
{
    Q_OBJECT

public:
    struct Tab
    {
        QString id;
        QString title;
        bool isDirty = false;

        bool operator==(const Tab &) const = default;
    };

    explicit ViewerWorkspaceTabs(QWidget *parent = nullptr);

    // Replaces the tabs and the selected one (-1 for none) without asking anything.
    void setTabs(const QList<Tab> &tabs, int activeIndex);
    const QList<Tab> &shownTabs() const { return m_tabs; }

    // The text a tab shows: its title, with " •" while it has unsaved edits.
    static QString labelOf(const Tab &tab);

protected:
    QSize tabSizeHint(int index) const override;

Q_SIGNALS:
    void activateRequested(int index);
    void closeRequested(int index);

private:
    QList<Tab> m_tabs;
    bool m_updating = false;
};

} // namespace korvane
