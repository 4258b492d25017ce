/*
 * Tests the life of the page's tabs: adding, switching, reporting and closing them, with the
 * questions asked about unsaved edits. The state of the shown tab lives in tabs().view(). It is
 * saved into the tab when another is opened or activated, so tests change the view first and then
 * switch. closeSession returns a future that may wait for an answer, so tests start it, answer the
 * question and then wait for it. The fakes write their calls to fixture.log, whose order several
 * tests compare.
 */
#include "shell/tabs/tabs_page_fixture.h"

#include "shell/tabs/page_tabs_view.h"
#include "shell/tabs/viewer_workspace_tabs.h"
#include "teams/viewer_team_opened_project.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace testing;

class PageSessionsTest : public TabsPageTest
{
protected:
    // Looked up on each call, because several tests replace the page midway and a kept reference
    // would point into the old one.
    PageSessions &sessions() { return page->openTabs().sessions(); }
    PageTabs &tabs() { return page->tabs(); }

    // A package whose extraction folder is a real folder, so that its release can be seen.
    PagePackage packageNamed(const QString &name)
    {
        // Only the extraction folder is created on disk. The .korvane path is just a name, as
        // these tests do not read the package file.
        auto package = std::make_shared<ViewerProjectPackage>();
        package->path = fixture.dir.filePath(name + u".korvane"_s);
        package->extractionDirectory = fixture.dir.filePath(u"extract-"_s + name);
        QDir().mkpath(package->extractionDirectory);
        package->project.id = u"project-"_s + name;
        package->project.name = name;
        return package;
    }

    // Adds a tab as the page does after opening: the view made from it and made active.
    std::shared_ptr<PageTab> open(const QString &name, bool photo = false)
    {
        // Must come before the view is replaced below, or changes made to the tab shown until now
        // would be lost.
        sessions().saveActiveSession();
        PageViewState view;
        if (photo) {
            view.imagePath = fixture.dir.filePath(name + u".jpg"_s);
        } else {
            view.package = packageNamed(name);
        }
        // The view and the status are set before the tab is added, because the new tab takes both
        // from the page. That is why "Odprto: A" returns when A is activated again.
        tabs().view() = view;
        page->status().setStatus(u"Odprto: "_s + name, false);
        return sessions().addCurrentAsSession();
    }
};

TEST_F(PageSessionsTest, ANewTabIsMadeFromTheViewShown)
{
    const auto package = open(u"Hiša"_s);
    EXPECT_EQ(package->title, u"Hiša"_s);
    EXPECT_EQ(package->path, fixture.dir.filePath(u"Hiša.korvane"_s));
    EXPECT_EQ(package->status, u"Odprto: Hiša"_s);
    EXPECT_FALSE(package->draftState.isRestored());
    EXPECT_FALSE(package->draftSaveFailed);
    EXPECT_TRUE(package->retiredPackages.isEmpty());
    const auto photo = open(u"Kuhinja"_s, true);
    // A photo is titled by its file name with the extension, a package by its project's name.
    EXPECT_EQ(photo->title, u"Kuhinja.jpg"_s);
    EXPECT_EQ(tabs().activeIndex(), 1);
    // The identity follows the path policy: case-blind, with either slash, only under Windows.
    sessions().setPathPolicy(PathPolicy::windows());
    EXPECT_EQ(
        sessions().sessionFromCurrent()->id, QString(photo->path).replace(u'/', u'\\').toLower());
    // The policy is applied when the identity is computed, so the same view gives its unchanged
    // path again as soon as the policy is switched back.
    sessions().setPathPolicy(PathPolicy::portable());
    EXPECT_EQ(sessions().sessionFromCurrent()->id, photo->path);
}

TEST_F(PageSessionsTest, ClosingTheOnlyTabReturnsToTheEmptyPage)
{
    open(u"A"_s);
    ASSERT_TRUE(waitFor(sessions().closeSession(0)));
    EXPECT_TRUE(tabs().tabs().isEmpty());
    // With no tab left the active index is -1, and the view is emptied too, so it no longer holds
    // the closed package.
    EXPECT_EQ(tabs().activeIndex(), -1);
    EXPECT_EQ(tabs().view().package, nullptr);
    EXPECT_EQ(page->status().text(), u"Odpri ali spusti datoteko .korvane ali fotografijo."_s);
    EXPECT_FALSE(page->status().isError());
}

TEST_F(PageSessionsTest, TheNeighbourOfAClosedActiveTabIsShown)
{
    struct Case
    {
        // Indices into the three tabs A, B, C, before the close; expectedActive counts in the two
        // that remain. In the second row B is active at 1 and A is closed, so B is still shown but
        // now at 0.
        int active;
        int closed;
        int expectedActive;
        QString expectedTitle;
    };
    const Case cases[] = {
        { 2, 2, 1, u"B"_s }, // the last, active: the new last
        { 1, 0, 0, u"B"_s }, // before the active one: the active one moves down
        { 0, 0, 0, u"B"_s }, // the first, active: the one that takes its place
        { 0, 1, 0, u"A"_s }, // after the active one: nothing moves
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.closed);
        // A fresh page for each row, so that no tabs are left over from the row before.
        page = fixture.make();
        open(u"A"_s);
        open(u"B"_s);
        open(u"C"_s);
        sessions().activateSession(c.active);
        ASSERT_TRUE(waitFor(sessions().closeSession(c.closed)));
        EXPECT_EQ(tabs().tabs().size(), 2);
        EXPECT_EQ(tabs().activeIndex(), c.expectedActive);
        EXPECT_EQ(tabs().view().package->project.name, c.expectedTitle);
        // The status comes back with the view, so the neighbour is restored in full and not merely
        // marked as active.
        EXPECT_EQ(page->status().text(), u"Odprto: "_s + c.expectedTitle);
    }
}

TEST_F(PageSessionsTest, AsksOnlyForEditsNotYetSent)
{
    struct Case
    {
        const char *name;
        bool cloud;
        bool dirty;
        bool unpublished;
        bool asks;
    };
    // What counts as an edit at risk depends on the tab. Unpublished but clean editors raise no
    // question in a local tab, yet do in a cloud tab, while a dirty editor is enough in a local
    // one.
    const Case cases[] = {
        { "clean local tab", false, false, false, false },
        { "local tab saved locally, not published", false, false, true, false },
        { "dirty local tab", false, true, false, true },
        { "cloud tab with clean but unpublished controllers", true, false, true, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        page = fixture.make();
        const auto tab = open(u"A"_s);
        if (c.cloud) {
            // A cloud project id in the view is all that makes this a cloud tab here.
            tabs().view().cloudProjectId = u"cloud-1"_s;
        }
        tabs().view().editors.insert(u"c"_s, editorWith(u"c"_s, c.dirty, c.unpublished));
        const QFuture<void> closing = sessions().closeSession(0);
        // Gives a question the chance to open, so that its absence in the rows that expect none
        // means something.
        QCoreApplication::processEvents();
        EXPECT_EQ(openQuestion(*page) != nullptr, c.asks);
        if (c.asks) {
            // Closing waits for this answer; without it the future below would not finish.
            ASSERT_TRUE(answerQuestion(*page, u"Shrani osnutek in zapri"_s));
        }
        ASSERT_TRUE(waitFor(closing));
        EXPECT_TRUE(tabs().tabs().isEmpty());
    }
}

TEST_F(PageSessionsTest, CancelKeepsTheTabItsTimerAndItsPackage)
{
    const auto tab = open(u"A"_s);
    tabs().view().editors.insert(u"c"_s, editorWith(u"c"_s, true, false));
    // Marks the end of the log, so that only entries made by the closing are compared.
    const qsizetype before = fixture.log->size();
    const QFuture<void> closing = sessions().closeSession(0);
    ASSERT_TRUE(answerQuestion(*page, u"Prekliči"_s));
    ASSERT_TRUE(waitFor(closing));
    EXPECT_EQ(tabs().tabs().size(), 1);
    EXPECT_EQ(tabs().view().editors.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(tab->view.package->extractionDirectory));
    // An empty tail means that cancelling wrote no draft and did not cancel the pending publish.
    EXPECT_EQ(fixture.log->mid(before), QStringList());
}

TEST_F(PageSessionsTest, ATabWhoseDraftCannotBeWrittenStaysOpen)
{
    const auto tab = open(u"A"_s);
    tabs().view().editors.insert(u"c"_s, editorWith(u"c"_s, true, false));
    // Makes the draft write fail after the user has agreed to it.
    fixture.sync->draftWriteFails = true;
    const QFuture<void> closing = sessions().closeSession(0);
    ASSERT_TRUE(answerQuestion(*page, u"Shrani osnutek in zapri"_s));
    ASSERT_TRUE(waitFor(closing));
    EXPECT_EQ(tabs().tabs().size(), 1);
    EXPECT_TRUE(page->status().isError());
    // The publish is cancelled and the package released only once the draft is written, so a
    // failed write leaves the tab whole and its edits still in memory.
    EXPECT_FALSE(fixture.log->contains(u"cancel publish "_s + tab->id));
    EXPECT_TRUE(QFileInfo::exists(tab->view.package->extractionDirectory));
}

TEST_F(PageSessionsTest, WhileNothingWritesDraftsATabWithEditsClosesOnlyAsLosingThem)
{
    // Must be set before the page is made, since make() builds the page from the fixture's
    // settings.
    fixture.withCloudSync = false;
    page = fixture.make();
    page->liveness().runFrameActions();
    const auto tab = open(u"A"_s);
    tabs().view().editors.insert(u"c"_s, editorWith(u"c"_s, true, false));
    EXPECT_FALSE(page->cloudSync().persistSessionDraft(*tab)) << "not written, so not kept";

    const QFuture<void> closing = sessions().closeSession(0);
    // answerQuestion returns false when the open question has no such answer. The question stays
    // open, so the next line can still answer it.
    EXPECT_FALSE(answerQuestion(*page, u"Shrani osnutek in zapri"_s)) << "no draft is offered";
    ASSERT_TRUE(answerQuestion(*page, u"Zapri brez shranjevanja"_s));
    ASSERT_TRUE(waitFor(closing));
    EXPECT_TRUE(tabs().tabs().isEmpty());
}

TEST_F(PageSessionsTest, TheDataAndSyncDialogOpensOnceEveryTabsDraftIsWritten)
{
    const auto first = open(u"A"_s);
    const auto second = open(u"B"_s);
    const qsizetype before = fixture.log->size();
    page->showDataSync();
    // Drafts are written in tab order, the shown tab B included, and the dialog comes last.
    EXPECT_EQ(fixture.log->mid(before),
        (QStringList{ u"persist "_s + first->id, u"persist "_s + second->id, u"data sync"_s }));
}

// The editors go first, then the package, the draft lease, the retired packages and last the
// shared project's download; each waits for the one before.
TEST_F(PageSessionsTest, AClosedTabReleasesItsResourcesInOrder)
{
    const auto tab = open(u"A"_s);
    auto editor = editorWith(u"c"_s, false, false);
    // Observes the editor without owning it and turns null when the editor is deleted, which shows
    // when the tab lets go of it.
    QPointer<ViewerEditController> editorAlive(editor.get());
    tabs().view().editors.insert(u"c"_s, editor);
    editor.reset(); // the tab holds the only one
    const PagePackage retired = packageNamed(u"A-old"_s);
    tab->retiredPackages.append(retired);
    const QString download = fixture.dir.filePath(u"download"_s);
    QDir().mkpath(download);
    tabs().view().sharedProject = std::make_shared<ViewerTeamOpenedProject>(
        ViewerTeamSharedProject{ { u"owner"_s, u"project-A"_s }, {} }, download, download);
    // A shared tab has no draft scope in the real synchronisation; this one keeps it to show
    // where the lease goes among the rest.
    tab->view.sharedProject = tabs().view().sharedProject;
    // Opening B saves A's view into its tab and replaces the shown view. A's editor is then held
    // by the tab alone, and closing A does not touch what is shown.
    open(u"B"_s);

    QStringList seenAtRelease;
    // Runs in the middle of the closing, when the draft lease is released, and notes what exists
    // at that moment. Whatever is released before the lease must be gone by then, and whatever
    // comes after it must still be there.
    fixture.drafts->onRelease = [&] {
        seenAtRelease = { editorAlive ? u"editor alive"_s : u"editor gone"_s,
            QFileInfo::exists(tab->view.package->extractionDirectory) ? u"package kept"_s
                                                                      : u"package gone"_s,
            QFileInfo::exists(retired->extractionDirectory) ? u"retired kept"_s : u"retired gone"_s,
            QFileInfo::exists(download) ? u"download kept"_s : u"download gone"_s };
    };
    ASSERT_TRUE(waitFor(sessions().closeSession(0)));
    EXPECT_EQ(seenAtRelease,
        (QStringList{
            u"editor gone"_s, u"package gone"_s, u"retired kept"_s, u"download kept"_s }));
    // The steps after the lease are done by the time the future finishes.
    EXPECT_FALSE(QFileInfo::exists(retired->extractionDirectory));
    EXPECT_FALSE(QFileInfo::exists(download));
    EXPECT_TRUE(fixture.log->contains(u"cancel publish "_s + tab->id));
    EXPECT_EQ(tabs().tabs().size(), 1);
}

TEST_F(PageSessionsTest, ActivatingTheShownTabChangesNothingButLeavesTheHomeScreen)
{
    open(u"A"_s);
    open(u"B"_s);
    // The key stays equal as long as the same canvas may be kept. Activating the shown tab must
    // not change it, but coming back from the home screen must.
    const quint64 canvas = tabs().canvasKey();
    sessions().activateSession(1);
    EXPECT_EQ(tabs().canvasKey(), canvas);
    tabs().setShowingHome(true);
    sessions().activateSession(1);
    EXPECT_FALSE(tabs().isShowingHome());
    EXPECT_NE(tabs().canvasKey(), canvas);
    EXPECT_EQ(tabs().view().package->project.name, u"B"_s);

    // Out of range and busy: nothing.
    sessions().activateSession(5);
    sessions().activateSession(-1);
    page->status().setBusy(true);
    sessions().activateSession(0);
    EXPECT_EQ(tabs().activeIndex(), 1);
    // While the page is busy the close is refused with a future that has already finished, so a
    // caller waiting on it does not hang.
    EXPECT_TRUE(sessions().closeSession(0).isFinished());
    EXPECT_EQ(tabs().tabs().size(), 2);
}

TEST_F(PageSessionsTest, SwitchingTabsSavesTheViewAndRestoresTheOther)
{
    open(u"A"_s);
    // Set on the shown view only. It reaches A's tab when opening B saves the session, while B
    // starts from its own view with 0.
    tabs().view().quarterTurns = 3;
    open(u"B"_s);
    EXPECT_EQ(tabs().view().quarterTurns, 0);
    sessions().activateSession(0);
    EXPECT_EQ(tabs().view().quarterTurns, 3);
    EXPECT_EQ(page->status().text(), u"Odprto: A"_s);
    EXPECT_TRUE(fixture.log->contains(u"leave archived"_s));
    EXPECT_TRUE(fixture.log->contains(u"refresh archives"_s));
}

TEST_F(PageSessionsTest, EditModeComesBackOnlyWhenEditingIsAllowed)
{
    for (bool allowed : { false, true }) {
        SCOPED_TRACE(allowed);
        page = fixture.make();
        open(u"A"_s);
        tabs().view().editMode = true;
        open(u"B"_s);
        // Set before the switch, because the permission is checked when the tab is restored. A was
        // saved with edit mode on, so with false it comes back off and with true it stays on.
        fixture.workspace->editAllowed = allowed;
        sessions().activateSession(0);
        EXPECT_EQ(tabs().view().editMode, allowed);
    }
}

TEST_F(PageSessionsTest, OpenPathsLeaveOutSharedTabsAndEndWithTheActiveOne)
{
    const auto a = open(u"A"_s);
    const auto b = open(u"B"_s);
    tabs().view().sharedProject = std::make_shared<ViewerTeamOpenedProject>(
        ViewerTeamSharedProject{ { u"owner"_s, u"project-B"_s }, {} }, QString(), QString());
    const auto c = open(u"C"_s);
    // The shared tab B is skipped and the active tab is moved to the end: with C active the list
    // is A, C, and with A active it is C, A.
    EXPECT_EQ(sessions().openPaths(), (QStringList{ a->path, c->path }));
    sessions().activateSession(0);
    EXPECT_EQ(sessions().openPaths(), (QStringList{ c->path, a->path }));

    // Reports come after the next frame, one for each schedule.
    page->liveness().runFrameActions();
    fixture.reportedPaths.clear();
    sessions().scheduleOpenPathsChanged();
    sessions().scheduleOpenPathsChanged();
    EXPECT_TRUE(fixture.reportedPaths.isEmpty());
    page->liveness().runFrameActions();
    // Two schedules give two reports; they are not merged into one.
    EXPECT_EQ(
        fixture.reportedPaths, (QList<QStringList>{ { c->path, a->path }, { c->path, a->path } }));
}

TEST_F(PageSessionsTest, AClosedActiveTabNextToASharedOneShowsTheHomeScreen)
{
    open(u"A"_s);
    open(u"S"_s);
    // The shown view is the tab's until the page leaves it.
    tabs().view().sharedProject = std::make_shared<ViewerTeamOpenedProject>(
        ViewerTeamSharedProject{ { u"owner"_s, u"project-S"_s }, {} }, QString(), QString());
    open(u"C"_s);
    // C is active at index 2, so its neighbour is the shared tab at 1. That tab becomes the active
    // one, but the home screen is shown in place of its content.
    ASSERT_TRUE(waitFor(sessions().closeSession(2)));
    EXPECT_EQ(tabs().activeIndex(), 1);
    EXPECT_TRUE(tabs().isShowingHome());
    // Activating it opens it anew through the synchronisation.
    sessions().activateSession(1);
    EXPECT_TRUE(fixture.log->contains(u"open shared project-S"_s));
}

// A photo opened on its own has no draft scope: closing it with edits warns that they are
// lost. "Prekliči" keeps it; the other answer closes it without writing a draft.
TEST_F(PageSessionsTest, AStandalonePhotoWithEditsWarnsThatTheyAreLost)
{
    for (bool close : { false, true }) {
        SCOPED_TRACE(close);
        page = fixture.make();
        open(u"Slika"_s, true);
        auto editor = editorWith(u"standalone-image"_s, true, false);
        QPointer<ViewerEditController> alive(editor.get());
        tabs().view().editors.insert(u"standalone-image"_s, editor);
        editor.reset(); // the tab holds the only one
        const qsizetype before = fixture.log->size();
        const QFuture<void> closing = sessions().closeSession(0);
        // Waits for the question before reading its title, since it need not be open when
        // closeSession returns.
        ASSERT_TRUE(runUntil([&] { return openQuestion(*page) != nullptr; }));
        EXPECT_EQ(openQuestion(*page)->options().title, u"Spremembe ne bodo shranjene"_s);
        ASSERT_TRUE(answerQuestion(*page, close ? u"Zapri brez shranjevanja"_s : u"Prekliči"_s));
        ASSERT_TRUE(waitFor(closing));
        EXPECT_EQ(tabs().tabs().size(), close ? 0 : 1);
        // The editor is deleted exactly when the tab closes; cancelling keeps it alive with its
        // edits.
        EXPECT_EQ(alive.isNull(), close);
        EXPECT_FALSE(fixture.log->mid(before).join(u'\n').contains(u"persist"_s));
    }
}

// Without a draft store no tab has a scope: a package tab with edits warns the same way.
TEST_F(PageSessionsTest, WithoutADraftStoreEveryTabWarns)
{
    fixture.withDraftStore = false;
    page = fixture.make();
    open(u"A"_s);
    tabs().view().editors.insert(u"c"_s, editorWith(u"c"_s, true, false));
    const QFuture<void> closing = sessions().closeSession(0);
    ASSERT_TRUE(runUntil([&] { return openQuestion(*page) != nullptr; }));
    // The object name tells this warning from the question that offers to save a draft.
    EXPECT_EQ(openQuestion(*page)->objectName(), u"close-tab-lose-edits"_s);
    ASSERT_TRUE(answerQuestion(*page, u"Zapri brez shranjevanja"_s));
    ASSERT_TRUE(waitFor(closing));
    EXPECT_TRUE(tabs().tabs().isEmpty());
}

TEST_F(PageSessionsTest, ClosingTheWindowAsksWhileEditsWouldBeLost)
{
    QWidget window;
    // The window's close requests reach the page once it is inside the window, though they are
    // sent to the window itself.
    page->setParent(&window);
    window.resize(1000, 700);
    window.show();
    page->show();
    QCoreApplication::processEvents();

    // Nothing to lose: the window closes at once.
    open(u"Slika"_s, true);
    // Sent directly, the event only shows whether closing would be accepted. Hiding the window is
    // done by QWidget::close().
    QCloseEvent plain;
    QApplication::sendEvent(&window, &plain);
    EXPECT_TRUE(plain.isAccepted());

    tabs().view().editors.insert(
        u"standalone-image"_s, editorWith(u"standalone-image"_s, true, false));
    window.show();
    // A close event must be answered at once, so the close is refused first and the question is
    // put while the window stays open.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    ASSERT_TRUE(answerQuestion(*page, u"Prekliči"_s));
    EXPECT_TRUE(window.isVisible());

    EXPECT_FALSE(window.close());
    ASSERT_TRUE(answerQuestion(*page, u"Zapri brez shranjevanja"_s));
    // Once the loss is accepted the window closes without another request from the test, possibly
    // on a later turn of the event loop.
    EXPECT_TRUE(runUntil([&] { return !window.isVisible(); }));
    // A QWidget deletes its children, and the page already has an owner in the fixture. Taking it
    // out before the window is destroyed keeps it from being deleted twice.
    page->setParent(nullptr);
}

TEST_F(PageSessionsTest, TheStripShowsTheTabsAndAsksThePage)
{
    open(u"A"_s);
    open(u"B"_s);
    tabs().view().editors.insert(u"c"_s, editorWith(u"c"_s, true, false));
    // The editor was put straight into the view, so the strip is rebuilt here to pick up the
    // unsaved mark on B.
    page->openTabs().rebuild();
    ViewerWorkspaceTabs *strip = page->openTabs().view()->strip();
    ASSERT_EQ(strip->count(), 2);
    EXPECT_EQ(strip->entryAt(0)->accessibleLabel(), u"A"_s);
    EXPECT_EQ(strip->entryAt(1)->accessibleLabel(), u"B, neshranjene spremembe"_s);
    EXPECT_EQ(strip->activeIndex(), 1);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier); // as the keyboard does
    // Sent to the entry itself, so the test does not depend on which widget has the keyboard
    // focus. The strip asks the page to switch, and both must then agree on the active index.
    QApplication::sendEvent(strip->entryAt(0), &space);
    EXPECT_EQ(tabs().activeIndex(), 0);
    EXPECT_EQ(strip->activeIndex(), 0);
    page->status().setBusy(true);
    EXPECT_FALSE(strip->isEnabled());
}

} // namespace
} // namespace korvane
