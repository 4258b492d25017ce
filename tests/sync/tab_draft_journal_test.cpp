// The tabs' drafts on the real journal when it cannot read a draft, when another window holds
// the draft of a file, and when a file left more than one draft.
#include "tab_sync_fixtures.h"

#include "editing/drafts/draft_files_p.h"
#include "editing/drafts/file_viewer_draft_store.h"
#include "platform/app_paths.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace korvane::tab_draft_journal_test {
namespace {

using namespace korvane::testing;

// A journal on disk in a folder of its own, and the package of Hisa with its photo files.
struct Journal
{
    QTemporaryDir home;
    AppPaths paths{ PathPolicy::portable(), home.path() };
    PagePackage package = withPhotoFiles(packageOf({ u"p1"_s, u"p2"_s }), home.path());
    QString file = home.path() + u"/Hisa.korvane"_s;

    // The journal as one window opens it.
    std::unique_ptr<FileViewerDraftStore> window() const
    {
        return FileViewerDraftStore::forCurrentChannel(paths);
    }
    // The draft of `origin` by `writerId` whose note on p1 holds `notes`.
    ViewerEditDraft draft(
        const QString &origin, const QString &writerId, const QStringList &notes) const
    {
        const ViewerCapture &base = package->captures.first();
        ViewerEditController editor(base.capture.document, base.sha256, 640, 480);
        editor.setTool(ViewerEditorTool::text);
        for (const QString &note : notes) {
            EXPECT_TRUE(editor.addText({ 0.25, 0.25 }, note));
        }
        ViewerDraftCapture capture;
        capture.base = base;
        capture.current = TabDraftController::captureWithDocument(base, editor.document());
        capture.locallySavedDocument = base.capture.document;
        return { .scope = { u"ana"_s, u"hisa"_s, origin, writerId },
            .baseRevisionSha256 = package->sha256,
            .captures = { capture } };
    }
    // Makes the scope's folder fail to list, as a passing refusal does, until what it returns
    // goes.
    std::shared_ptr<void> refuseListing(const ViewerDraftScope &scope) const
    {
        const QString folder = window()->rootFolder() + u'/' + scope.key();
        drafts::setFolderListingRefusal(
            [folder](const QString &listed) { return listed == folder; });
        return std::shared_ptr<void>(nullptr, [](void *) { drafts::setFolderListingRefusal({}); });
    }
};

// A page whose drafts go to the journal, as a window of its own.
struct JournalPage : DraftPage
{
    explicit JournalPage(const Journal &journal)
        : DraftPage(PathPolicy::portable(), {}, [&journal] { return journal.window(); })
        , journal(journal)
    {
    }

    // A tab of the journal's local file, just opened.
    std::shared_ptr<PageTab> openFile()
    {
        const std::shared_ptr<PageTab> tab = addTab(false, false);
        tab->path = journal.file;
        auto opened = std::make_shared<ViewerProjectPackage>(*journal.package);
        opened->path = journal.file;
        tab->view.package = opened;
        return tab;
    }

    bool restoreFails(const std::shared_ptr<PageTab> &tab)
    {
        return draftRestoreFails(*drafts, tab);
    }

    // Adds the note "Zapis" to p1 and writes the draft; false when the write failed.
    bool editAndWrite(PageTab &tab)
    {
        if (!tab.view.editors.contains(u"p1"_s)) {
            const ViewerCapture &capture = tab.view.package->captures.first();
            tab.view.editors.insert(u"p1"_s,
                std::make_shared<ViewerEditController>(
                    capture.capture.document, capture.sha256, 640, 480));
        }
        edit(tab, u"p1"_s);
        return drafts->persistSessionDraft(tab);
    }

    const Journal &journal;
};

QStringList notesOf(const MeasurementDocument &document)
{
    QStringList texts;
    for (const SketchTextNote &note : document.textNotes) {
        texts.append(note.text);
    }
    return texts;
}

QStringList notesOf(const PageTab &tab)
{
    const auto editor = tab.view.editors.value(u"p1"_s);
    return editor ? notesOf(editor->document()) : QStringList();
}

QStringList notesOf(const std::optional<ViewerEditDraft> &draft)
{
    return draft ? notesOf(draft->captures.first().current.capture.document) : QStringList();
}

// The tab the resume opens in `page` for the cloud draft `left`, which a window that is gone
// left.
std::shared_ptr<PageTab> resumedTab(
    JournalPage &page, const Journal &journal, const ViewerEditDraft &left)
{
    const std::shared_ptr<PageTab> tab = page.addTab(true, false);
    tab->view.package = journal.package;
    tab->draftWriterId = left.scope.writerId;
    return tab;
}

// A window that is gone left a cloud draft, and the tab the resume opens for it meets the
// draft's folder while it cannot be listed: the tab says so, claims nothing, and restores the
// draft once the folder can be read.
TEST(TabDraftJournal, ARestoreThatCannotReadTheDraftTriesAgain)
{
    const Journal journal;
    const ViewerEditDraft left = journal.draft(u"cloud"_s, u"okno-staro"_s, { u"Omara"_s });
    journal.window()->save(left);
    JournalPage page(journal);
    const std::shared_ptr<PageTab> tab = resumedTab(page, journal, left);
    page.show(tab);
    {
        const std::shared_ptr<void> refused = journal.refuseListing(left.scope);
        for (int attempt = 0; attempt < 2; ++attempt) {
            ASSERT_FALSE(page.restoreFails(tab));
            EXPECT_FALSE(tab->draftClaimed);
            EXPECT_TRUE(tab->view.editors.isEmpty());
            EXPECT_EQ(tab->status, u"Lokalnega osnutka ni mogoče prebrati. Poskusim znova."_s);
            EXPECT_TRUE(tab->statusIsError);
        }
        page.timers->advance(TabDraftController::kUnreadRetryDelay);
        EXPECT_TRUE(tab->view.editors.isEmpty()) << "still refused";
    }
    page.timers->advance(TabDraftController::kUnreadRetryDelay);
    EXPECT_TRUE(tab->draftClaimed);
    EXPECT_EQ(notesOf(*tab), QStringList{ u"Omara"_s });
    EXPECT_EQ(tab->status, TabDraftController::restoredText());
}

// Edits made while the draft cannot be read never replace it: they are a draft of their own,
// and the draft left stays whole beside them.
TEST(TabDraftJournal, EditsBeforeTheDraftIsReadAreWrittenBesideIt)
{
    const Journal journal;
    const ViewerEditDraft left = journal.draft(u"cloud"_s, u"okno-staro"_s, { u"Omara"_s });
    journal.window()->save(left);
    JournalPage page(journal);
    const std::shared_ptr<PageTab> tab = resumedTab(page, journal, left);
    {
        const std::shared_ptr<void> refused = journal.refuseListing(left.scope);
        ASSERT_FALSE(page.restoreFails(tab));
        ASSERT_TRUE(tab->draftUnread);
        EXPECT_TRUE(page.editAndWrite(*tab));
    }
    EXPECT_EQ(tab->status, TabDraftController::anotherDraftWaitsText(*tab));
    EXPECT_TRUE(page.editAndWrite(*tab));
    EXPECT_FALSE(tab->draftSaveFailed);
    EXPECT_NE(tab->draftWriterId, left.scope.writerId);
    EXPECT_EQ(notesOf(journal.window()->load(left.scope)), QStringList{ u"Omara"_s });
    EXPECT_EQ(notesOf(journal.window()->load(*page.drafts->draftScope(*tab))),
        (QStringList{ u"Zapis"_s, u"Zapis"_s }));
    EXPECT_EQ(journal.window()->pendingForOwner(u"ana"_s).size(), 2);
}

// Window W closes a file's tab keeping its draft, window A opens the file and adopts that
// draft, and W opens the file again: W's tab writes a draft of its own, so every edit is
// saved, and A's draft stays as A wrote it.
TEST(TabDraftJournal, AFileWhoseDraftAnotherWindowAdoptedSavesItsEdits)
{
    for (const bool restored : { true, false }) {
        SCOPED_TRACE(restored ? "opened again" : "written without a restore");
        const Journal journal;
        JournalPage windowW(journal);
        const std::shared_ptr<PageTab> first = windowW.openFile();
        ASSERT_FALSE(windowW.restoreFails(first));
        ASSERT_TRUE(windowW.editAndWrite(*first));
        const ViewerDraftScope kept = *windowW.drafts->draftScope(*first);
        windowW.page->stores().draftStore()->release(kept);
        windowW.page->tabs().tabs().removeOne(first);

        JournalPage windowA(journal);
        const std::shared_ptr<PageTab> adopting = windowA.openFile();
        ASSERT_FALSE(windowA.restoreFails(adopting));
        ASSERT_EQ(adopting->draftWriterId, kept.writerId);

        const std::shared_ptr<PageTab> again = windowW.openFile();
        if (restored) {
            ASSERT_FALSE(windowW.restoreFails(again));
            EXPECT_TRUE(again->draftClaimed);
        }
        for (int change = 0; change < 2; ++change) {
            EXPECT_TRUE(windowW.editAndWrite(*again));
        }
        EXPECT_FALSE(again->draftSaveFailed);
        EXPECT_NE(again->status, TabDraftController::saveFailedText());
        EXPECT_NE(windowW.drafts->draftScope(*again), kept);
        EXPECT_EQ(notesOf(journal.window()->load(*windowW.drafts->draftScope(*again))),
            (QStringList{ u"Zapis"_s, u"Zapis"_s }));
        EXPECT_EQ(notesOf(journal.window()->load(kept)), QStringList{ u"Zapis"_s });
    }
}

// Two tabs of one file kept a draft each and the window was killed. The file opened again
// restores the draft written last and says that another waits; opened once more, the other.
// Both orders of the writers' names and of the folders' making, since systems list folders by
// either.
TEST(TabDraftJournal, AFileWithTwoDraftsRestoresTheLastWrittenFirst)
{
    struct Case
    {
        QString older;
        QString newer;
        bool olderFolderMadeFirst;
    };
    const QList<Case> cases = { { u"okno-staro"_s, u"okno-staro-tab-1"_s, true },
        { u"okno-staro-tab-1"_s, u"okno-staro"_s, false } };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.older.toStdString());
        const Journal journal;
        const QString origin = u"local:"_s + journal.file;
        const ViewerEditDraft older = journal.draft(origin, row.older, { u"Omara"_s });
        const ViewerEditDraft newer = journal.draft(origin, row.newer, { u"Omara"_s, u"Zapis"_s });
        if (!row.olderFolderMadeFirst) {
            journal.window()->save(journal.draft(origin, row.newer, { u"Prvi"_s }));
        }
        journal.window()->save(older);
        journal.window()->save(newer);

        JournalPage page(journal);
        const std::shared_ptr<PageTab> first = page.openFile();
        ASSERT_FALSE(page.restoreFails(first));
        EXPECT_EQ(notesOf(*first), (QStringList{ u"Omara"_s, u"Zapis"_s }));
        EXPECT_EQ(first->status,
            TabDraftController::restoredText() + u" Čaka še drug osnutek te datoteke."_s);
        const std::shared_ptr<PageTab> second = page.openFile();
        ASSERT_FALSE(page.restoreFails(second));
        EXPECT_EQ(notesOf(*second), QStringList{ u"Omara"_s });
        EXPECT_EQ(second->status, TabDraftController::restoredText());
    }
}

} // namespace
} // namespace korvane::tab_draft_journal_test
