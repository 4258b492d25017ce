/*
 * Builds the home screen inside a backdrop window, feeds it inputs the way a page would and checks
 * what the widgets then show and do. A test calls `make` for a new window, then `show` with a full
 * set of inputs, and may change those inputs and call `show` again to imitate a rebuild of the
 * page. State that must survive a rebuild, such as the search text, therefore lives in the widgets
 * and not in the inputs. The parameterised fixture at the end reuses the same steps to write
 * pictures in two themes and two widths.
 */
#include "base/background_work.h"
#include "home/welcome_panel.h"

#include "home/card_grid_layout.h"
#include "home/cloud_archive_section.h"
#include "home/cloud_card_grid.h"
#include "home/cloud_library_section.h"
#include "home/cloud_project_card.h"
#include "home/home_notice.h"
#include "home/home_team_panel.h"
#include "home/local_empty_card.h"
#include "home/local_library_section.h"
#include "home/recent_file_card.h"
#include "home/signed_out_cloud_card.h"
#include "home_fixtures.h"
#include "library/viewer_library_project_card.h"
#include "library/viewer_library_section_header.h"
#include "look/accessibility_settings.h"
#include "look/viewer_downward_menu.h"
#include "look/viewer_tarnel_backdrop.h"
#include "look/viewer_theme_scope.h"
#include "seasonal/accumulating_card_snow.h"
#include "seasonal/tarnel_christmas_card_snow.h"
#include "seasonal/tarnel_christmas_scope.h"
#include "support/event_waits.h"
#include "support/gallery.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using home_testing::cloudProject;
using home_testing::jpegOf;
using testing::runUntil;

// The id is the shared `kOwner`, which also forms part of the access buttons' names in the Tab
// test.
const ViewerCloudAccount kAna{ home_testing::kOwner, u"ana.novak@example.si"_s };

// A signed-in owner's section with a few projects, expanded.
CloudLibrarySectionInputs signedInCloud()
{
    CloudLibrarySectionInputs cloud;
    cloud.account = kAna;
    cloud.expanded = true;
    cloud.loaded = true;
    cloud.canCreate = true;
    // The names are chosen for the tests below: `vila` matches only one of the four, and sorting
    // by name gives an order different from that of the ids.
    cloud.projects = { cloudProject(u"p1"_s, u"Hiša Kranj – pritličje"_s, 40),
        cloudProject(u"p2"_s, u"Vila Bled"_s, 30), cloudProject(u"p3"_s, u"Stanovanje Novak"_s, 20),
        cloudProject(u"p4"_s, u"Poslovni prostor Celje"_s, 10) };
    // The action does nothing, but it is not empty, and that is what gives the cards their access
    // button. One gallery state clears it to show the screen without sharing.
    cloud.actions.share = [](const ViewerCloudProject &) {};
    return cloud;
}

class WelcomePanelTest : public home_testing::HomeWidgetTest
{
protected:
    // The backdrop owns the panel as its child, so resetting it deletes both and leaves `panel`
    // dangling until the next `make`.
    void dropWidgets() override { backdrop.reset(); }

    // Theme and season are put on the backdrop before the panel is created, so the panel finds
    // them from its first moment. A second call replaces the whole window, and pointers to widgets
    // of the earlier one must not be used after it.
    WelcomePanel *make(Brightness brightness = Brightness::light, QSize size = QSize(1280, 900),
        std::optional<TarnelChristmasState> season = std::nullopt)
    {
        backdrop = std::make_unique<ViewerTarnelBackdrop>();
        setThemeBrightness(backdrop.get(), brightness);
        // Without a season no scope is published at all, which differs from publishing one that is
        // switched off.
        if (season) {
            TarnelChristmasScope::publish(backdrop.get())->setState(*season);
        }
        panel = new WelcomePanel(nullptr, backdrop.get());
        backdrop->setChild(panel);
        backdrop->resize(size);
        backdrop->show();
        return panel;
    }

    // The inputs replace the previous set as a whole, so a test keeps its own copy, changes a
    // field and passes it again.
    void show(WelcomePanelInputs inputs)
    {
        panel->setInputs(std::move(inputs));
        settle();
    }

    // The first passes let layout and follow-up events run and may start background work. Waiting
    // for the pool lets that work finish, and the last pass delivers what it posted back to this
    // thread. Without that pass a test could look before the results are applied.
    void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
        }
        korvane::backgroundPool()->waitForDone();
        QApplication::processEvents();
    }

    CloudLibrarySection *cloud() const { return panel->cloudSection(); }

    std::unique_ptr<ViewerTarnelBackdrop> backdrop;
    // A plain pointer into the window that `backdrop` owns. It is valid only after `make` and
    // until the next call of it.
    WelcomePanel *panel = nullptr;
};

TEST_F(WelcomePanelTest, SignedOutTheCloudSectionIsOnlyTheSignInCard)
{
    make();
    int signIns = 0;
    WelcomePanelInputs inputs;
    inputs.hasCloud = true;
    // The counter is captured by reference and the action is copied into the panel. A count of
    // exactly one shows that a single click runs it once.
    inputs.cloud.actions.signIn = [&signIns] { ++signIns; };
    show(inputs);
    EXPECT_TRUE(cloud()->signedOutCard()->isVisible());
    EXPECT_EQ(cloud()->signedOutCard()->objectName(), u"viewer-tarnel-cloud-sign-in"_s);
    EXPECT_FALSE(cloud()->searchField()->isVisible());
    EXPECT_EQ(cloud()->header(), nullptr) << "no sort menu, no refresh";
    cloud()->signedOutCard()->signInButton()->click();
    EXPECT_EQ(signIns, 1);

    // Without a cloud there is no cloud section at all.
    inputs.hasCloud = false;
    // The account data in the inputs is unchanged, so the section disappears because of `hasCloud`
    // alone, while the local section remains.
    show(inputs);
    EXPECT_FALSE(cloud()->isVisible());
    EXPECT_TRUE(panel->localSection()->isVisible());
}

TEST_F(WelcomePanelTest, TheSearchStaysForTheAccountAndStartsAfreshForAnother)
{
    make();
    WelcomePanelInputs inputs;
    inputs.hasCloud = true;
    inputs.cloud = signedInCloud();
    show(inputs);
    cloud()->searchField()->setText(u"vila"_s);
    // No `settle` comes between typing and counting, so the filter must run within the change of
    // text. The lower-case `vila` matches `Vila Bled`, so letter case does not matter.
    EXPECT_EQ(cloud()->grid()->cards().size(), 1) << "filtered on the keystroke";
    QAction *clear =
        cloud()->searchField()->findChild<QAction *>(u"home-cloud-project-search-clear"_s);
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->isVisible());
    show(inputs); // a rebuild
    EXPECT_EQ(cloud()->searchText(), u"vila"_s);
    // Collapsing and expanding are two separate rebuilds. The text must survive both, although the
    // inputs never mention it.
    inputs.cloud.expanded = false;
    show(inputs);
    inputs.cloud.expanded = true;
    show(inputs);
    EXPECT_EQ(cloud()->searchText(), u"vila"_s) << "collapsing keeps it";
    // Only the account changes and the four projects stay, so getting all four cards back shows
    // that the filter was dropped together with the text.
    inputs.cloud.account = ViewerCloudAccount{ u"other"_s, u"bor@example.si"_s };
    show(inputs);
    EXPECT_EQ(cloud()->searchText(), QString());
    EXPECT_EQ(cloud()->grid()->cards().size(), 4);
}

TEST_F(WelcomePanelTest, CreatingDisablesTheCardsAndTheNewProjectButton)
{
    make();
    WelcomePanelInputs inputs;
    inputs.hasCloud = true;
    inputs.cloud = signedInCloud();
    show(inputs);
    ASSERT_NE(cloud()->createButton(), nullptr);
    EXPECT_EQ(cloud()->createButton()->objectName(), u"home-cloud-create-project"_s);
    EXPECT_TRUE(cloud()->createButton()->isEnabled());
    // This value stands in the place of a project id but matches none of the projects. The cards
    // are therefore all disabled while none of them is marked as the one being worked on.
    inputs.cloud.actingId = u"__create__"_s;
    show(inputs);
    EXPECT_FALSE(cloud()->createButton()->isEnabled());
    for (CloudProjectCard *card : cloud()->grid()->cards()) {
        EXPECT_FALSE(card->isEnabled());
        EXPECT_FALSE(card->inputs().acting) << "no card shows the creation";
    }
    // Refreshing stays possible while a project is being created.
    EXPECT_TRUE(cloud()->refreshButton()->isEnabled());
}

TEST_F(WelcomePanelTest, TheGridHasThreeColumnsFrom980Pixels)
{
    make(Brightness::light, QSize(1400, 900));
    WelcomePanelInputs inputs;
    inputs.hasCloud = true;
    inputs.cloud = signedInCloud();
    show(inputs);
    const int width = cloud()->grid()->width();
    // First the real layout is compared with the function that decides the columns, so the exact
    // widths tried below are tied to what the window does.
    EXPECT_EQ(cloud()->grid()->gridLayout()->columns(), cloudGridColumns(width));
    QRect area(0, 0, 980, 0);
    // The layout is given its width directly, without resizing the window, so the limit can be hit
    // to the pixel: 980 gives three columns and 979 gives two.
    cloud()->grid()->gridLayout()->setGeometry(area);
    EXPECT_EQ(cloud()->grid()->gridLayout()->columns(), 3);
    area.setWidth(979);
    cloud()->grid()->gridLayout()->setGeometry(area);
    EXPECT_EQ(cloud()->grid()->gridLayout()->columns(), 2);
}

TEST_F(WelcomePanelTest, TheArchiveKeepsItsStateWhileTheSearchHidesIt)
{
    make();
    WelcomePanelInputs inputs;
    inputs.hasCloud = true;
    inputs.cloud = signedInCloud();
    // Three archived projects, none matching the search used below, while one of the listed
    // projects does match it.
    inputs.cloud.archivedProjects = { cloudProject(u"a1"_s, u"Stara hiša"_s),
        cloudProject(u"a2"_s, u"Klet"_s), cloudProject(u"a3"_s, u"Skedenj"_s) };
    inputs.cloud.archiveExpanded = true;
    show(inputs);
    CloudArchiveSection *archive = cloud()->archive();
    EXPECT_TRUE(archive->isVisible());
    EXPECT_EQ(archive->grid()->cards().size(), 3);
    for (CloudProjectCard *card : archive->grid()->cards()) {
        EXPECT_TRUE(card->inputs().archived);
        // The inputs do contain a share action, so its absence on these cards is a decision of the
        // archive and not a gap in the data.
        EXPECT_FALSE(card->inputs().share) << "no access from the archive";
    }
    cloud()->searchField()->setText(u"vila"_s);
    EXPECT_FALSE(archive->isVisible());
    // Clearing the field brings the archive back on the same widget with its tile still expanded.
    // No new inputs are given in between, so the section itself must have kept that state.
    cloud()->searchField()->clear();
    EXPECT_TRUE(archive->isVisible());
    EXPECT_TRUE(archive->tile()->isExpanded());
}

// What a card runs may give the section new inputs, as the page does when it marks an opening
// and rebuilds the screen, or take the card away, all while the card's action still runs: the
// action keeps what it holds and the project it was handed until it returns.
TEST_F(WelcomePanelTest, ACardsActionKeepsItsProjectWhileTheSectionChangesUnderIt)
{
    // The trigger is the way the action gets started, and the change is what the action does to
    // the section while it runs. The rows pair them without trying each combination.
    enum class Trigger { tap, access, menu };
    enum class Change { marked, renamed, removed };
    const struct
    {
        const char *name;
        Trigger trigger;
        // Used only with the menu trigger, where it is the id of the entry to choose. The other
        // rows leave it empty.
        QString entry;
        Change change;
    } rows[] = {
        { "opened, then marked as opening", Trigger::tap, {}, Change::marked },
        { "opened, then renamed", Trigger::tap, {}, Change::renamed },
        { "opened, then no longer listed", Trigger::tap, {}, Change::removed },
        { "shared, then marked", Trigger::access, {}, Change::marked },
        { "shared, then renamed", Trigger::access, {}, Change::renamed },
        { "history, then marked", Trigger::menu, u"cloud-history-p1"_s, Change::marked },
        { "copy, then renamed", Trigger::menu, u"cloud-download-local-p1"_s, Change::renamed },
        { "cover, then no longer listed", Trigger::menu, u"cloud-choose-cover-p1"_s,
            Change::removed },
        { "archive, then marked", Trigger::menu, u"cloud-archive-p1"_s, Change::marked },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs a new window, since the row before may have removed the card or left it
        // marked.
        make();
        // The inputs the action gives: none of them holds the action under test.
        WelcomePanelInputs next;
        // These inputs carry only the do-nothing share action of `signedInCloud`. Handing them
        // over therefore drops the section's references to the running action, which is the
        // situation under test.
        next.hasCloud = true;
        next.cloud = signedInCloud();
        switch (row.change) {
        case Change::marked:
            next.cloud.openingId = u"p1"_s;
            break;
        case Change::renamed:
            next.cloud.projects.first().projectName = u"Hiša Kranj – nadstropje"_s;
            break;
        case Change::removed:
            // The first project is `p1`, the one whose card started the action, so the card loses
            // its project in the middle of the call.
            next.cloud.projects.removeFirst();
            break;
        }
        int runs = 0;
        bool heldDuring = false;
        std::optional<ViewerCloudProject> handed;
        // The witness measures the life of the closure. The closure owns a share of it, the test
        // keeps only the weak pointer, and once the test's own share is released the weak pointer
        // expires exactly when the last copy of the closure is gone.
        auto witness = std::make_shared<int>(0);
        const std::weak_ptr<int> watched = witness;
        // `witness` is captured by value to bind it to the closure. The other captured locals are
        // taken by reference, since they live on the test's stack until the row ends.
        CloudLibrarySectionActions::ProjectAction action = [this, &next, &runs, &heldDuring,
                                                               &handed, &watched, witness](
                                                               const ViewerCloudProject &project) {
            // The closure may be what the change frees: afterwards only the stack is read.
            WelcomePanel *shown = panel;
            // Captured references are stored in the closure, so reading them after it is destroyed
            // would be invalid. Plain pointers copied to the stack beforehand stay usable and
            // still lead to the test's own variables.
            const WelcomePanelInputs *given = &next;
            int *ran = &runs;
            bool *held = &heldDuring;
            std::optional<ViewerCloudProject> *seen = &handed;
            const std::weak_ptr<int> *alive = &watched;
            // This is the moment under test: the section takes new inputs while the action it
            // started has not yet returned.
            shown->setInputs(*given);
            *held = !alive->expired();
            *seen = project;
            // The count is raised last, so the wait below ends only when the other results are
            // already stored.
            ++*ran;
        };
        // The test gives up its own share. From here on only copies of the closure keep the
        // witness alive, and `watched` tells whether any are left.
        witness.reset();
        WelcomePanelInputs inputs;
        inputs.hasCloud = true;
        inputs.cloud = signedInCloud();
        CloudLibrarySectionActions &actions = inputs.cloud.actions;
        // The assignments run from right to left, so the same closure is copied into all six slots
        // and any trigger reaches it. Exchanging with null empties the local `action`, which would
        // otherwise keep the witness alive to the end of the row.
        actions.open = actions.share = actions.history = actions.saveCopy = actions.chooseCover =
            actions.archive = std::exchange(action, nullptr);
        // The inputs are moved for the same reason: a copy left in the test would hold the closure
        // and hide the moment it is released.
        show(std::move(inputs));
        CloudProjectCard *card = nullptr;
        for (CloudProjectCard *shown : cloud()->grid()->cards()) {
            // The card is found by project id and not by position, so the test does not depend on
            // the order in which the section sorts them.
            if (shown->inputs().project.projectId == u"p1") {
                card = shown;
            }
        }
        ASSERT_NE(card, nullptr);
        switch (row.trigger) {
        case Trigger::tap: {
            // A press alone: the release would go to a card the change may have deleted.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            // The event is sent directly and handled before the call returns, so the card may
            // already be gone on the next line and is not used again.
            QApplication::sendEvent(card->card()->tapArea(), &press);
            break;
        }
        case Trigger::access:
            ASSERT_NE(card->accessButton(), nullptr);
            card->accessButton()->click();
            break;
        case Trigger::menu:
            card->showContextMenu(card->rect().center());
            ASSERT_NE(card->openMenu(), nullptr);
            // Finishing the menu with an entry's id stands for choosing that entry, without having
            // to aim a click at it.
            card->openMenu()->finish(QVariant(row.entry));
            break;
        }
        // An action may be started from the event loop and not within the trigger, so the test
        // waits for it. The check that follows then makes sure it ran only once.
        ASSERT_TRUE(runUntil([&] { return runs > 0; }));
        EXPECT_EQ(runs, 1);
        EXPECT_TRUE(heldDuring) << "the running action was destroyed with the card's inputs";
        ASSERT_TRUE(handed);
        EXPECT_EQ(handed->projectId, u"p1"_s);
        // The old name is expected even where the row renames the project: the action must keep
        // the project it was given and not see the entry that replaced it.
        EXPECT_EQ(handed->projectName, u"Hiša Kranj – pritličje"_s);
        settle();
        // The counterpart of the check for early destruction. After the action has returned and
        // events have run, no copy may remain, or closures would pile up with each rebuild.
        EXPECT_TRUE(watched.expired()) << "nothing keeps the replaced action";
    }
}

// The keys of the widgets Tab reaches from `first` (a widget's own or its nearest named
// parent's), until focus leaves `within` or comes back to `first`.
QStringList tabWalk(QWidget *first, QWidget *within)
{
    QStringList keys;
    // Focus is set as if Tab had brought it there, the same reason the later steps have.
    first->setFocus(Qt::TabFocusReason);
    // The limit ends the walk if focus gets caught in a loop that never returns to `first`.
    for (int i = 0; i < 40; ++i) {
        QWidget *focused = QApplication::focusWidget();
        // On the first pass the focus is on `first` by design, so returning to it counts as the
        // end only from the second pass on.
        if (!focused || !within->isAncestorOf(focused) || (i > 0 && focused == first)) {
            break;
        }
        // The widget that takes focus is often an unnamed inner part, so the walk climbs to the
        // nearest ancestor with a name. If none has one, the empty name of the topmost widget is
        // recorded.
        QWidget *named = focused;
        while (named->objectName().isEmpty() && named->parentWidget()) {
            named = named->parentWidget();
        }
        keys.append(named->objectName());
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    return keys;
}

TEST_F(WelcomePanelTest, TabWalksTheHeaderTheSearchAndTheCardsInTheirOrder)
{
    make();
    WelcomePanelInputs inputs;
    inputs.hasCloud = true;
    inputs.cloud = signedInCloud();
    inputs.cloud.sort = ViewerProjectSort::nameAscending;
    inputs.local.expanded = true;
    show(inputs);
    // A card made after the others, shown first.
    inputs.cloud.projects.prepend(cloudProject(u"p0"_s, u"Atelje Ptuj"_s, 50));
    show(inputs);
    QApplication::setActiveWindow(backdrop.get());
    // Keyboard focus exists only in an active window. Without this wait `focusWidget` could be
    // null and the walk would end at once.
    ASSERT_TRUE(QTest::qWaitForWindowActive(backdrop.get()));
    const QString access = u"project-access-"_s + home_testing::kOwner + u'/';
    // Sorting by name gives Atelje, Hiša, Poslovni, Stanovanje, Vila, which are `p0`, `p1`, `p4`,
    // `p3`, `p2`. Each card is followed by its own access button, and the local section comes
    // after the cloud cards.
    const QStringList expected{ u"home-section-cloud-sort"_s, u"home-cloud-create-project"_s,
        u"home-cloud-refresh"_s, u"home-section-cloud-toggle"_s, u"home-cloud-project-search"_s,
        u"home-cloud-project-p0"_s, access + u"p0"_s, u"home-cloud-project-p1"_s, access + u"p1"_s,
        u"home-cloud-project-p4"_s, access + u"p4"_s, u"home-cloud-project-p3"_s, access + u"p3"_s,
        u"home-cloud-project-p2"_s, access + u"p2"_s, u"home-local-open-file"_s,
        u"home-section-local-sort"_s, u"home-section-local-toggle"_s, u"home-local-choose-file"_s };
    // Only the first 19 names are compared, the length of `expected`. Widgets that come later in
    // the walk are left open.
    EXPECT_EQ(tabWalk(panel->findChild<QWidget *>(expected.first()), panel).mid(0, expected.size()),
        expected);
}

// A file deleted while the home screen shows leaves an inert card: a click or a double click on
// it, with the page scrolled down to it and another card focused, leaves the section open, the
// scroll where it was and the focus on that card.
TEST_F(WelcomePanelTest, AClickOnAMissingFilesCardChangesNothing)
{
    // The low window makes the content taller than the view, so there is a scroll position that a
    // stray click could disturb.
    make(Brightness::light, QSize(1280, 600));
    QTemporaryDir folder;
    const QString kept = folder.filePath(u"hisa.korvane"_s);
    const QString gone = folder.filePath(u"vila.korvane"_s);
    for (const QString &path : { kept, gone }) {
        QFile file(path);
        // Opening for writing creates an empty file, which is enough for it to exist. The file
        // closes at the end of the pass, before one of them is deleted.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    int toggles = 0;
    QStringList opened;
    WelcomePanelInputs inputs;
    inputs.hasCloud = true;
    inputs.cloud = signedInCloud();
    inputs.local.expanded = true;
    for (const QString &path : { kept, gone }) {
        ViewerRecentFile file;
        file.path = path;
        file.displayName = QFileInfo(path).baseName();
        inputs.local.files.append(file);
    }
    // The section reports a tap on itself through this counter, so a click that falls through the
    // inert card is noticed.
    inputs.local.toggle = [&toggles] { ++toggles; };
    inputs.local.openPath = [&opened](const QString &path) { opened.append(path); };
    show(inputs);
    // The file is deleted only after the first `show`, so the section must notice during a rebuild
    // that a file it already listed has gone.
    ASSERT_TRUE(QFile::remove(gone));
    show(inputs); // the next rebuild
    QApplication::setActiveWindow(backdrop.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(backdrop.get()));

    RecentFileCard *missing = nullptr;
    RecentFileCard *present = nullptr;
    for (RecentFileCard *card : panel->localSection()->cards()) {
        (card->file().path == gone ? missing : present) = card;
    }
    ASSERT_TRUE(missing && present);
    // This confirms that the card is in its inert state. Otherwise the clicks below would test an
    // ordinary card.
    ASSERT_EQ(missing->lastLine(), u"Datoteka ni več na voljo"_s);
    QScrollBar *scroll = panel->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0) << "the page must scroll for the test to say anything";
    scroll->setValue(scroll->maximum());
    present->card()->tapArea()->setFocus(Qt::TabFocusReason);
    settle();
    // Read after the focus is set and events have run, because focusing a widget may itself scroll
    // the page.
    const int scrolled = scroll->value();
    // Where a pointer on the card's picture lands: the deepest widget there.
    const QPoint onPicture(RecentFileCard::kWidth / 2, 40);
    // QTest sends the click straight to the widget it is given. Aiming at the card would skip its
    // children, so the widget a real pointer would hit is looked up first and the point converted
    // to its coordinates.
    QWidget *target = missing->childAt(onPicture);
    ASSERT_NE(target, nullptr);
    const QPoint at = target->mapFrom(missing, onPicture);
    // Both kinds of click act on the same window, one after the other. The counters are not reset,
    // so they must still be at zero after the second.
    for (const bool twice : { false, true }) {
        SCOPED_TRACE(twice ? "double click" : "click");
        if (twice) {
            QTest::mouseDClick(target, Qt::LeftButton, {}, at);
        } else {
            QTest::mouseClick(target, Qt::LeftButton, {}, at);
        }
        settle();
        EXPECT_EQ(toggles, 0) << "the click reached the section, which folds on a tap";
        EXPECT_EQ(scroll->value(), scrolled);
        QWidget *focused = QApplication::focusWidget();
        EXPECT_EQ(focused, present->card()->tapArea())
            << "the focus went to " << qPrintable(focused ? focused->objectName() : u"none"_s);
        EXPECT_TRUE(opened.isEmpty());
    }
}

// In the season the cards and the sections carry snow, and only those on screen: the archive,
// hidden while the owner has none, leaves none over the cards (the default window's size).
TEST_F(WelcomePanelTest, InTheSeasonOnlyTheCardsOnScreenCarrySnow)
{
    // The season is handed to `make`, so its scope is published before the panel and its cards
    // exist. The date is fixed, which keeps the test independent of the day it runs on.
    make(Brightness::light, QSize(1280, 720),
        TarnelChristmasState{ true, false, false, QDateTime(QDate(2025, 12, 16), QTime(12, 0)) });
    WelcomePanelInputs inputs;
    inputs.hasCloud = true;
    inputs.cloud = signedInCloud();
    // One project is enough here, and the archive stays empty, so its section is present as a
    // widget but hidden.
    inputs.cloud.projects.resize(1);
    inputs.local.expanded = true;
    show(inputs);
    testing::saveGallery(*backdrop, u"home-season-light-1280x720"_s, u"home"_s);
    int snowy = 0;
    for (QWidget *widget : backdrop->findChildren<QWidget *>()) {
        auto *card = dynamic_cast<TarnelChristmasCardSnow *>(widget); // no meta-object of its own
        if (!card) {
            continue;
        }
        // The spray layer can be missing at two levels, no snow object or no layer in it, and both
        // count as no snow.
        QWidget *spray = card->snow() ? card->snow()->sprayLayer() : nullptr;
        SCOPED_TRACE(card->child()->objectName().toStdString());
        // The check works both ways: a visible widget must have snow and a hidden one must not.
        EXPECT_EQ(spray != nullptr, card->isVisibleTo(backdrop.get()));
        snowy += spray ? 1 : 0;
    }
    // Without a lower limit the loop would also pass if it found no snow widgets, or only hidden
    // ones.
    EXPECT_GE(snowy, 3) << "the cloud section, its card and the local section";
}

// The gallery: every state the home screen has, light and dark, 1,280 and 700 pixels wide.
struct GalleryCase
{
    Brightness brightness;
    int width;
};

class WelcomePanelGallery : public WelcomePanelTest,
                            public ::testing::WithParamInterface<GalleryCase>
{
protected:
    // The base fixture is set up first. An unusable temporary folder then stops the test here,
    // before the files written into it could cause confusing failures.
    void SetUp() override
    {
        WelcomePanelTest::SetUp();
        ASSERT_TRUE(files.isValid());
    }

    // The width comes from the parameter and the height from the state, so a tall state fits in
    // one picture. Settling after the resize lets the new layout finish before the window is
    // drawn.
    void save(const QString &state, int height = 1000)
    {
        backdrop->resize(GetParam().width, height);
        settle();
        testing::saveGallery(*backdrop, name(state), u"home"_s);
    }

    // State, theme and width all go into the name, so the four parameter sets do not overwrite
    // each other: `collapsed` in dark at 700 gives `home-collapsed-dark-700`.
    QString name(const QString &state) const
    {
        return u"home-"_s + state + u'-'
            + (GetParam().brightness == Brightness::dark ? u"dark"_s : u"light"_s) + u'-'
            + QString::number(GetParam().width);
    }

    // Gives a state a new window, so the search text, an open menu or a scroll position does not
    // carry over from the picture before.
    WelcomePanel *fresh() { return make(GetParam().brightness, QSize(GetParam().width, 1000)); }

    QString touch(const QString &name, const QByteArray &bytes = "x")
    {
        const QString path = files.filePath(name);
        QFile file(path);
        // A plain expectation is used because the fatal form returns without a value, which a
        // function returning a path cannot do.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir files;
};

TEST_P(WelcomePanelGallery, EveryState)
{
    // Signed out, nothing opened yet.
    fresh();
    // One set of inputs runs through the whole test, and a field keeps its value until a later
    // state changes it. Moving or removing a state can therefore change the pictures after it.
    WelcomePanelInputs inputs;
    inputs.hasCloud = true;
    inputs.local.expanded = true;
    show(inputs);
    save(u"signed-out"_s);

    // Signed in, every section collapsed, with the storage notice.
    fresh();
    inputs.storageNotice = u"Ločena prijava za to okno. Prijava v drugih oknih ostane "
                           "nespremenjena."_s;
    inputs.cloud = signedInCloud();
    inputs.cloud.expanded = false;
    inputs.local.expanded = false;
    show(inputs);
    save(u"collapsed"_s, 600);

    // Expanded with the inbox card, veils, a preview being prepared and counted cards.
    fresh();
    // The notice from the state before would otherwise still be shown.
    inputs.storageNotice.reset();
    inputs.cloud = signedInCloud();
    inputs.cloud.projects.append(cloudProject(u"p5"_s, u"Garaža Kamnik"_s, 5));
    inputs.cloud.projects.append(cloudProject(u"p6"_s, u"Neurejeno"_s, 50));
    inputs.cloud.inboxCard = HomeInboxCardInputs{ {}, [] {} };
    inputs.cloud.previews.insert(u"p1"_s, { {}, 12, jpegOf(QColor(0x6a8caf)) });
    inputs.cloud.previews.insert(u"p2"_s, { {}, 1, jpegOf(QColor(0xb5838d)) });
    // `p3` gets both a cover and a preview in clearly different colours, so the picture shows
    // which of the two the card draws.
    inputs.cloud.covers.insert(u"p3"_s, { u"c"_s, jpegOf(QColor(0x6d9773)), {} });
    inputs.cloud.previews.insert(u"p3"_s, { {}, 4, jpegOf(QColor(0x333333)) });
    inputs.cloud.previewLoading.insert(u"p4"_s);
    // Opening and acting are shown one after the other on the same window. The first mark is
    // cleared before the second is set, so each picture holds one kind of veil.
    inputs.cloud.openingId = u"p2"_s;
    show(inputs);
    save(u"expanded"_s, 1300);
    inputs.cloud.openingId.reset();
    inputs.cloud.actingId = u"p1"_s;
    show(inputs);
    save(u"acting"_s, 1300);

    // Two inbox projects grouped into the inbox card: they leave the list, their photos show.
    fresh();
    inputs.cloud = signedInCloud();
    const QString phonePhoto = files.filePath(u"telefon.jpg"_s);
    {
        // The inner block closes the file at its end, so the bytes are written out before the
        // section starts to read the photo.
        QFile jpeg(phonePhoto);
        ASSERT_TRUE(jpeg.open(QIODevice::WriteOnly));
        jpeg.write(jpegOf(QColor(0x7d9c7a), QSize(640, 480)));
    }
    QList<ViewerCapture> inboxPhotos;
    // Three captures with different ids share one image file, which is enough to show several
    // photos in the card.
    for (int i = 0; i < 3; ++i) {
        ViewerCapture capture;
        capture.capture.id = u"c"_s + QString::number(i);
        capture.sourcePath = phonePhoto;
        inboxPhotos.append(capture);
    }
    inputs.cloud.inboxCard = HomeInboxCardInputs{ inboxPhotos, [] {} };
    show(inputs);
    QTest::qWait(300); // the photo decodes on a worker
    save(u"grouped-inbox"_s, 900);

    // The stored copy after a failed refresh, with its issue and a waiting project.
    fresh();
    inputs.cloud = signedInCloud();
    // `fromCache` without `loaded` describes a list that comes from storage alone, and the issue
    // tells why the refresh brought nothing newer.
    inputs.cloud.fromCache = true;
    inputs.cloud.loaded = false;
    inputs.cloud.loadIssue = ViewerCloudLoadIssue::signInRequired;
    inputs.cloud.unavailableProjects = { { u"u1"_s, u"Skladišče"_s } };
    show(inputs);
    save(u"stale-issue"_s, 1100);

    // A fresh load without projects, and a search without a match.
    fresh();
    inputs.cloud = signedInCloud();
    inputs.cloud.projects.clear();
    inputs.cloud.actions.share = {};
    show(inputs);
    save(u"empty"_s, 700);
    fresh();
    inputs.cloud = signedInCloud();
    show(inputs);
    // The filter lives in the widget, so the search is typed into the field after the inputs are
    // shown.
    cloud()->searchField()->setText(u"ljubljana"_s);
    save(u"no-match"_s, 700);

    // The card's menu, on and offline.
    for (const bool offline : { false, true }) {
        fresh();
        inputs.cloud = signedInCloud();
        // Offline is expressed by the list coming from the stored copy. The menu opens on the same
        // card both times, so the two pictures can be compared entry by entry.
        inputs.cloud.fromCache = offline;
        show(inputs);
        CloudProjectCard *card = cloud()->grid()->cards().first();
        card->showContextMenu(QPoint(60, 120));
        ASSERT_NE(card->openMenu(), nullptr);
        backdrop->resize(GetParam().width, 900);
        settle();
        // The menu is drawn together with the window through the helper for popups, and for that
        // it must still be open.
        const QImage image = testing::renderWithPopup(*backdrop, card->openMenu());
        testing::saveGalleryImage(image, name(offline ? u"menu-offline"_s : u"menu"_s), u"home"_s);
        // Finishing without a value closes the menu with nothing chosen, before the next pass
        // replaces the window the card belongs to.
        card->openMenu()->finish(std::nullopt);
        settle();
    }

    // Recent files, one of them gone, and the invitation by e-mail.
    fresh();
    // Everything carried along so far is dropped here, so previews, issues and sharing from
    // earlier states cannot leak into the last picture.
    inputs = {};
    inputs.hasCloud = true;
    inputs.cloud = signedInCloud();
    inputs.cloud.expanded = false;
    QImage thumbnail(420, 236, QImage::Format_RGB32);
    thumbnail.fill(QColor(0x8aa1b1));
    const QString thumbnailFile = files.filePath(u"hisa.png"_s);
    thumbnail.save(thumbnailFile);
    // `touch` creates the file, because an entry whose path does not exist would be drawn as
    // missing.
    ViewerRecentFile hisa{ .path = touch(u"hisa.korvane"_s),
        .displayName = u"Hiša Kranj"_s,
        .lastOpenedAt = Instant::fromDateTime(QDateTime(QDate(2025, 3, 5), QTime(9, 7))),
        .isFavorite = true,
        .thumbnailPath = thumbnailFile };
    ViewerRecentFile copy{ .path = touch(u"vila.korvane"_s),
        .displayName = u"Vila Bled"_s,
        .lastOpenedAt = Instant::fromDateTime(QDateTime(QDate(2025, 3, 4), QTime(17, 30))),
        .origin = ViewerRecentFileOrigin::korvaneCloud };
    // This path is only composed and never created, which makes it the entry that is gone. Its
    // long name also shows how a card deals with text that may not fit.
    ViewerRecentFile gone{ .path = files.filePath(u"ni.korvane"_s),
        .displayName = u"Izbrisan projekt z dolgim imenom"_s,
        .lastOpenedAt = Instant::fromDateTime(QDateTime(QDate(2025, 3, 1), QTime(8, 0))) };
    inputs.local.expanded = true;
    inputs.local.files = { hisa, copy, gone };
    inputs.teams = HomeTeamPanelInputs{ .pendingInvitation = true, .canChangeAccount = true };
    show(inputs);
    save(u"recent-and-invitation"_s, 900);
}

TEST_P(WelcomePanelGallery, TheEmptyLocalSectionAt479And480)
{
    for (const int inner : { 479, 480 }) {
        fresh();
        WelcomePanelInputs inputs;
        inputs.local.expanded = true;
        show(inputs);
        // The card gets `inner` pixels: the window is narrowed until it does.
        QWidget *card = panel->localSection()->emptyCard();
        int width = backdrop->width();
        // Each pass corrects the window by what the card lacks: a card of 700 with a target of 479
        // narrows the window by 221. One pass may not be enough, since the card need not follow
        // the window pixel for pixel, and the limit of 12 stops a search that never settles.
        for (int step = 0; step < 12 && card->width() != inner; ++step) {
            width += inner - card->width();
            backdrop->resize(width, 500);
            settle();
        }
        // If the loop gave up early this check fails, so a wrong width cannot pass as a result for
        // 479 or 480.
        EXPECT_EQ(panel->localSection()->emptyCard()->width(), inner);
        // The limit belongs to the side-by-side form: 480 places the parts beside each other,
        // while 479 does not.
        EXPECT_EQ(panel->localSection()->emptyCard()->isSideBySide(), inner >= 480);
        testing::saveGallery(
            *backdrop, name(u"local-empty-"_s + QString::number(inner)), u"home"_s);
    }
}

INSTANTIATE_TEST_SUITE_P(Home, WelcomePanelGallery,
    ::testing::Values(GalleryCase{ Brightness::light, 1280 }, GalleryCase{ Brightness::light, 700 },
        GalleryCase{ Brightness::dark, 1280 }, GalleryCase{ Brightness::dark, 700 }),
    [](const auto &info) {
        // The name becomes part of the test's name, as in `dark_700`. GoogleTest accepts only
        // letters, digits and underscores there and needs each name to be unique, which theme and
        // width together provide.
        return std::string(info.param.brightness == Brightness::dark ? "dark" : "light") + "_"
            + std::to_string(info.param.width);
    });

} // namespace
} // namespace korvane
