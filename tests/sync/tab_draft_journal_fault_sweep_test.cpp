// The journal's fault paths as a class: each file operation it makes (list, create, open, read,
// write, rename, remove, lock) fails in turn, with each error the system gives (no permission, a
// file gone, a file another program holds, a full disk), while a window writes its draft, while
// a window restores or adopts the draft a gone window left, while a second window of the file
// writes beside a running one, and while a draft is removed. After each run the fault goes, the
// windows are killed and the next start opens the file: the newest edit whose write was reported
// done is what it shows in place, nothing written before is lost, and every step that failed said
// what failed. On the real journal under the real page's draft controller.
#include "tab_draft_journal_fixtures.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace korvane::tab_draft_journal_fault_sweep_test {
namespace {

using namespace korvane::testing;
using drafts::JournalOperation;

struct Operation
{
    const char *name;
    JournalOperation operation;
    bool reads; // reading what may wait fails: the tab may say it cannot read
};
const Operation kOperations[] = {
    { "list", JournalOperation::list, true },
    { "create", JournalOperation::create, false },
    { "open", JournalOperation::open, true },
    { "read", JournalOperation::read, true },
    { "write", JournalOperation::write, false },
    { "rename", JournalOperation::rename, false },
    { "remove", JournalOperation::remove, false },
    { "lock", JournalOperation::lock, true },
};

struct Error
{
    const char *name;
    std::errc error;
};
const Error kErrors[] = {
    { "no permission", std::errc::permission_denied },
    { "missing", std::errc::no_such_file_or_directory },
    { "busy", std::errc::device_or_resource_busy },
    { "disk full", std::errc::no_space_on_device },
};

// One run of the sweep: the journal of the journal, what the last write reported done left in
// place, and what every step that failed said.
struct FaultRun
{
    const Journal &journal;
    const Error &error;
    const Operation &operation;
    bool onlyTheNewestGeneration; // else on every path of the journal
    std::optional<ViewerDraftScope> firstScope; // the draft of A and B
    QStringList newest; // the notes of p1 the last write reported done wrote
    QStringList earlier; // notes written before that must not be lost

    // The write-failure texts the error may give.
    QStringList writeFailureTexts() const
    {
        switch (error.error) {
        case std::errc::permission_denied:
            return { TabDraftController::journalNotWritableText() };
        case std::errc::no_space_on_device:
            return { TabDraftController::saveFailedText() };
        default:
            return { TabDraftController::journalWriteFailedText() };
        }
    }

    // What a tab's status may say after a step the fault made fail: what failed, and never a
    // full disk for another error.
    void expectSaysWhatFailed(const PageTab &tab) const
    {
        QStringList allowed = writeFailureTexts();
        if (operation.reads) {
            allowed << TabDraftController::draftUnreadText()
                    << TabDraftController::journalUnreadText()
                    << TabDraftController::anotherDraftWaitsText(tab);
        }
        EXPECT_TRUE(allowed.contains(tab.status)) << tab.status.toStdString();
    }

    // Adds `note` to p1 under the fault and writes; records it when the write says it is done.
    void edit(JournalPage &page, PageTab &tab, const QString &note)
    {
        if (page.editAndWrite(tab, note)) {
            EXPECT_FALSE(tab.statusIsError) << tab.status.toStdString();
            newest = notesOf(tab);
        } else {
            EXPECT_TRUE(tab.draftSaveFailed);
            expectSaysWhatFailed(tab);
        }
    }

    // The next start, with the fault gone: the newest done write in place, and every note
    // written before it there or in a recovered copy.
    void expectNextStartShowsEveryEdit() const
    {
        JournalPage next(journal);
        const std::shared_ptr<PageTab> tab = next.openFile();
        ASSERT_FALSE(next.restoreFails(tab));
        EXPECT_EQ(notesOf(*tab), newest);
        QStringList shown = notesOf(*tab);
        for (const QStringList &copy : copiedNotesOf(*tab)) {
            shown << copy;
        }
        for (const QString &note : earlier) {
            EXPECT_TRUE(shown.contains(note)) << note.toStdString() << " is lost";
        }
    }

    std::shared_ptr<void> fail() const
    {
        if (!onlyTheNewestGeneration) {
            return journal.fail(operation.operation, error.error);
        }
        // A scanner or a backup holding the file that holds B, the older one still readable.
        const QString newest =
            drafts::generationsNewestFirst(journal.scopeFolder(*firstScope))->first();
        return journal.fail(operation.operation, error.error,
            [newest](const QString &path) { return path == newest; });
    }
};

// Opens a window whose tab holds the notes A and B of the journal's file.
void openWindowWithDraft(std::optional<JournalPage> &window, const Journal &journal, FaultRun &run)
{
    window.emplace(journal);
    const std::shared_ptr<PageTab> tab = window->openFile();
    EXPECT_FALSE(window->restoreFails(tab));
    EXPECT_TRUE(window->editAndWrite(*tab, u"A"_s));
    EXPECT_TRUE(window->editAndWrite(*tab, u"B"_s));
    run.newest = { u"A"_s, u"B"_s };
    run.earlier = run.newest;
    run.firstScope = window->drafts->draftScope(*tab);
}

// Ends the window as a kill does: nothing more is written, so what the journal holds is what
// the writes it reported done left.
void killWindow(std::optional<JournalPage> &window)
{
    window->page->tabs().tabs().clear();
    window->page->stores().draftStore()->close();
    window.reset();
}

// The window writes once more under the fault; its write prunes and reclaims too.
void writeOnce(const Journal &journal, FaultRun &run)
{
    std::optional<JournalPage> window;
    openWindowWithDraft(window, journal, run);
    const std::shared_ptr<PageTab> tab = window->page->tabs().tabs().first();
    {
        const std::shared_ptr<void> failing = run.fail();
        run.edit(*window, *tab, u"C"_s);
    }
    killWindow(window);
}

// The window is gone; the next window opens the file, restores or adopts its draft and edits
// under the fault.
void restoreAndEdit(const Journal &journal, FaultRun &run)
{
    std::optional<JournalPage> gone;
    openWindowWithDraft(gone, journal, run);
    killWindow(gone);
    JournalPage window(journal);
    const std::shared_ptr<void> failing = run.fail();
    const std::shared_ptr<PageTab> tab = window.openFile();
    if (window.restoreFails(tab)) {
        run.expectSaysWhatFailed(*tab);
    } else if (tab->statusIsError) {
        run.expectSaysWhatFailed(*tab);
    }
    run.edit(window, *tab, u"C"_s);
    window.page->tabs().tabs().clear();
    window.page->stores().draftStore()->close();
}

// A second window opens the file while the first runs and writes beside it under the fault.
void writeBesideARunningWindow(const Journal &journal, FaultRun &run)
{
    std::optional<JournalPage> running;
    openWindowWithDraft(running, journal, run);
    std::optional<JournalPage> second(std::in_place, journal);
    {
        const std::shared_ptr<void> failing = run.fail();
        const std::shared_ptr<PageTab> tab = second->openFile();
        if (second->restoreFails(tab) || tab->statusIsError) {
            run.expectSaysWhatFailed(*tab);
        }
        run.edit(*second, *tab, u"V"_s);
    }
    killWindow(running);
    killWindow(second);
}

// The tab's edits are no longer pending (saved into the file): its draft is removed under the
// fault.
void removeDraft(const Journal &journal, FaultRun &run)
{
    std::optional<JournalPage> window;
    openWindowWithDraft(window, journal, run);
    const std::shared_ptr<PageTab> tab = window->page->tabs().tabs().first();
    {
        const std::shared_ptr<void> failing = run.fail();
        tab->view.editors.clear();
        if (window->drafts->persistSessionDraft(*tab)) {
            run.newest.clear();
            run.earlier.clear(); // removed: nothing may come back
        } else {
            run.expectSaysWhatFailed(*tab);
        }
    }
    killWindow(window);
}

TEST(TabDraftJournalFaultSweep, NoFaultOfAnyOperationLosesReordersOrMisnamesAnEdit)
{
    struct Scenario
    {
        const char *name;
        void (*run)(const Journal &, FaultRun &);
    };
    const Scenario scenarios[] = {
        { "a write", writeOnce },
        { "a restore and adoption", restoreAndEdit },
        { "a second window", writeBesideARunningWindow },
        { "a removal", removeDraft },
    };
    for (const Scenario &scenario : scenarios) {
        for (const Operation &operation : kOperations) {
            for (const Error &error : kErrors) {
                for (const bool onlyTheNewest : { false, true }) {
                    SCOPED_TRACE(std::string(scenario.name) + ", " + operation.name + " fails ("
                        + error.name + ") on "
                        + (onlyTheNewest ? "the newest generation" : "every path"));
                    const Journal journal;
                    FaultRun run{ journal, error, operation, onlyTheNewest, {}, {}, {} };
                    scenario.run(journal, run);
                    run.expectNextStartShowsEveryEdit();
                }
            }
        }
    }
}

} // namespace
} // namespace korvane::tab_draft_journal_fault_sweep_test
