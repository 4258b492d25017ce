// The tabs' drafts on the real journal when it cannot read a draft, when another window holds
// the draft of a file, and when a file left more than one draft.
#include "tab_draft_journal_fixtures.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace korvane::tab_draft_journal_test {
namespace {

using namespace korvane::testing;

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
            EXPECT_FALSE(tab->draftState.isRestored());
            EXPECT_TRUE(tab->view.editors.isEmpty());
            EXPECT_EQ(tab->status, u"Lokalnega osnutka ni mogoče prebrati. Poskusim znova."_s);
            EXPECT_TRUE(tab->statusIsError);
        }
        page.timers->advance(TabDraftController::kUnreadRetryDelay);
        EXPECT_TRUE(tab->view.editors.isEmpty()) << "still refused";
    }
    page.timers->advance(TabDraftController::kUnreadRetryDelay);
    EXPECT_TRUE(tab->draftState.isRestored());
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
        ASSERT_TRUE(tab->draftState.isUnread());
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
            EXPECT_TRUE(again->draftState.isRestored());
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
// restores both: the draft written last in place, the other as a recovered copy of the photo
// both changed; nothing waits, so the file's next tab restores nothing. Both orders of the
// writers' names and of the folders' making, since systems list folders by either.
TEST(TabDraftJournal, AFileWithTwoDraftsRestoresBothTheLastWrittenInPlace)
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
        EXPECT_EQ(copiedNotesOf(*first), QList<QStringList>{ { u"Omara"_s } });
        EXPECT_EQ(first->status, TabDraftController::restoredWithCopiesText());
        EXPECT_EQ(journal.window()->pendingForOwner(u"ana"_s).size(), 1)
            << "the older draft is the tab's own now";

        const std::shared_ptr<PageTab> second = page.openFile();
        ASSERT_FALSE(page.restoreFails(second));
        EXPECT_EQ(notesOf(*second), QStringList());
        EXPECT_EQ(second->status, QString());
    }
}

} // namespace
} // namespace korvane::tab_draft_journal_test
