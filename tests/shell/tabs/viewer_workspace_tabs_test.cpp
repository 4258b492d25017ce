/*
 * Tests the strip of workspace tabs as a widget: scrolling to the selected tab, requests to the
 * page, accessible names, and entry widths. The fixture makes a strip 400 wide and records its
 * signals as text in `asked`. Tests pass a tab list and the selected index to show(), which lays
 * the strip out and finishes the scroll, and then read entries and scroll bar. Several tests call
 * it again with a changed list, to see what is kept from the earlier one.
 */
#include "look/accessibility_settings.h"
#include "look/viewer_theme_scope.h"
#include "shell/tabs/viewer_workspace_tabs.h"
#include "support/event_waits.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using testing::runUntil;

// Ids and titles depend on the index alone, so lists of different length agree on their common
// tabs: "id-4" is the same tab among seven or nine. None is dirty.
QList<ViewerWorkspaceTab> tabsNamed(int count)
{
    QList<ViewerWorkspaceTab> tabs;
    for (int i = 0; i < count; ++i) {
        tabs.append({ u"id-"_s + QString::number(i), u"Projekt "_s + QString::number(i), false,
            i % 2 == 0 });
    }
    return tabs;
}

class WorkspaceTabsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Instant scrolling: the tests read where a reveal ends, not how it moves.
        AccessibilitySettings::instance()->setFlags(
            AccessibilityFlags{ .disableAnimations = true });
        strip = std::make_unique<ViewerWorkspaceTabs>();
        // Narrow enough that the longer lists overflow and the strip has to scroll.
        strip->resize(400, 44);
        QObject::connect(strip.get(), &ViewerWorkspaceTabs::activateRequested, strip.get(),
            [this](int index) { asked.append(u"select "_s + QString::number(index)); });
        QObject::connect(strip.get(), &ViewerWorkspaceTabs::closeRequested, strip.get(),
            [this](int index) { asked.append(u"close "_s + QString::number(index)); });
    }
    // The settings object is shared by the whole process, so the override is taken back for the
    // tests that follow.
    void TearDown() override { AccessibilitySettings::instance()->setFlags(std::nullopt); }

    // Events are processed before flushReveal(), so that entries have their places when the scroll
    // position is worked out. After this call the scroll bar can be read at once.
    void show(const QList<ViewerWorkspaceTab> &tabs, int active)
    {
        strip->setTabs(tabs, active);
        strip->show();
        QApplication::processEvents();
        strip->flushReveal();
    }

    // Where the selected entry's centre lies in the visible part of the strip.
    int selectedCentreOnScreen() const
    {
        // Needs a valid selection, as the entry is dereferenced. An entry centred at 500 in the
        // strip's content, with the bar at 300, lies at 200 on screen, the middle of a viewport
        // 400 wide.
        ViewerWorkspaceTabEntry *entry = strip->entryAt(strip->activeIndex());
        return entry->geometry().center().x() - strip->horizontalScrollBar()->value();
    }

    // Sends press and release straight to the widget, so both are handled before this returns. The
    // release lists no button as held, since that state is the one after the event.
    static void click(QWidget *widget)
    {
        const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }

    std::unique_ptr<ViewerWorkspaceTabs> strip;
    QStringList asked;
};

TEST_F(WorkspaceTabsTest, OpeningATabAtTheEndCentresIt)
{
    show(tabsNamed(6), 0);
    EXPECT_EQ(strip->horizontalScrollBar()->value(), 0);
    show(tabsNamed(7), 6);
    EXPECT_GT(strip->horizontalScrollBar()->value(), 0);
    // At the end of the strip it goes as far as the strip scrolls.
    EXPECT_EQ(strip->horizontalScrollBar()->value(), strip->horizontalScrollBar()->maximum());
    // The fifth of nine tabs has neighbours on both sides, so it can reach the middle; one pixel
    // is allowed for integer halves.
    show(tabsNamed(9), 4);
    EXPECT_NEAR(selectedCentreOnScreen(), strip->viewport()->width() / 2, 1);
}

// A reveal belongs to a change, not to each setTabs() call. Otherwise a page that refreshes its
// tabs would pull the strip back from where the user scrolled.
TEST_F(WorkspaceTabsTest, TheSameSelectionAgainDoesNotScroll)
{
    show(tabsNamed(9), 4);
    const int reveals = strip->revealCount();
    strip->horizontalScrollBar()->setValue(0); // the user scrolled away
    show(tabsNamed(9), 4);
    EXPECT_EQ(strip->revealCount(), reveals);
    EXPECT_EQ(strip->horizontalScrollBar()->value(), 0);
}

TEST_F(WorkspaceTabsTest, ClosingATabBeforeTheSelectedOneRecentresIt)
{
    QList<ViewerWorkspaceTab> tabs = tabsNamed(9);
    show(tabs, 5);
    ViewerWorkspaceTabEntry *selected = strip->entryAt(5);
    const int reveals = strip->revealCount();
    // Removing "id-1" moves the selected "id-5" from index 5 to 4. The selection is the same tab,
    // yet its position changed, so exactly one more reveal is expected.
    tabs.removeAt(1);
    show(tabs, 4);
    EXPECT_EQ(strip->revealCount(), reveals + 1);
    // The entry kept its identity and is in the middle again.
    EXPECT_EQ(strip->entryAt(4), selected);
    EXPECT_NEAR(selectedCentreOnScreen(), strip->viewport()->width() / 2, 1);
    EXPECT_EQ(strip->entryFor(u"id-1"_s), nullptr);
}

// Both -1 and an index past the end are accepted: no scroll happens, and for -1 no entry is
// selected.
TEST_F(WorkspaceTabsTest, AnIndexOutsideTheListSelectsNothing)
{
    show(tabsNamed(9), -1);
    for (int i = 0; i < strip->count(); ++i) {
        EXPECT_FALSE(strip->entryAt(i)->isSelected());
    }
    EXPECT_EQ(strip->horizontalScrollBar()->value(), 0);
    show(tabsNamed(9), 42);
    EXPECT_EQ(strip->horizontalScrollBar()->value(), 0);
}

TEST_F(WorkspaceTabsTest, TapsAndCloseAskThePageOnlyWhileEnabled)
{
    show(tabsNamed(3), 0);
    click(strip->entryAt(2));
    // A click on the close button gives "close 1" alone, without a selection of the tab it sits
    // on.
    click(strip->entryAt(1)->closeButton());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(strip->entryAt(1), &enter);
    EXPECT_EQ(asked, (QStringList{ u"select 2"_s, u"close 1"_s, u"select 1"_s }));
    asked.clear();
    // Disabling the strip disables its children too, so clicks and the Return key sent straight to
    // an entry ask for nothing.
    strip->setEnabled(false); // the page is busy
    click(strip->entryAt(2));
    click(strip->entryAt(1)->closeButton());
    QApplication::sendEvent(strip->entryAt(1), &enter);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(strip->entryAt(1)->closeButton()->isEnabled());
}

TEST_F(WorkspaceTabsTest, ADirtyTabIsAnnouncedWithItsUnsavedEdits)
{
    QList<ViewerWorkspaceTab> tabs = tabsNamed(2);
    tabs[1].dirty = true;
    show(tabs, 1);
    ViewerWorkspaceTabEntry *dirty = strip->entryAt(1);
    EXPECT_EQ(dirty->accessibleLabel(), u"Projekt 1, neshranjene spremembe"_s);
    EXPECT_EQ(strip->entryAt(0)->accessibleLabel(), u"Projekt 0"_s);
    EXPECT_EQ(dirty->closeButton()->toolTip(), u"Zapri Projekt 1"_s);
    // Reads what assistive technology is given, which must agree with the entry's own label, role
    // and selection.
    QAccessibleInterface *announced = QAccessible::queryAccessibleInterface(dirty);
    ASSERT_NE(announced, nullptr);
    EXPECT_EQ(announced->text(QAccessible::Name), u"Projekt 1, neshranjene spremembe"_s);
    EXPECT_EQ(announced->role(), QAccessible::PageTab);
    EXPECT_TRUE(announced->state().selected);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(strip->entryAt(0))->state().selected);
    // The dot makes room: a dirty entry is wider than the same clean one.
    tabs[1].dirty = false;
    // The width is taken before setTabs(), because the entry for this id is updated in place and
    // `dirty` then describes the clean tab.
    const int dirtyWidth = dirty->sizeHint().width();
    strip->setTabs(tabs, 1);
    EXPECT_LT(dirty->sizeHint().width(), dirtyWidth);
}

// Two tabs of one title, one of them restored from a draft: the restored one carries its note
// under the title, in what it draws, what it is announced as and its tooltip, and is as wide as
// the longer of its two lines.
TEST_F(WorkspaceTabsTest, ANoteTellsApartTwoTabsOfOneTitle)
{
    applyViewerTheme(*qApp);
    // The second tab is dirty and has a note, so its label joins title, note and unsaved state in
    // that order, while its tooltip leaves the unsaved state out.
    const QList<ViewerWorkspaceTab> tabs{ { u"plain"_s, u"Hiša"_s, false, true },
        { u"restored"_s, u"Hiša"_s, true, true, u"Obnovljeni osnutek"_s } };
    show(tabs, 0);
    ViewerWorkspaceTabEntry *plain = strip->entryAt(0);
    ViewerWorkspaceTabEntry *restored = strip->entryAt(1);
    EXPECT_EQ(plain->shownTitle(), restored->shownTitle());
    EXPECT_EQ(plain->shownNote(), QString());
    EXPECT_EQ(restored->shownNote(), u"Obnovljeni osnutek"_s);
    EXPECT_EQ(plain->accessibleLabel(), u"Hiša"_s);
    EXPECT_EQ(restored->accessibleLabel(), u"Hiša, Obnovljeni osnutek, neshranjene spremembe"_s);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(restored)->text(QAccessible::Name),
        restored->accessibleLabel());
    EXPECT_EQ(plain->toolTip(), u"Hiša"_s);
    EXPECT_EQ(restored->toolTip(), u"Hiša\nObnovljeni osnutek"_s);
    EXPECT_EQ(restored->closeButton()->toolTip(), u"Zapri Hiša"_s);
    // The difference must exceed 13, so the room for the dot alone would not be enough to pass.
    EXPECT_GT(restored->sizeHint().width(), plain->sizeHint().width() + 7 + 6)
        << "the note, longer than the title, gives the entry its width beyond the dot";
}

// A title with the room for it is drawn whole, in the selected (bold) entry too: each entry
// is as wide as its title measured by the rule it is cut by.
TEST_F(WorkspaceTabsTest, ATitleThatFitsIsDrawnWhole)
{
    applyViewerTheme(*qApp); // the app's own font
    QList<ViewerWorkspaceTab> tabs;
    for (const char *title : { "Hiša s tlorisom", "Dnevna soba", "Vzorčno stanovanje", "Kopalnica",
             "Otroška soba", "Terasa in balkon", "Delovna soba", "Garderoba" }) {
        // The size is read before the tab is added, so the tabs at 1, 4 and 7 are dirty. Titles
        // are thus tested with and without the dot.
        tabs.append({ QString::fromUtf8(title), QString::fromUtf8(title), tabs.size() % 3 == 1,
            tabs.size() % 2 == 0 });
    }
    // Far too long for an entry, so this one must end in an ellipsis; the loop over whole titles
    // stops before it.
    tabs.append({ u"long"_s, QString(200, u'x'), false, true });
    // Each tab is selected in turn, so each short title is checked in the bold face as well as the
    // normal one.
    for (int active = 0; active < tabs.size(); ++active) {
        show(tabs, active);
        for (int i = 0; i < tabs.size() - 1; ++i) {
            SCOPED_TRACE(tabs.at(i).title.toStdString());
            EXPECT_EQ(strip->entryAt(i)->shownTitle(), tabs.at(i).title);
        }
        EXPECT_TRUE(strip->entryAt(int(tabs.size()) - 1)->shownTitle().endsWith(u'…'));
    }
}

// A title of one letter is widened to the minimum and one of 200 letters is held at the maximum.
// The entry takes the strip's full height of 44 set in SetUp.
TEST_F(WorkspaceTabsTest, EntriesKeepTheirWidthBounds)
{
    QList<ViewerWorkspaceTab> tabs{ { u"a"_s, u"A"_s, false, true },
        { u"b"_s, QString(200, u'x'), false, false } };
    show(tabs, 0);
    EXPECT_EQ(strip->entryAt(0)->sizeHint().width(), ViewerWorkspaceTabEntry::minimumEntryWidth);
    EXPECT_EQ(strip->entryAt(1)->sizeHint().width(), ViewerWorkspaceTabEntry::maximumEntryWidth);
    EXPECT_EQ(strip->entryAt(0)->height(), 44);
}

} // namespace
} // namespace korvane
