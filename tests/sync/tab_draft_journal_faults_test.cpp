// What a file's drafts come back as when two windows edited it and ended in any order, when a
// draft's newest generation cannot be opened, whatever numbers earlier forms of the journal
// left, and what a tab says when the journal fails: on the real journal under the real page's
// draft controller.
#include "tab_draft_journal_fixtures.h"

#include "editing/drafts/draft_sequence_p.h"
#include "platform/file_lock.h"

#include <QDir>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace korvane::tab_draft_journal_faults_test {
namespace {

using namespace korvane::testing;
using drafts::JournalOperation;

// Opens the journal's file in a background tab of `page` and restores what waits for it.
std::shared_ptr<PageTab> openAndRestore(JournalPage &page)
{
    const std::shared_ptr<PageTab> tab = page.openFile();
    EXPECT_FALSE(page.restoreFails(tab));
    return tab;
}

// Ends the window: closed, it gives its leases back; killed, the system drops them.
void end(std::optional<JournalPage> &window, bool killed)
{
    if (!killed) {
        window->page->stores().draftStore()->close();
    }
    window.reset();
}

// Rewrites the sequence of every generation of `folder` to `number`, as earlier forms of the
// journal numbered them.
void setSequence(const QString &folder, const Json &number)
{
    for (const QString &generation :
        drafts::generationsNewestFirst(folder).value_or(QStringList())) {
        std::optional<Json> payload = drafts::readVerifiedPayload(generation);
        ASSERT_TRUE(payload.has_value());
        (*payload)["sequence"] = number;
        const std::string text = writeJson(*payload);
        Json file = Json::object();
        file["payload"] = text;
        file["sha256"] = jsonString(sha256Hex(QByteArray::fromStdString(text)));
        writeFileAtomically(generation, writeJsonBytes(file));
    }
}

// Two windows signed in to one account edit one file, either the same photo or another, and
// end, closed or killed, in either order: the next start restores both windows' edits, the
// last written in place and the other's version of a photo both changed as a recovered copy.
// Nothing is left waiting: the file's next tab restores nothing.
TEST(TabDraftJournalFaults, EveryWindowsDraftOfAFileComesBackWhicheverEndedLast)
{
    for (const bool samePhoto : { true, false }) {
        for (const bool lastWriterEndsFirst : { true, false }) {
            for (const bool killed : { false, true }) {
                SCOPED_TRACE(std::string(samePhoto ? "the same photo" : "different photos")
                    + (lastWriterEndsFirst ? ", the last writer ends first" : ", it ends last")
                    + (killed ? ", killed" : ", closed"));
                const Journal journal;
                std::optional<JournalPage> first(std::in_place, journal);
                std::optional<JournalPage> second(std::in_place, journal);
                const std::shared_ptr<PageTab> firstTab = openAndRestore(*first);
                const std::shared_ptr<PageTab> secondTab = openAndRestore(*second);
                const QString secondPhoto = samePhoto ? u"p1"_s : u"p2"_s;
                ASSERT_TRUE(first->editAndWrite(*firstTab, u"2111 mm"_s));
                ASSERT_TRUE(second->editAndWrite(*secondTab, u"2222 mm"_s, secondPhoto));
                if (lastWriterEndsFirst) {
                    end(second, killed);
                    end(first, killed);
                } else {
                    end(first, killed);
                    end(second, killed);
                }

                JournalPage next(journal);
                const std::shared_ptr<PageTab> tab = openAndRestore(next);
                if (samePhoto) {
                    EXPECT_EQ(notesOf(*tab), QStringList{ u"2222 mm"_s });
                    EXPECT_EQ(copiedNotesOf(*tab), QList<QStringList>{ { u"2111 mm"_s } });
                    EXPECT_EQ(tab->status, TabDraftController::restoredWithCopiesText());
                } else {
                    EXPECT_EQ(notesOf(*tab), QStringList{ u"2111 mm"_s });
                    EXPECT_EQ(notesOf(*tab, u"p2"_s), QStringList{ u"2222 mm"_s });
                    EXPECT_TRUE(copiedNotesOf(*tab).isEmpty());
                    EXPECT_EQ(tab->status, TabDraftController::restoredText());
                }
                EXPECT_EQ(journal.window()->pendingForOwner(u"ana"_s).size(), 1)
                    << "the drafts it took are the tab's own";
                const std::shared_ptr<PageTab> again = openAndRestore(next);
                EXPECT_TRUE(again->view.editors.isEmpty());
                EXPECT_EQ(again->status, QString());
            }
        }
    }
}

// A window left the notes [A, B]; the generation that holds B is listed but cannot be opened (a
// scanner or a backup holds it). The next window does not restore the older [A] in its place:
// it says it cannot read the draft and writes its own edits beside it, so nothing prunes the
// generation, and once it opens again the next start restores every edit.
TEST(TabDraftJournalFaults, ADraftWhoseNewestGenerationCannotBeOpenedIsNotTakenForTheOlder)
{
    const Journal journal;
    const QString origin = u"local:"_s + journal.file;
    const ViewerEditDraft left = journal.draft(origin, u"okno-w"_s, { u"A"_s, u"B"_s });
    {
        const auto window = journal.window();
        window->save(journal.draft(origin, u"okno-w"_s, { u"A"_s }));
        window->save(left);
    }
    const QString newest = drafts::generationsNewestFirst(journal.scopeFolder(left.scope))->first();
    std::optional<JournalPage> page(std::in_place, journal);
    {
        const std::shared_ptr<void> held = journal.fail(JournalOperation::open,
            std::errc::permission_denied, [newest](const QString &path) { return path == newest; });
        const std::shared_ptr<PageTab> tab = openAndRestore(*page);
        EXPECT_TRUE(tab->view.editors.isEmpty()) << "not the older generation's [A]";
        EXPECT_EQ(tab->status, TabDraftController::draftUnreadText());
        EXPECT_TRUE(page->editAndWrite(*tab, u"C"_s));
        EXPECT_TRUE(page->editAndWrite(*tab, u"D"_s));
        EXPECT_EQ(tab->status, TabDraftController::anotherDraftWaitsText(*tab));
        EXPECT_THROW(journal.window()->load(left.scope), FileException);
    }
    EXPECT_EQ(notesOf(journal.window()->load(left.scope)), (QStringList{ u"A"_s, u"B"_s }));
    end(page, false);

    JournalPage next(journal);
    const std::shared_ptr<PageTab> tab = openAndRestore(next);
    EXPECT_EQ(notesOf(*tab), (QStringList{ u"C"_s, u"D"_s }));
    EXPECT_EQ(copiedNotesOf(*tab), QList<QStringList>{ (QStringList{ u"A"_s, u"B"_s }) });
}

// Two windows edit one file, "Alt" and then "Neu", and quit; whatever the journal's earlier
// form left behind (its counter's lock held by a process of that form, a folder where its
// counter went, numbers at or past the end of its range, or one number for both drafts), the
// next start puts "Neu" in place and "Alt" beside it as a recovered copy.
TEST(TabDraftJournalFaults, TheLaterEditComesFirstWhateverEarlierJournalsLeft)
{
    struct Case
    {
        const char *what;
        // Runs after "Alt" is written and before "Neu" is; what it returns lasts until "Neu"
        // is written.
        std::function<std::shared_ptr<void>(const Journal &, const QString &altFolder)> before;
        // Runs once both are written.
        std::function<void(const QString &altFolder, const QString &neuFolder)> after;
    };
    const auto nothing = [](const QString &, const QString &) {};
    const auto root = [](const Journal &journal) { return journal.window()->rootFolder(); };
    const QList<Case> cases = {
        { "the lock of the earlier counter held by another process",
            [&](const Journal &journal, const QString &) -> std::shared_ptr<void> {
                auto lock = std::make_shared<FileLock>();
                EXPECT_EQ(lock->tryLock(
                              drafts::filesystemPath(root(journal) + u"/write-sequence.lock"_s)),
                    FileLock::Outcome::locked);
                return lock;
            },
            nothing },
        { "a folder where the earlier counter went",
            [&](const Journal &journal, const QString &) -> std::shared_ptr<void> {
                EXPECT_TRUE(QDir().mkpath(root(journal) + u"/write-sequence"_s));
                return nullptr;
            },
            nothing },
        { "Alt numbered at the end of the earlier counter",
            [](const Journal &, const QString &alt) -> std::shared_ptr<void> {
                setSequence(alt, std::numeric_limits<qint64>::max() - 1);
                return nullptr;
            },
            nothing },
        { "Alt numbered past the end, as an overflow left it",
            [](const Journal &, const QString &alt) -> std::shared_ptr<void> {
                setSequence(alt, std::numeric_limits<qint64>::min());
                return nullptr;
            },
            nothing },
        { "Alt at the highest number the journal keeps",
            [](const Journal &, const QString &alt) -> std::shared_ptr<void> {
                setSequence(alt, drafts::kMaxSequence);
                return nullptr;
            },
            nothing },
        { "both numbered alike by a counter set back",
            [](const Journal &, const QString &) -> std::shared_ptr<void> { return nullptr; },
            [](const QString &alt, const QString &neu) {
                setSequence(alt, 5);
                setSequence(neu, 5);
            } },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        const Journal journal;
        std::optional<JournalPage> first(std::in_place, journal);
        std::optional<JournalPage> second(std::in_place, journal);
        const std::shared_ptr<PageTab> altTab = openAndRestore(*first);
        const std::shared_ptr<PageTab> neuTab = openAndRestore(*second);
        ASSERT_TRUE(first->editAndWrite(*altTab, u"Alt"_s));
        const QString altFolder = journal.scopeFolder(*first->drafts->draftScope(*altTab));
        const QString neuFolder = journal.scopeFolder(*second->drafts->draftScope(*neuTab));
        {
            const std::shared_ptr<void> meanwhile = row.before(journal, altFolder);
            ASSERT_TRUE(second->editAndWrite(*neuTab, u"Neu"_s));
        }
        row.after(altFolder, neuFolder);
        end(first, false);
        end(second, false);

        JournalPage next(journal);
        const std::shared_ptr<PageTab> tab = openAndRestore(next);
        EXPECT_EQ(notesOf(*tab), QStringList{ u"Neu"_s });
        EXPECT_EQ(copiedNotesOf(*tab), QList<QStringList>{ { u"Alt"_s } });
    }
}

// A folder the journal cannot read makes a tab wait only when it may hold a draft of the tab's
// file: one named for another account or another file does not, so the tab neither says it
// cannot read nor, after its first edit, that another draft waits. A folder named before names
// told anything may hold any draft.
TEST(TabDraftJournalFaults, AFolderThatCannotBeReadMakesOnlyTheTabsOfItsFileWait)
{
    struct Case
    {
        const char *what;
        QString owner;
        QString origin;
        bool namedByAnEarlierJournal;
        bool tabWaits;
    };
    const Journal journal0;
    const QString file = u"local:"_s + journal0.file;
    const QList<Case> cases = {
        { "another account's draft of the file", u"bojan"_s, u""_s, false, false },
        { "a draft of another file", u"ana"_s, u"local:/drugje/Vila.korvane"_s, false, false },
        { "a folder named by an earlier journal", u"bojan"_s, u""_s, true, true },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        const Journal journal;
        const QString origin = row.origin.isEmpty() ? u"local:"_s + journal.file : row.origin;
        ViewerEditDraft other = journal.draft(origin, u"okno-drugo"_s, { u"Tuje"_s });
        other.scope.ownerId = row.owner;
        journal.window()->save(other);
        QString folder = journal.scopeFolder(other.scope);
        if (row.namedByAnEarlierJournal) {
            const QString untagged = journal.window()->rootFolder() + u'/' + other.scope.key();
            ASSERT_TRUE(QDir().rename(folder, untagged));
            folder = untagged;
        }
        const std::shared_ptr<void> refused = journal.fail(JournalOperation::list,
            std::errc::permission_denied, [folder](const QString &path) { return path == folder; });

        JournalPage page(journal);
        const std::shared_ptr<PageTab> tab = openAndRestore(page);
        EXPECT_EQ(tab->draftState.isUnread(), row.tabWaits);
        EXPECT_EQ(journal.window()->pendingDraftsOf(u"ana"_s, std::nullopt).someUnread,
            row.tabWaits || row.owner == u"ana"_s)
            << "the account's resume waits for each of its own folders";
        EXPECT_TRUE(page.editAndWrite(*tab, u"Moje"_s));
        if (row.tabWaits) {
            EXPECT_EQ(tab->status, TabDraftController::anotherDraftWaitsText(*tab));
        } else {
            EXPECT_EQ(tab->status, QString());
            EXPECT_TRUE(tab->draftState.isRestored());
        }
        EXPECT_EQ(notesOf(journal.window()->load(*page.drafts->draftScope(*tab))),
            QStringList{ u"Moje"_s });
    }
}

// A write the system fails says what failed: a full disk asks for space, a refusal (a
// read-only journal, no permission) says the system does not allow it, and anything else says
// only that the draft was not saved. The edits are written once the fault is gone.
TEST(TabDraftJournalFaults, AFailedWriteSaysWhatFailed)
{
    struct Case
    {
        const char *what;
        JournalOperation operation;
        std::errc error;
        QString said;
    };
    const QList<Case> cases = {
        { "a read-only journal", JournalOperation::create, std::errc::read_only_file_system,
            TabDraftController::journalNotWritableText() },
        { "no permission", JournalOperation::write, std::errc::permission_denied,
            TabDraftController::journalNotWritableText() },
        { "a full disk", JournalOperation::write, std::errc::no_space_on_device,
            TabDraftController::saveFailedText() },
        { "a file another program holds", JournalOperation::rename,
            std::errc::device_or_resource_busy, TabDraftController::journalWriteFailedText() },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        const Journal journal;
        JournalPage page(journal);
        std::shared_ptr<PageTab> tab;
        {
            const std::shared_ptr<void> failing = journal.fail(row.operation, row.error);
            tab = openAndRestore(page);
            EXPECT_EQ(tab->status, QString()) << "no draft of the file, and none unread";
            EXPECT_FALSE(page.editAndWrite(*tab, u"Zapis"_s));
            EXPECT_TRUE(tab->draftSaveFailed);
            EXPECT_EQ(tab->status, row.said);
        }
        EXPECT_TRUE(page.editAndWrite(*tab, u"Še en"_s));
        EXPECT_EQ(notesOf(journal.window()->load(*page.drafts->draftScope(*tab))),
            (QStringList{ u"Zapis"_s, u"Še en"_s }));
    }
}

} // namespace
} // namespace korvane::tab_draft_journal_faults_test
