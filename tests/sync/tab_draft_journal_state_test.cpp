// What a tab may do with its draft's scope while it has not read the draft waiting there, on the
// real journal under the real page's draft controller: nothing writes, removes or drops that
// draft, the retry keeps its word while the user edits, a listing that could not read a folder
// is not taken for "no draft", and the draft written last comes first whatever the clock did.
#include "tab_draft_journal_fixtures.h"

#include "shell/page/page_status.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace korvane::tab_draft_journal_state_test {
namespace {

using namespace korvane::testing;

constexpr std::chrono::hours kClockStep{ 1 };

// A cloud tab opened for the draft "Omara" that a window which is gone left, whose restore met
// the draft's folder while it could not be listed.
struct UnreadDraft
{
    Journal journal;
    ViewerEditDraft left = journal.draft(u"cloud"_s, u"okno-staro"_s, { u"Omara"_s });
    std::optional<JournalPage> page;
    std::shared_ptr<PageTab> tab;
    std::shared_ptr<void> refused;

    UnreadDraft()
    {
        journal.window()->save(left);
        page.emplace(journal);
        tab = resumedTab(*page, journal, left);
        page->show(tab);
        refused = journal.refuseListing(left.scope);
        EXPECT_FALSE(page->restoreFails(tab));
        EXPECT_TRUE(tab->draftState.isUnread());
    }

    // The folder lists again.
    void listAgain() { refused.reset(); }

    QStringList leftNotes() const { return notesOf(journal.window()->load(left.scope)); }
};

// The tab writes its drafts (edit mode on or not: it has nothing to save), a newer revision
// replaces its package, and its drafts are written again, while the folder lists again or
// still cannot: the draft it never read stays whole, before and after the tab and the window
// close, and the tab attempts nothing that could fail on that folder.
TEST(TabDraftJournalState, NothingRemovesADraftTheTabCouldNotRead)
{
    for (const bool editMode : { true, false }) {
        for (const bool listsAgain : { true, false }) {
            SCOPED_TRACE(std::string(editMode ? "edit mode on" : "edit mode off")
                + (listsAgain ? ", the folder lists again" : ", still refused"));
            UnreadDraft unread;
            JournalPage &page = *unread.page;
            if (editMode) {
                page.setEditMode(unread.tab, true);
            } else {
                EXPECT_TRUE(page.drafts->persistSessionDraft(*unread.tab));
            }
            if (listsAgain) {
                unread.listAgain();
            }
            page.installNewerRevision(unread.tab);
            EXPECT_TRUE(page.drafts->persistSessionDraft(*unread.tab));
            EXPECT_FALSE(unread.tab->draftSaveFailed);
            EXPECT_NE(unread.tab->status, TabDraftController::saveFailedText());

            page.close(unread.tab);
            EXPECT_TRUE(page.page->tabs().tabs().isEmpty()) << "nothing to keep: it closes";
            page.page->stores().draftStore()->close();
            unread.listAgain();
            EXPECT_EQ(unread.leftNotes(), QStringList{ u"Omara"_s });
        }
    }
}

// A journal whose folder cannot be listed says so, not that the disk is full, when the edits
// it should keep cannot be written.
TEST(TabDraftJournalState, AJournalThatCannotBeReadIsNotCalledFull)
{
    const Journal journal;
    JournalPage page(journal);
    const std::shared_ptr<PageTab> tab = page.openFile();
    page.show(tab);
    ASSERT_FALSE(page.restoreFails(tab));
    ASSERT_TRUE(page.editAndWrite(*tab));
    const std::shared_ptr<void> refused = journal.refuseListing(*page.drafts->draftScope(*tab));
    EXPECT_FALSE(page.editAndWrite(*tab));
    EXPECT_TRUE(tab->draftSaveFailed);
    EXPECT_EQ(tab->status,
        u"Lokalnega osnutka ni bilo mogoče shraniti: mape osnutkov trenutno ni mogoče prebrati. "
        u"Ohrani Viewer odprt."_s);
    EXPECT_EQ(page.page->status().text(), tab->status);
}

// Edit mode turned on before the first retry: the retry keeps coming while the user edits
// nothing, and the draft is restored once edit mode ends.
TEST(TabDraftJournalState, TheRetryWaitsForEditModeToEnd)
{
    UnreadDraft unread;
    JournalPage &page = *unread.page;
    page.setEditMode(unread.tab, true);
    unread.listAgain();
    for (int wait = 0; wait < 30; ++wait) {
        page.timers->advance(TabDraftController::kUnreadRetryDelay);
    }
    EXPECT_TRUE(unread.tab->draftState.isUnread());
    EXPECT_EQ(notesOf(*unread.tab), QStringList()) << "not over edit mode";
    EXPECT_EQ(unread.tab->status, TabDraftController::draftUnreadText());

    page.setEditMode(unread.tab, false);
    page.timers->advance(TabDraftController::kUnreadRetryDelay);
    EXPECT_TRUE(unread.tab->draftState.isRestored());
    EXPECT_EQ(notesOf(*unread.tab), QStringList{ u"Omara"_s });
    EXPECT_EQ(unread.tab->status, TabDraftController::restoredText());
}

// After a crash the gone window's folder cannot be listed while a new window opens the file:
// the tab says it cannot read a draft, starts none of its own, and adopts the draft once the
// folder lists again.
TEST(TabDraftJournalState, AGoneWindowsDraftThatCannotBeReadIsNotTakenForNone)
{
    const Journal journal;
    const ViewerEditDraft left =
        journal.draft(u"local:"_s + journal.file, u"okno-staro"_s, { u"Omara"_s });
    journal.window()->save(left);
    JournalPage page(journal);
    const std::shared_ptr<PageTab> tab = page.openFile();
    page.show(tab);
    {
        const std::shared_ptr<void> refused = journal.refuseListing(left.scope);
        ASSERT_FALSE(page.restoreFails(tab));
        EXPECT_TRUE(tab->draftState.isUnread());
        EXPECT_EQ(tab->status, TabDraftController::draftUnreadText());
        EXPECT_TRUE(tab->statusIsError);
        page.timers->advance(TabDraftController::kUnreadRetryDelay);
        EXPECT_TRUE(tab->view.editors.isEmpty()) << "still refused";
    }
    page.timers->advance(TabDraftController::kUnreadRetryDelay);
    EXPECT_TRUE(tab->draftState.isRestored());
    EXPECT_EQ(tab->draftWriterId, left.scope.writerId);
    EXPECT_EQ(notesOf(*tab), QStringList{ u"Omara"_s });
    EXPECT_EQ(tab->status, TabDraftController::restoredText());
}

// Two windows wrote drafts of one file, the second with its clock an hour behind: the file
// opened again restores the second, the one written last, in place, and the first as a
// recovered copy.
TEST(TabDraftJournalState, TheDraftWrittenLastComesFirstWhateverTheClockDid)
{
    for (const bool laterWriterNamedFirst : { false, true }) {
        SCOPED_TRACE(laterWriterNamedFirst ? "okno-a wrote last" : "okno-b wrote last");
        const Journal journal;
        const QString origin = u"local:"_s + journal.file;
        const QString earlier = laterWriterNamedFirst ? u"okno-b"_s : u"okno-a"_s;
        const QString later = laterWriterNamedFirst ? u"okno-a"_s : u"okno-b"_s;
        journal.window()->save(journal.draft(origin, earlier, { u"Star"_s }));
        const ViewerEditDraft last = journal.draft(origin, later, { u"Nov"_s });
        journal.window()->save(last);
        journal.setClockBack(last.scope, kClockStep);

        JournalPage page(journal);
        const std::shared_ptr<PageTab> first = page.openFile();
        ASSERT_FALSE(page.restoreFails(first));
        EXPECT_EQ(notesOf(*first), QStringList{ u"Nov"_s });
        EXPECT_EQ(copiedNotesOf(*first), QList<QStringList>{ { u"Star"_s } });
        EXPECT_EQ(first->status, TabDraftController::restoredWithCopiesText());
    }
}

} // namespace
} // namespace korvane::tab_draft_journal_state_test
