// The tabs' drafts on the real page: which draft a tab writes, what it holds, when it is
// written and removed, and a write that fails.
#include "tab_sync_fixtures.h"

#include "base/files.h"
#include "base/sha256.h"
#include "editing/drafts/file_viewer_draft_store.h"
#include "editing/edit_controller.h"
#include "model/measurement_document.h"
#include "platform/app_paths.h"
#include "shell/page/page_status.h"
#include "shell/page/page_tabs.h"
#include "shell/tabs/page_open_tabs.h"
#include "shell/tabs/page_sessions.h"
#include "sync/page/tab_draft_controller.h"
#include "sync/page/tab_publish_controller.h"
#include "teams/viewer_team_opened_project.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace korvane::tab_draft_controller_test {
namespace {

using namespace korvane::testing;

// A draft of the owner's cloud project Hisa by `writerId`, with a text note on p1.
ViewerEditDraft draftOf(const QString &writerId)
{
    // The editor starts from an empty p1, so the one note added below is the whole difference
    // between the draft's base and its current capture.
    ViewerEditController editor(
        MeasurementDocument::createEmpty(u"p1"_s, Instant{}), QString(64, u'a'), 640, 480);
    editor.setTool(ViewerEditorTool::text);
    editor.addText({ 0.25, 0.25 }, u"Omara"_s);
    ViewerDraftCapture capture;
    capture.base = captureOf(u"p1"_s);
    // The current capture is the base with only the editor's document put in its place; the photo
    // and the rest of the capture stay those of the base.
    capture.current = TabDraftController::captureWithDocument(capture.base, editor.document());
    // Taking the base document here makes the note an edit that has been saved neither into the
    // local file nor to the cloud.
    capture.locallySavedDocument = capture.base.capture.document;
    return { .scope = { u"ana"_s, u"hisa"_s, u"cloud"_s, writerId },
        .baseRevisionSha256 = QString(64, u'b'),
        .captures = { capture } };
}

bool restoreFails(DraftPage &draftPage, const std::shared_ptr<PageTab> &tab)
{
    return draftRestoreFails(*draftPage.drafts, tab);
}

// What a killed window's journal kept: the writes it tried and, for each that landed, the
// record as the next start reads it.
struct JournalOutcome
{
    // Counts the refused writes too, so after a kill it is higher than the number of records in
    // `landed`.
    int attempts = 0;
    // An entry is empty when the scope held nothing after the write, as after a removal.
    QList<std::optional<ViewerEditDraft>> landed;
};

// The file journal of a window killed right after its `writesBeforeKill`-th write: no later
// write reaches the disk.
class KilledJournal : public ViewerDraftStore
{
public:
    // The outcome is shared with the test because the page owns the journal and destroys it before
    // the test looks at what was written.
    KilledJournal(
        const AppPaths &paths, int writesBeforeKill, std::shared_ptr<JournalOutcome> outcome)
        : m_journal(FileViewerDraftStore::forCurrentChannel(paths))
        , m_paths(paths)
        , m_writesBeforeKill(writesBeforeKill)
        , m_outcome(std::move(outcome))
    {
    }

    QString writerId() const override { return m_journal->writerId(); }
    // Reads and claims go on after the kill. Only what would change the journal is stopped: saves
    // and removals throw, release and close do nothing.
    std::optional<ViewerEditDraft> load(const ViewerDraftScope &scope) override
    {
        return m_journal->load(scope);
    }
    void save(const ViewerEditDraft &draft) override
    {
        write(draft.scope, [&] { m_journal->save(draft); });
    }
    void remove(const ViewerDraftScope &scope) override
    {
        // A removal counts as a write like a save does. When it lands, it leaves an empty entry in
        // `landed`, which the sweep over the kills below rejects.
        write(scope, [&] { m_journal->remove(scope); });
    }
    QList<ViewerEditDraft> pendingForOwner(const QString &ownerId) override
    {
        return m_journal->pendingForOwner(ownerId);
    }
    bool claim(const ViewerDraftScope &scope) override { return m_journal->claim(scope); }
    void release(const ViewerDraftScope &scope) override
    {
        // A killed process cannot give its scope back. Without this check, taking the page down in
        // the test would tidy up a journal that the kill should leave as it was.
        if (!m_killed) {
            m_journal->release(scope);
        }
    }
    void close() override
    {
        if (!m_killed) {
            m_journal->close();
        }
    }
    void setFilesInUse(FilesInUse filesInUse) override
    {
        m_journal->setFilesInUse(std::move(filesInUse));
    }

    // Killed now: nothing the window does from here on reaches the disk.
    void kill()
    {
        // Lowers the limit to what was already tried: after 3 attempts the limit is 3, so the next
        // write is attempt 4 and is refused.
        m_writesBeforeKill = m_outcome->attempts;
        // Set here and not left to the next refused write, because release and close look at this
        // flag and may come before any further write.
        m_killed = true;
    }

private:
    void write(const ViewerDraftScope &scope, const std::function<void()> &writing)
    {
        // The attempt is counted before it is compared. With a limit of 0 the first write is
        // refused; with a limit of 2, attempts 1 and 2 land and attempt 3 throws.
        if (++m_outcome->attempts > m_writesBeforeKill) {
            m_killed = true;
            // The window's code keeps running after its kill, so the refusal reaches it as a
            // failed write; what it does in answer must not change the disk either.
            throw FileException(FileFailure::writeFailed, u"killed"_s);
        }
        writing();
        // Read back through a new store on the same paths, so the record comes from the disk and
        // not from anything `m_journal` holds in memory. If the write itself throws, nothing is
        // appended.
        m_outcome->landed.append(FileViewerDraftStore::forCurrentChannel(m_paths)->load(scope));
    }

    std::unique_ptr<FileViewerDraftStore> m_journal;
    // Kept beside the journal because each landed write opens another store on the same paths.
    AppPaths m_paths;
    int m_writesBeforeKill = 0;
    bool m_killed = false;
    std::shared_ptr<JournalOutcome> m_outcome;
};

// The draft a window that is gone left for `package`: a note on p1, and the revision it built
// of it, which the cloud has not acknowledged.
ViewerEditDraft draftWithUpload(const PagePackage &package, const QString &folder)
{
    // The base is the package's own capture, so a tab that opens this package finds p1 unchanged
    // since the draft and the note applies to it directly.
    const ViewerCapture &base = package->captures.first();
    ViewerEditController editor(base.capture.document, base.sha256, 640, 480);
    editor.setTool(ViewerEditorTool::text);
    editor.addText({ 0.25, 0.25 }, u"Omara"_s);
    ViewerDraftCapture capture;
    capture.base = base;
    capture.current = TabDraftController::captureWithDocument(base, editor.document());
    capture.locallySavedDocument = base.capture.document;
    // The content is arbitrary. What matters is that the hash and the length in the upload below
    // are computed from the same bytes that are written to the file.
    const QByteArray revision = "revizija z omaro";
    const QString file = folder + u"/objava.korvane"_s;
    writeFileAtomically(file, revision);
    // The same capture stands in the draft and in its upload: the note was built into the revision
    // and nothing was edited after that. Both name the package as their base revision.
    return { .scope = { u"ana"_s, u"hisa"_s, u"cloud"_s, u"okno-staro"_s },
        .baseRevisionSha256 = package->sha256,
        .captures = { capture },
        .upload = ViewerDraftUpload{
            file, sha256Hex(revision), revision.size(), Instant{}, package->sha256, { capture } } };
}

// Each row starts from a cloud tab of ana's project hisa and changes just what its case needs. An
// empty optional means that the tab must get no scope, and so no draft.
TEST(TabDraftController, EachTabWritesTheScopeOfItsOwnerProjectAndOrigin)
{
    struct Case
    {
        const char *what;
        PathPolicy paths;
        std::function<void(PageTab &)> change;
        std::optional<ViewerDraftScope> scope; // writer "" stands for the store's
    };
    const QList<Case> cases = {
        { "a cloud tab", PathPolicy::portable(),
            [](PageTab &tab) { tab.view.draftOwnerId.reset(); },
            ViewerDraftScope{ u"ana"_s, u"hisa"_s, u"cloud"_s, {} } },
        { "the edit owner before the cloud owner", PathPolicy::portable(),
            [](PageTab &tab) { tab.view.draftOwnerId = u"bojan"_s; },
            ViewerDraftScope{ u"bojan"_s, u"hisa"_s, u"cloud"_s, {} } },
        { "a local file, its path kept under the portable policy", PathPolicy::portable(),
            [](PageTab &tab) {
                tab.view.cloudProjectId.reset();
                tab.view.cloudOwnerId.reset();
                // With the cloud owner cleared, the edit owner is the one left to name the scope;
                // without this line the row would be the "no owner" case.
                tab.view.draftOwnerId = u"ana"_s;
            },
            ViewerDraftScope{ u"ana"_s, u"hisa"_s, u"local:/Projekti/Hisa.korvane"_s, {} } },
        { "a local file, lower-cased under the Windows policy", PathPolicy::windows(),
            [](PageTab &tab) {
                tab.view.cloudProjectId.reset();
                tab.view.cloudOwnerId.reset();
                tab.view.draftOwnerId = u"ana"_s;
                // The Windows policy changes the separators as well as the case:
                // C:/Projekti/Hisa.korvane becomes c:\projekti\hisa.korvane, so two spellings of
                // one path share a draft.
                tab.path = u"C:/Projekti/Hisa.korvane"_s;
            },
            ViewerDraftScope{ u"ana"_s, u"hisa"_s, u"local:c:\\projekti\\hisa.korvane"_s, {} } },
        { "a tab opened for another writer's draft", PathPolicy::portable(),
            [](PageTab &tab) { tab.draftWriterId = u"okno-2"_s; },
            ViewerDraftScope{ u"ana"_s, u"hisa"_s, u"cloud"_s, u"okno-2"_s } },
        { "no owner", PathPolicy::portable(),
            [](PageTab &tab) {
                // Both owners have to go, since the first and third rows show that either of them
                // alone is enough for a scope.
                tab.view.draftOwnerId.reset();
                tab.view.cloudOwnerId.reset();
            },
            std::nullopt },
        { "no package", PathPolicy::portable(), [](PageTab &tab) { tab.view.package.reset(); },
            std::nullopt },
        { "a team-shared tab", PathPolicy::portable(),
            [](PageTab &tab) {
                // The tab still has its owner and its package, so the shared project alone is what
                // takes the scope away.
                tab.view.sharedProject = std::make_shared<ViewerTeamOpenedProject>(
                    ViewerTeamSharedProject{}, u"/tmp/skupni.korvane"_s, u"/tmp/skupni"_s,
                    [] { return QtFuture::makeReadyFuture(); });
            },
            std::nullopt },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        // The path policy is fixed when the page is made, so every row needs a page of its own.
        DraftPage draftPage(row.paths);
        const std::shared_ptr<PageTab> tab = draftPage.addTab(true);
        row.change(*tab);
        std::optional<ViewerDraftScope> expected = row.scope;
        if (expected && expected->writerId.isEmpty()) {
            // The store's writer id is known only once the page exists, so the table leaves it
            // empty and it is filled in here.
            expected->writerId = draftPage.page->stores().draftStore()->writerId();
        }
        EXPECT_EQ(draftPage.drafts->draftScope(*tab), expected);
        // The page must give the same answer as the controller, or code that asks the one would
        // look for a draft the other never wrote.
        EXPECT_EQ(draftPage.page->draftScope(*tab), expected);
    }
}

TEST(TabDraftController, ADraftHoldsTheChangedCapturesAndIsWrittenOncePerChange)
{
    DraftPage draftPage;
    const std::shared_ptr<PageTab> tab = draftPage.addTab(false);

    // True means that no write failed, not that something was written: an unchanged tab succeeds
    // with no save and no removal.
    EXPECT_TRUE(draftPage.drafts->persistSessionDraft(*tab));
    EXPECT_EQ(draftPage.counts->saves, 0) << "nothing changed";
    EXPECT_EQ(draftPage.counts->removals, 0) << "nothing was written to remove";

    edit(*tab, u"p2"_s);
    EXPECT_TRUE(draftPage.drafts->persistSessionDraft(*tab));
    // The second call finds the same content as the last write and skips it, which is why the
    // count below stays at 1.
    EXPECT_TRUE(draftPage.drafts->persistSessionDraft(*tab));
    EXPECT_EQ(draftPage.counts->saves, 1);
    const std::optional<ViewerEditDraft> draft = draftPage.stored(*tab);
    ASSERT_TRUE(draft.has_value());
    EXPECT_EQ(draft->baseRevisionSha256, QString(64, u'b'));
    // p1 was not touched, so it is not in the draft; a draft carries the changed captures and not
    // the whole project.
    ASSERT_EQ(draft->captures.size(), 1);
    const ViewerDraftCapture &capture = draft->captures.first();
    const ViewerEditController &editor = *tab->view.editors.value(u"p2"_s);
    EXPECT_EQ(capture.current.capture.document, editor.document());
    EXPECT_EQ(capture.base.capture.document, editor.cloudDocument());
    EXPECT_EQ(capture.current.sourcePath, u"/tmp/p2.jpg"_s) << "the photo stays";
    EXPECT_EQ(capture.locallySavedDocument, editor.savedDocument());
    EXPECT_FALSE(capture.isNewCapture);

    // The undo brings p2 back to the cloud's document. The draft would now be empty, so it is
    // removed and not saved without captures.
    tab->view.editors.value(u"p2"_s)->undo();
    EXPECT_TRUE(draftPage.drafts->persistSessionDraft(*tab));
    EXPECT_EQ(draftPage.counts->removals, 1) << "nothing left: the written draft goes";
    EXPECT_FALSE(draftPage.stored(*tab).has_value());
}

TEST(TabDraftController, ACloudTabKeepsWhatTheCloudHasNotAcknowledged)
{
    DraftPage draftPage;
    const std::shared_ptr<PageTab> tab = draftPage.addTab(true);
    edit(*tab, u"p1"_s);
    ViewerEditController &editor = *tab->view.editors.value(u"p1"_s);
    // Saves the edit locally only. The editor is no longer dirty, yet its document still differs
    // from the cloud's, and for a cloud tab that difference decides.
    editor.markSnapshotSaved(editor.document());
    ASSERT_FALSE(editor.isDirty());

    EXPECT_TRUE(draftPage.drafts->persistSessionDraft(*tab));
    ASSERT_TRUE(draftPage.stored(*tab).has_value());
    EXPECT_EQ(draftPage.stored(*tab)->captures.size(), 1) << "saved here, not in the cloud";

    // A pending upload alone is kept too.
    editor.markCloudSnapshotSaved(editor.document(), std::nullopt, QString(64, u'a'));
    // Set after the cloud has acknowledged the edit, so no changed capture is left and the upload
    // is the one reason to keep a draft.
    tab->pendingUpload = ViewerDraftUpload{ .file = u"/tmp/objava.korvane"_s,
        .sha256 = QString(64, u'c'),
        .byteLength = 10,
        .baseRevisionSha256 = QString(64, u'b') };
    EXPECT_TRUE(draftPage.drafts->persistSessionDraft(*tab));
    ASSERT_TRUE(draftPage.stored(*tab).has_value());
    EXPECT_TRUE(draftPage.stored(*tab)->captures.isEmpty());
    EXPECT_EQ(draftPage.stored(*tab)->upload, tab->pendingUpload);
}

TEST(TabDraftController, AFailedWriteIsReportedOnTheTabAndOnTheLineThatShowsIt)
{
    DraftPage draftPage;
    const std::shared_ptr<PageTab> shown = draftPage.addTab(false);
    const std::shared_ptr<PageTab> behind = draftPage.addTab(true);
    draftPage.show(shown);
    draftPage.page->status().setStatus(u"Pripravljeno"_s, false);
    edit(*shown, u"p1"_s);
    edit(*behind, u"p1"_s);
    draftPage.counts->failing = true;

    // The hidden tab goes first: if the shown tab had already failed, the page's line would hold
    // the same text and the check below could not tell whose failure it shows.
    EXPECT_FALSE(draftPage.drafts->persistSessionDraft(*behind));
    EXPECT_TRUE(behind->draftSaveFailed);
    EXPECT_EQ(behind->status, TabDraftController::saveFailedText());
    EXPECT_TRUE(behind->statusIsError);
    EXPECT_EQ(draftPage.page->status().text(), u"Pripravljeno"_s) << "not the tab shown";

    EXPECT_FALSE(draftPage.drafts->persistSessionDraft(*shown));
    EXPECT_EQ(draftPage.page->status().text(),
        u"Lokalnega osnutka ni bilo mogoče shraniti. Ohrani Viewer odprt in sprosti prostor na "
        u"disku."_s);
    EXPECT_TRUE(draftPage.page->status().isError());

    draftPage.counts->failing = false;
    // Nothing was edited since the failure. A failed write must not be remembered as written, or
    // this call would skip the same content as unchanged and the edit would stay off the disk.
    EXPECT_TRUE(draftPage.drafts->persistSessionDraft(*shown)) << "the next change tries again";
    EXPECT_FALSE(shown->draftSaveFailed);
    EXPECT_TRUE(draftPage.stored(*shown).has_value());
}

TEST(TabDraftController, ATabBeingChangedIsNotWritten)
{
    DraftPage draftPage;
    const std::shared_ptr<PageTab> tab = draftPage.addTab(false);
    edit(*tab, u"p1"_s);
    // While the tab is in this set, persisting it does nothing and still returns true, so the
    // caller sees no failure. The edit stays pending and is written by the first call after the
    // tab is taken out.
    draftPage.drafts->tabsBeingWritten().insert(tab.get());
    EXPECT_TRUE(draftPage.drafts->persistSessionDraft(*tab));
    EXPECT_EQ(draftPage.counts->saves, 0);
    draftPage.drafts->tabsBeingWritten().remove(tab.get());
    EXPECT_TRUE(draftPage.drafts->persistSessionDraft(*tab));
    EXPECT_EQ(draftPage.counts->saves, 1);
}

TEST(TabDraftController, ANewTabAdoptsTheDraftAWindowThatIsGoneLeft)
{
    DraftPage draftPage;
    const ViewerEditDraft left = draftOf(u"okno-staro"_s);
    // Saved straight into the store before the tab exists, as a window that has since gone would
    // have left it.
    draftPage.page->stores().draftStore()->save(left);
    const std::shared_ptr<PageTab> tab = draftPage.addTab(true, false);
    draftPage.show(tab);

    ASSERT_FALSE(restoreFails(draftPage, tab));
    // The tab takes over the old writer and does not copy the draft to its own, so its later
    // writes replace that draft and leave no second one behind.
    EXPECT_EQ(tab->draftWriterId, u"okno-staro"_s);
    EXPECT_TRUE(tab->draftState.isRestored());
    ASSERT_TRUE(tab->view.editors.contains(u"p1"_s));
    EXPECT_EQ(tab->view.editors.value(u"p1"_s)->document(),
        left.captures.first().current.capture.document);
    EXPECT_TRUE(tab->view.editors.value(u"p1"_s)->hasUnpublishedChanges());
    EXPECT_EQ(tab->status, u"Lokalni osnutek je obnovljen. Spremembe čakajo na potrditev Cloud."_s);
    EXPECT_FALSE(tab->statusIsError);
    EXPECT_EQ(draftPage.page->status().text(), tab->status) << "the tab is shown";
    // The page keeps its own view of the tab that is shown, and it must receive the restored
    // editors too, or the user would see the project without them.
    EXPECT_EQ(draftPage.page->tabs().view().editors, tab->view.editors);
    const std::optional<ViewerEditDraft> kept = draftPage.stored(*tab);
    ASSERT_TRUE(kept.has_value()) << "written again under the adopted scope";
    ASSERT_EQ(kept->captures.size(), 1);
    EXPECT_EQ(kept->captures.first().current, left.captures.first().current);
    EXPECT_EQ(kept->captures.first().base, left.captures.first().base);

    // Once per tab.
    const int saves = draftPage.counts->saves;
    // The count is taken after the first restore, which writes by itself, so an equal count shows
    // that the second call wrote nothing.
    ASSERT_FALSE(restoreFails(draftPage, tab));
    EXPECT_EQ(draftPage.counts->saves, saves);
}

// Every row repeats the adoption above with one condition changed, and that condition alone must
// keep the draft from being taken.
TEST(TabDraftController, WhatARestoreLeavesAlone)
{
    struct Case
    {
        const char *what;
        std::function<void(DraftPage &, PageTab &)> change;
    };
    const QList<Case> cases = {
        { "a draft whose window still runs",
            [](DraftPage &draftPage, PageTab &) {
                draftPage.counts->heldElsewhere.insert(u"okno-staro"_s);
            } },
        { "a tab of another owner",
            [](DraftPage &, PageTab &tab) { tab.view.cloudOwnerId = u"bojan"_s; } },
        { "a tab already edited",
            [](DraftPage &, PageTab &tab) {
                // The editor is on p2 while the draft is on p1, so an editor for p1 after the
                // restore could only have come from the draft.
                tab.view.editors.insert(u"p2"_s, editorFor(u"p2"_s));
            } },
        { "another tab of the project writing as that window",
            [](DraftPage &draftPage, PageTab &) {
                draftPage.addTab(true)->draftWriterId = u"okno-staro"_s;
            } },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        DraftPage draftPage;
        draftPage.page->stores().draftStore()->save(draftOf(u"okno-staro"_s));
        const std::shared_ptr<PageTab> tab = draftPage.addTab(true, false);
        row.change(draftPage, *tab);
        // Leaving a draft alone is not a failure: the restore has to succeed, just without the
        // draft's edits and without its writer.
        ASSERT_FALSE(restoreFails(draftPage, tab));
        EXPECT_FALSE(tab->view.editors.contains(u"p1"_s));
        EXPECT_NE(tab->draftWriterId, u"okno-staro"_s);
    }
}

TEST(TabDraftController, TwoTabsOfOneProjectWriteAsTwoWriters)
{
    DraftPage draftPage;
    const std::shared_ptr<PageTab> first = draftPage.addTab(true, false);
    const std::shared_ptr<PageTab> second = draftPage.addTab(true, false);
    // The order matters. The first tab restored takes the store's plain writer id, and the second
    // finds it in use and gets that id followed by "-tab-" and a suffix.
    ASSERT_FALSE(restoreFails(draftPage, first));
    ASSERT_FALSE(restoreFails(draftPage, second));
    const QString writer = draftPage.page->stores().draftStore()->writerId();
    EXPECT_EQ(first->draftWriterId, writer);
    ASSERT_TRUE(second->draftWriterId.has_value());
    EXPECT_TRUE(second->draftWriterId->startsWith(writer + u"-tab-"_s))
        << second->draftWriterId->toStdString();
    // If the two scopes were equal, each tab's write would replace the other's draft.
    EXPECT_NE(draftPage.drafts->draftScope(*first), draftPage.drafts->draftScope(*second));
}

TEST(TabDraftController, AnUploadTheTabAlreadyHoldsLeavesOnlyTheLaterEdits)
{
    DraftPage draftPage;
    ViewerEditDraft draft = draftOf(u"okno-staro"_s);
    ViewerDraftUpload upload;
    upload.file = u"/tmp/objava.korvane"_s;
    upload.sha256 = QString(64, u'b'); // the revision the tab opened
    upload.byteLength = 10;
    upload.baseRevisionSha256 = QString(64, u'9');
    // The upload holds the same captures as the draft, so no edit was made after the revision was
    // built.
    upload.captures = draft.captures;
    draft.upload = upload;
    draftPage.page->stores().draftStore()->save(draft);
    const std::shared_ptr<PageTab> tab = draftPage.addTab(true, false);
    // The revision holds the published edit.
    auto published = std::make_shared<ViewerProjectPackage>(*tab->view.package);
    // With the note already in the opened revision, p1 has no difference left to carry over. The
    // package is copied first and the copy is put on the tab.
    published->captures[0] = draft.captures.first().current;
    tab->view.package = published;

    ASSERT_FALSE(restoreFails(draftPage, tab));
    EXPECT_TRUE(tab->view.editors.isEmpty()) << "nothing left to publish";
    EXPECT_FALSE(tab->pendingUpload.has_value());
    EXPECT_FALSE(draftPage.stored(*tab).has_value()) << "the published draft goes";
    EXPECT_EQ(tab->status, TabPublishController::acknowledgedText()) << "nothing waits";
}

TEST(TabDraftController, AFailedMergeFailsTheRestoreAndKeepsTheDraft)
{
    DraftPage draftPage;
    const ViewerEditDraft draft = draftOf(u"okno-staro"_s);
    draftPage.page->stores().draftStore()->save(draft);
    const std::shared_ptr<PageTab> tab = draftPage.addTab(true, false);
    // Another device changed p1 too, and the project has no space for a recovered copy.
    auto changed = std::make_shared<ViewerProjectPackage>(*tab->view.package);
    // The other device's note has a different place and text, so p1 has changed on both sides
    // since the draft's base and neither version contains the other.
    ViewerEditController other(changed->captures[0].capture.document, QString(64, u'a'), 640, 480);
    other.setTool(ViewerEditorTool::text);
    ASSERT_TRUE(other.addText({ 0.75, 0.75 }, u"Okno"_s));
    changed->captures[0].capture.document = other.document();
    tab->view.package = changed;

    EXPECT_TRUE(restoreFails(draftPage, tab)) << "the opening shows it";
    // A restore that failed still counts as done for this tab.
    EXPECT_TRUE(tab->draftState.isRestored());
    EXPECT_TRUE(tab->view.editors.isEmpty());
    // The stored draft is compared whole: the failed restore must neither remove it nor write it
    // again in another form, because it is now the only copy of the note.
    EXPECT_EQ(draftPage.page->stores().draftStore()->load(draft.scope), draft);
}

// A window killed after each journal write of a restore, one kill per write: every record that
// reached the disk holds the upload the cloud has not acknowledged, so that the next start
// finds it and a committed upload never comes back as a second copy.
TEST(TabDraftController, EveryRecordOfARestoreKeepsTheUnacknowledgedUpload)
{
    // The loop has no bound because the number of writes is found by running. If a restore makes
    // 2, the rounds with 0 and 1 allowed writes cut it short, and the round with 2 lets it finish
    // and ends the loop.
    for (int kill = 0;; ++kill) {
        SCOPED_TRACE(kill);
        // A new folder for every round, so that the records one kill leaves cannot be found by the
        // next.
        QTemporaryDir home;
        const AppPaths paths(PathPolicy::portable(), home.path());
        const PagePackage package = withPhotoFiles(packageOf({ u"p1"_s, u"p2"_s }), home.path());
        const ViewerEditDraft left = draftWithUpload(package, home.path());
        // Written through a plain store, so this save is not among the counted attempts.
        FileViewerDraftStore::forCurrentChannel(paths)->save(left);

        auto outcome = std::make_shared<JournalOutcome>();
        int restoreWrites = 0;
        {
            DraftPage draftPage(PathPolicy::portable(), {},
                [&] { return std::make_unique<KilledJournal>(paths, kill, outcome); });
            const std::shared_ptr<PageTab> tab = draftPage.addTab(true, false);
            tab->view.package = package;
            draftPage.show(tab);
            draftPage.drafts->restoreSessionDraft(tab).waitForFinished();
            // Read before the page is taken down, so that writes made while it closes are not
            // counted as the restore's.
            restoreWrites = outcome->attempts;
            // A refused write always makes the attempts exceed `kill`, so this holds only when the
            // whole restore got through, and only then can the tab's final state be checked.
            if (kill >= restoreWrites) {
                ASSERT_TRUE(tab->pendingUpload.has_value());
                EXPECT_EQ(tab->pendingUpload->sha256, left.upload->sha256);
                EXPECT_EQ(tab->status, TabDraftController::restoredText());
            }
        }
        for (const std::optional<ViewerEditDraft> &record : std::as_const(outcome->landed)) {
            ASSERT_TRUE(record.has_value());
            ASSERT_TRUE(record->upload.has_value()) << "a record without the upload";
            EXPECT_EQ(record->upload->sha256, left.upload->sha256);
        }
        const QList<ViewerEditDraft> found =
            FileViewerDraftStore::forCurrentChannel(paths)->pendingForOwner(u"ana"_s);
        // Exactly one draft in every round. None would mean that the edit is lost, and two that
        // the next start could bring the same note back twice. With no write allowed it is the
        // draft saved at the start.
        ASSERT_EQ(found.size(), 1);
        ASSERT_TRUE(found.first().upload.has_value());
        EXPECT_EQ(found.first().upload->sha256, left.upload->sha256);
        EXPECT_EQ(found.first().captures.size(), 1);
        if (kill >= restoreWrites) {
            // Keeps the test from passing on nothing: a restore that wrote no draft would end the
            // loop in its first round with no record checked.
            EXPECT_GT(kill, 0) << "the restore writes its draft";
            break; // the restore ended before the kill: every write was killed after once
        }
    }
}

// The draft of a local copy of Hisa that a window which is gone left: a note on p1.
ViewerEditDraft localDraftOf(const PagePackage &package, const QString &path)
{
    const ViewerCapture &base = package->captures.first();
    ViewerEditController editor(base.capture.document, base.sha256, 640, 480);
    editor.setTool(ViewerEditorTool::text);
    editor.addText({ 0.25, 0.25 }, u"Omara"_s);
    ViewerDraftCapture capture;
    capture.base = base;
    capture.current = TabDraftController::captureWithDocument(base, editor.document());
    capture.locallySavedDocument = base.capture.document;
    // The path is part of the origin, so the drafts of two copies differ in scope though owner,
    // project and writer are the same.
    return { .scope = { u"ana"_s, u"hisa"_s, u"local:"_s + path, u"okno-staro"_s },
        .baseRevisionSha256 = package->sha256,
        .captures = { capture } };
}

// Two local copies of one project carry drafts of a window that is gone. One start restores
// both, the user adds a note to the second copy, and the window is killed. The next start
// restores the second copy with that note: each tab went on writing the scope it adopted, so
// the journal holds one draft per copy.
TEST(TabDraftController, ACopyRestoredBesideAnotherKeepsItsLaterEdits)
{
    QTemporaryDir home;
    const AppPaths paths(PathPolicy::portable(), home.path());
    const PagePackage package = withPhotoFiles(packageOf({ u"p1"_s, u"p2"_s }), home.path());
    const QStringList copies = { home.path() + u"/A/Hisa.korvane"_s,
        home.path() + u"/B/Hisa.korvane"_s };
    for (const QString &copy : copies) {
        FileViewerDraftStore::forCurrentChannel(paths)->save(localDraftOf(package, copy));
    }
    // Opens both copies in a start of the window; their drafts restored.
    const auto start = [&](DraftPage &draftPage) {
        QList<std::shared_ptr<PageTab>> tabs;
        for (const QString &copy : copies) {
            const std::shared_ptr<PageTab> tab = draftPage.addTab(false, false);
            tab->path = copy;
            // Each tab gets its own copy of the package, since the two must carry different paths.
            auto opened = std::make_shared<ViewerProjectPackage>(*package);
            opened->path = copy;
            tab->view.package = opened;
            tabs.append(tab);
        }
        // Both tabs are open before the first restore, so each one runs beside the other. They may
        // both adopt the same writer because their origins differ, unlike the two cloud tabs
        // above, which would share one scope.
        for (const std::shared_ptr<PageTab> &tab : tabs) {
            EXPECT_FALSE(restoreFails(draftPage, tab));
            EXPECT_TRUE(tab->view.editors.contains(u"p1"_s));
        }
        return tabs;
    };

    auto outcome = std::make_shared<JournalOutcome>();
    // Borrowed: the page owns the journal, so the pointer is valid only inside the block below.
    KilledJournal *journal = nullptr;
    {
        DraftPage draftPage(PathPolicy::portable(), {}, [&] {
            // The limit is far above what this run writes, so the explicit kill further down is
            // what ends the writing.
            auto made = std::make_unique<KilledJournal>(paths, 1000, outcome);
            journal = made.get();
            return made;
        });
        const QList<std::shared_ptr<PageTab>> tabs = start(draftPage);
        ASSERT_EQ(tabs.size(), 2);
        for (const std::shared_ptr<PageTab> &tab : tabs) {
            EXPECT_EQ(tab->draftWriterId, u"okno-staro"_s) << "the adopted writer stays";
        }
        ASSERT_NE(draftPage.drafts->draftScope(*tabs[0]), draftPage.drafts->draftScope(*tabs[1]));
        edit(*tabs[1], u"p1"_s);
        ASSERT_TRUE(draftPage.drafts->persistSessionDraft(*tabs[1]));
        // Comes after the write that was reported done and before the page is taken down, so
        // closing the page can neither add to the journal nor tidy it up.
        journal->kill();
    }

    const QList<ViewerEditDraft> left =
        FileViewerDraftStore::forCurrentChannel(paths)->pendingForOwner(u"ana"_s);
    EXPECT_EQ(left.size(), 2) << "one draft of each copy";
    DraftPage next(
        PathPolicy::portable(), {}, [&] { return FileViewerDraftStore::forCurrentChannel(paths); });
    const QList<std::shared_ptr<PageTab>> tabs = start(next);
    ASSERT_EQ(tabs.size(), 2);
    const auto notesOf = [](const PageTab &tab) {
        QStringList texts;
        // A tab without an editor for p1 gives an empty list, so a draft that was not restored
        // shows as missing notes and not as a crash.
        if (const auto editor = tab.view.editors.value(u"p1"_s)) {
            for (const SketchTextNote &note : editor->document().textNotes) {
                texts.append(note.text);
            }
        }
        // Sorted so that the comparison does not depend on the order in which the notes were
        // restored.
        texts.sort();
        return texts;
    };
    // The first copy must show its own note alone: the later edit belongs to the second copy and
    // must not cross over through the writer they share.
    EXPECT_EQ(notesOf(*tabs[0]), QStringList{ u"Omara"_s });
    EXPECT_EQ(notesOf(*tabs[1]), (QStringList{ u"Omara"_s, u"Zapis"_s }))
        << "the note added after the restore";
}

} // namespace
} // namespace korvane::tab_draft_controller_test
