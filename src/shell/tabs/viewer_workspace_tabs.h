#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>

class QHBoxLayout;
class QToolButton;
class QVariantAnimation;

namespace korvane {

// One open tab as the strip shows it.
struct ViewerWorkspaceTab
{
    QString id; // stable identity of the tab and of its entry in the strip
    QString title;
    bool dirty = false; // edits not yet saved or published
    bool project = false; // a project package (folder icon); else a standalone photo
    // A second line under the title, where the title alone does not tell the tab apart (a tab
    // restored from a draft beside another of the same project); empty for none.
    QString note;

    bool operator==(const ViewerWorkspaceTab &) const = default;
};

class ViewerWorkspaceTabEntry;

// The strip of open tabs under the top bar: a row of entries that scrolls sideways, each with
// its icon, title (with its note below it), a dot while it holds unsaved edits and its close
// button. Choosing a tab or
// closing it only asks (activateRequested, closeRequested): the page decides and then hands the
// strip its new tabs. While the strip is disabled (the page is busy) neither does anything.
// Each tab id keeps its entry while it stays in the list, so an entry keeps its identity (and
// its focus) while tabs before it open or close. After a change of the selected tab or of the
// number of tabs, and when first shown, the selected entry is scrolled to the middle after the
// frame, over 180 ms or at once when animations are left out.
class ViewerWorkspaceTabs : public QScrollArea
{
    Q_OBJECT

public:
    using Tab = ViewerWorkspaceTab;
    static constexpr int revealMilliseconds = 180;

    explicit ViewerWorkspaceTabs(QWidget *parent = nullptr);

    // Replaces the tabs and the selected one (any index outside the list selects none).
    void setTabs(const QList<Tab> &tabs, int activeIndex);
    const QList<Tab> &shownTabs() const { return m_tabs; }
    int activeIndex() const { return m_activeIndex; }
    int count() const { return int(m_tabs.size()); }

    // The entry of a tab id, or none.
    ViewerWorkspaceTabEntry *entryFor(const QString &id) const { return m_entries.value(id); }
    ViewerWorkspaceTabEntry *entryAt(int index) const;
    // How many reveals have scrolled the strip (a reveal of an entry already centred counts).
    int revealCount() const { return m_revealCount; }
    // Runs a reveal that waits for the frame at once, as the frame would.
    void flushReveal();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void activateRequested(int index);
    void closeRequested(int index);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleReveal();
    void reveal();
    QString selectedId() const;

    QList<Tab> m_tabs;
    int m_activeIndex = -1;
    QHash<QString, ViewerWorkspaceTabEntry *> m_entries;
    QWidget *m_row = nullptr;
    QHBoxLayout *m_rowLayout = nullptr;
    QVariantAnimation *m_scroll = nullptr;
    bool m_revealQueued = false;
    bool m_shownOnce = false;
    int m_revealCount = 0;
};

// One entry of the strip.
class ViewerWorkspaceTabEntry : public QWidget
{
    Q_OBJECT

public:
    static constexpr int entryHeight = 44;
    static constexpr int minimumEntryWidth = 144;
    static constexpr int maximumEntryWidth = 238;

    explicit ViewerWorkspaceTabEntry(QWidget *parent = nullptr);

    void setTab(const ViewerWorkspaceTab &tab, bool selected);
    const ViewerWorkspaceTab &tab() const { return m_tab; }
    bool isSelected() const { return m_selected; }
    QToolButton *closeButton() const { return m_close; }
    // What screen readers read: the title, then the note, then ", neshranjene spremembe"
    // while dirty.
    QString accessibleLabel() const;
    // The title and the note as drawn: whole where the entry has the room, else cut with "…".
    QString shownTitle() const;
    QString shownNote() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void selectRequested();
    void closeRequestedByUser();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect textRect() const;
    QFont noteFont() const;

    ViewerWorkspaceTab m_tab;
    bool m_selected = false;
    QToolButton *m_close = nullptr;
};

} // namespace korvane
