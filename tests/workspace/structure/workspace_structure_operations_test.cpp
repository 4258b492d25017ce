// The page's structure edits over a fake page, cloud, dialogs and writer: the start check, the
// name and deletion dialogs, publishing with its ticket and scope, conflicts and failures.

#include "floorplans/structure/structure_texts.h"
#include "structure_fakes.h"
#include "workspace/structure/workspace_structure_operations.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace korvane::testing;
using namespace Qt::StringLiterals;

// Wires the real operations and publisher to the fakes. A test starts an edit, answers the dialog
// through the stored callback, waits with settled and then reads what the fakes recorded.
class WorkspaceStructureOperationsTest : public ::testing::Test
{
protected:
    WorkspaceStructureOperationsTest() { publisher.setWriter(writer.writer()); }

    const KorvaneFolder &folder(const QString &id) const
    {
        // The reference points into the open package and is valid while that package lives;
        // opening another one may end it.
        for (const KorvaneFolder &candidate : page.shown->folders) {
            if (candidate.id == id) {
                return candidate;
            }
        }
        // An unknown id is a mistake in the test itself; the exception fails that test instead of
        // handing back a made-up folder.
        throw std::runtime_error("no folder");
    }

    bool settled()
    {
        // Both parts are needed: the page must be free again and the written revision folders
        // deleted. An edit that was refused at once meets both right away, so tests check the
        // outcome separately.
        return runUntil([&] { return !page.busy && writer.foldersGone(); });
    }

    // The order of these members matters: the publisher and operations are built from the fakes
    // above them, and as members are destroyed in reverse, the fakes outlive both.
    FakeStructurePage page;
    FakeStructureCloud cloud;
    FakeStructureDialogs dialogs;
    FakeRevisionWriter writer;
    StructureDraftPublisher publisher{ page, cloud };
    // A fixed id and time make the edits repeatable: a created folder has the id "new-id", which
    // tests can look for.
    WorkspaceStructureOperations operations{ page, cloud, dialogs, publisher,
        ViewerProjectStructureEditor([] { return u"new-id"_s; },
            [] {
                return Instant{ 7, true };
            }) };
};

// Edit mode is demanded in the workspace but not from the grid, while ownership is demanded in
// both. The action's name passed in opens the first refusal text; the other two don't contain it.
TEST_F(WorkspaceStructureOperationsTest, StartCheckRefusesWithItsTexts)
{
    const struct
    {
        const char *name;
        // Changes one condition from the allowed defaults, so a refusal can be traced to that
        // condition.
        std::function<void(FakeStructurePage &, FakeStructureCloud &)> arrange;
        bool fromGrid;
        QString status; // empty: allowed
    } cases[] = {
        { "allowed", [](auto &, auto &) {}, false, {} },
        { "edit mode off", [](auto &p, auto &) { p.editMode = false; }, false,
            u"Ustvarjanje map je na voljo za Cloud projekt, odprt iz računa lastnika."_s },
        { "edit mode off from the grid", [](auto &p, auto &) { p.editMode = false; }, true, {} },
        { "not the owner", [](auto &, auto &c) { c.owner = false; }, true,
            u"Ustvarjanje map je na voljo za Cloud projekt, odprt iz računa lastnika."_s },
        { "no package", [](auto &p, auto &) { p.shown.reset(); }, false,
            u"Ustvarjanje map je na voljo za Cloud projekt, odprt iz računa lastnika."_s },
        { "no project record", [](auto &, auto &c) { c.record = false; }, false,
            u"Ustvarjanje map je na voljo za Cloud projekt, odprt iz računa lastnika."_s },
        { "photo moves pending", [](auto &, auto &c) { c.moveEdits = true; }, false,
            u"Pred urejanjem map najprej dokončaj, objavi ali zavrzi spremembe meritev."_s },
        { "not the head", [](auto &, auto &c) { c.headCurrent = false; }, false,
            u"Pred urejanjem map preveri povezavo in odpri najnovejšo Cloud revizijo."_s },
    };
    // Page, cloud, publisher and operations are new in each round, so one case's change can't leak
    // into the next.
    for (const auto &item : cases) {
        SCOPED_TRACE(item.name);
        FakeStructurePage casePage;
        FakeStructureCloud caseCloud;
        item.arrange(casePage, caseCloud);
        StructureDraftPublisher casePublisher(casePage, caseCloud);
        WorkspaceStructureOperations caseOperations(casePage, caseCloud, dialogs, casePublisher);
        const bool allowed =
            caseOperations.canStartStructureEdit(u"Ustvarjanje map"_s, item.fromGrid);
        EXPECT_EQ(allowed, item.status.isEmpty());
        // An allowed check must leave the starting status in place, so asking has no visible
        // effect.
        EXPECT_EQ(casePage.status, item.status.isEmpty() ? u"Pripravljen"_s : item.status);
        EXPECT_EQ(casePage.error, !item.status.isEmpty());
    }
}

TEST_F(WorkspaceStructureOperationsTest, CreatedFolderIsPublishedAndAnnounced)
{
    // With a parent given, the dialog's title speaks of a subfolder.
    operations.createProjectFolder(u"a"_s);
    ASSERT_EQ(dialogs.titles, QStringList{ u"Nova podmapa"_s });
    // The spaces around the name must be gone by the time it reaches the writer.
    dialogs.nameAnswer(u"  Shramba "_s);
    ASSERT_TRUE(settled());
    ASSERT_EQ(cloud.published.size(), 1);
    EXPECT_EQ(cloud.publishedProjects, QStringList{ u"cloud-1"_s });
    // The new folder is the selected one in the revision.
    EXPECT_EQ(writer.selectedIds, QStringList{ u"new-id"_s });
    // ASSERT, because the next line reads the optional's value.
    ASSERT_TRUE(writer.overridesSeen[0].folders.has_value());
    EXPECT_EQ(writer.overridesSeen[0].folders->last().name, u"Shramba"_s);
    EXPECT_EQ(page.status, u"Nova mapa je sinhronizirana z Korvane Cloud."_s);
    EXPECT_FALSE(page.error);
    EXPECT_EQ(page.dragClears, 1);
    EXPECT_EQ(cloud.refreshes, 1);
    EXPECT_FALSE(publisher.runningEdit().has_value());

    // The open package is no longer the head until the new revision is opened.
    operations.renameProjectFolder(folder(u"b"_s));
    // The refresh after the publish made the fake's head stale, so the start check refuses.
    EXPECT_EQ(
        page.status, u"Pred urejanjem map preveri povezavo in odpri najnovejšo Cloud revizijo."_s);
    EXPECT_TRUE(page.error);
    // Still the one dialog from the creation: the refused rename asked for no name.
    EXPECT_EQ(dialogs.titles.size(), 1);
}

// Covers edits that end at the dialog, either by a cancel or by a name that is the same once
// trimmed.
TEST_F(WorkspaceStructureOperationsTest, UnchangedOrCancelledEditsPublishNothing)
{
    const struct
    {
        const char *name;
        std::function<void()> start;
        std::function<void()> answer;
    } cases[] = {
        { "rename to the same name", [&] { operations.renameProjectFolder(folder(u"b"_s)); },
            [&] { dialogs.nameAnswer(u"Klet"_s); } },
        { "rename to the same name with spaces",
            [&] { operations.renameProjectFolder(folder(u"b"_s)); },
            [&] { dialogs.nameAnswer(u"  Klet "_s); } },
        { "cancelled name", [&] { operations.createProjectFolder(std::nullopt); },
            [&] { dialogs.nameAnswer(std::nullopt); } },
        { "cancelled folder deletion", [&] { operations.deleteProjectFolder(folder(u"a"_s)); },
            [&] { dialogs.questionAnswer(false); } },
        { "cancelled photo deletion", [&] { operations.deleteGridCaptures({ u"p1"_s }); },
            [&] { dialogs.questionAnswer(false); } },
    };
    // The cases share one fixture, so the zero counts hold across all the rounds so far, not just
    // the current one.
    for (const auto &item : cases) {
        SCOPED_TRACE(item.name);
        item.start();
        item.answer();
        // Gives work queued by the answer a chance to run; without it a late publish could go
        // unnoticed.
        QCoreApplication::processEvents();
        EXPECT_TRUE(cloud.published.isEmpty());
        EXPECT_TRUE(writer.bases.isEmpty());
        EXPECT_EQ(page.statusChanges, 0);
        EXPECT_FALSE(page.busy);
    }
    // The first case was the rename of folder b, so the dialog must have opened with its present
    // name.
    EXPECT_EQ(dialogs.initialValues[0], u"Klet"_s);
    EXPECT_EQ(dialogs.titles[0], u"Preimenuj mapo"_s);
}

TEST_F(WorkspaceStructureOperationsTest, FolderDeletionCountsEverySubfolderAndPhoto)
{
    // Folder a holds a1, which holds a11: two subfolders. Photo p1 lies in a1, not in a itself, so
    // the count of one shows that the whole tree is searched.
    operations.deleteProjectFolder(folder(u"a"_s));
    ASSERT_EQ(dialogs.questions.size(), 1);
    const StructureQuestion &question = dialogs.questions[0];
    EXPECT_EQ(question.key, u"viewer-delete-folder-dialog"_s);
    EXPECT_EQ(question.title, u"Izbrišem mapo?"_s);
    EXPECT_EQ(question.text,
        u"Mapa »Pritličje« vsebuje 2 podmap in 1 fotografij z meritvami. Izbris bo objavljen kot "
        "nova Cloud revizija; prejšnja revizija ostane v zgodovini."_s);
    dialogs.questionAnswer(true);
    ASSERT_TRUE(settled());
    EXPECT_EQ(page.status, u"Mapa je izbrisana in sprememba je sinhronizirana."_s);
    ASSERT_TRUE(writer.overridesSeen[0].folders.has_value());
    // Of the four folders a, a1 and a11 go, which leaves b.
    EXPECT_EQ(writer.overridesSeen[0].folders->size(), 1);
}

TEST_F(WorkspaceStructureOperationsTest, SiblingFoldersPointToTheSiblingProgram)
{
    // A copy, so marking it as managed leaves the open package alone.
    KorvaneFolder managed = folder(u"b"_s);
    managed.structureManaged = true;
    operations.renameProjectFolder(managed);
    EXPECT_EQ(page.status, u"Ime povezanega prostora uredi v Tarnelu."_s);
    // With the flag off the id alone must mark the folder as linked, so the two signs are tested
    // one at a time.
    managed.structureManaged = false;
    managed.id = u"tarnel-folder-0123456789abcdef0123456789abcdef0123"_s;
    operations.deleteProjectFolder(managed);
    EXPECT_EQ(page.status,
        u"Povezani prostor odstrani v Tarnelu. Fotografije in meritve bodo ohranjene."_s);
    // The hint is shown as a plain status, not as an error, and no dialog opens.
    EXPECT_FALSE(page.error);
    EXPECT_TRUE(dialogs.titles.isEmpty());
    EXPECT_TRUE(dialogs.questions.isEmpty());
}

TEST_F(WorkspaceStructureOperationsTest, ScopeChangeWhileWritingPublishesNothing)
{
    // Set before the edit starts, so the write stays open and the page can change under it.
    writer.hold = true;
    operations.moveProjectFolder(u"a1"_s, std::nullopt);
    ASSERT_TRUE(page.busy);
    EXPECT_EQ(page.status, u"Premikam mapo in sinhroniziram novo razporeditev…"_s);
    // Taken after the progress text; an equal count at the end proves that the edit was dropped
    // without another message.
    const int changes = page.statusChanges;

    // Another revision is opened meanwhile; a second action is ignored while busy.
    page.openPackage(FakeStructurePage::samplePackage());
    operations.createProjectFolder(std::nullopt);
    EXPECT_TRUE(dialogs.titles.isEmpty());
    // The package opened meanwhile has equal content but is a different object, so the finished
    // write no longer belongs to the open one.
    writer.release();
    // The written revision's folder must be deleted even though it was not published.
    ASSERT_TRUE(settled());
    EXPECT_TRUE(cloud.published.isEmpty());
    EXPECT_EQ(page.statusChanges, changes);
    EXPECT_FALSE(publisher.runningEdit().has_value());
}

TEST_F(WorkspaceStructureOperationsTest, HeadConflictShowsItsTextAndRefreshes)
{
    cloud.outcome = FakeStructureCloud::Outcome::conflict;
    // A full copy of the content, since a copied pointer would compare the package with itself.
    const ViewerProjectPackage before = *page.shown;
    operations.moveCaptureToFolder(page.shown->captures[0], u"b"_s);
    ASSERT_TRUE(settled());
    // The advice to try again follows the exception's own text, which is taken from the same
    // function so that the test doesn't repeat its wording.
    EXPECT_EQ(page.status,
        viewerErrorMessage(ViewerCloudHeadConflictException())
            + u" Projekt osveži in nato poskusi znova."_s);
    EXPECT_TRUE(page.error);
    // The library is refreshed after a conflict too, not just after a success.
    EXPECT_EQ(cloud.refreshes, 1);
    EXPECT_EQ(*page.shown, before);
}

TEST_F(WorkspaceStructureOperationsTest, FailuresCarryTheOperationsPrefix)
{
    // Photos already in the target: the editor refuses, nothing is published.
    operations.moveGridCapturesToFolder({ u"p2"_s }, u"b"_s);
    ASSERT_TRUE(settled());
    EXPECT_EQ(page.status,
        u"Fotografij ni bilo mogoče premakniti: "_s
            + viewerErrorMessage(FormatException(structureTexts::capturesInFolder)));
    EXPECT_TRUE(page.error);
    EXPECT_TRUE(cloud.published.isEmpty());
    // The grid is shown after a successful move, as the last but one test checks, and not after
    // this refusal.
    EXPECT_EQ(page.gridShows, 0);

    // Now the edit itself is valid and the publish fails, so the prefix must be that of the
    // deletion.
    cloud.outcome = FakeStructureCloud::Outcome::failure;
    operations.deleteGridCaptures({ u"p1"_s });
    EXPECT_EQ(dialogs.questions.last().text,
        u"Iz trenutnega projekta bo odstranjenih 1 fotografij z njihovimi meritvami. Želiš nadaljevati?"_s);
    dialogs.questionAnswer(true);
    ASSERT_TRUE(settled());
    EXPECT_EQ(page.status,
        u"Brisanje ni uspelo: "_s
            + viewerErrorMessage(FormatException(u"Revizija ni veljavna."_s)));
    // One attempt was made: the fake records a publish before it fails. The refused move above
    // added none.
    EXPECT_EQ(cloud.published.size(), 1);
    EXPECT_FALSE(page.busy);
}

TEST_F(WorkspaceStructureOperationsTest, GridMoveShowsTheGridAfterwards)
{
    cloud.holdPublish = true;
    operations.moveGridCapturesToFolder({ u"p1"_s }, u"b"_s);
    EXPECT_EQ(page.status, u"Premikam 1 fotografij…"_s);
    // The publish may begin some time after the call, once the revision is written. Releasing
    // earlier would use a promise that doesn't exist yet.
    ASSERT_TRUE(runUntil([&] { return cloud.pending != nullptr; }));
    // The edit counts as running as long as the cloud has not answered.
    EXPECT_TRUE(publisher.runningEdit().has_value());
    cloud.release();
    ASSERT_TRUE(settled());
    EXPECT_EQ(page.status, u"Fotografije so premaknjene in sinhronizirane."_s);
    EXPECT_EQ(page.gridShows, 1);
}

TEST_F(WorkspaceStructureOperationsTest, FolderTreeIdsHoldEveryDescendant)
{
    // The result includes the starting folder and reaches a11 two levels down, but not the
    // unrelated b.
    EXPECT_EQ(WorkspaceStructureOperations::folderTreeIds(*page.shown, u"a"_s),
        QSet<QString>({ u"a"_s, u"a1"_s, u"a11"_s }));
}

} // namespace
} // namespace korvane
