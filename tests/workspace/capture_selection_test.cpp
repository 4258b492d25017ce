/*
 * Checks how a capture gets on screen and who may edit it. A selection starts a read that the test
 * finishes or fails by its index; the bytes are compared with the recorded size and then shown,
 * unless a later selection has taken over. The edit rules are tested twice, as plain functions
 * over a set of facts and through the workspace, where a refusal also changes edit mode and
 * status. The last tests follow an edit from the capture's editor into the status text, the save
 * and publish requests, the effective capture and the layers shown.
 */
#include "editing/edit_controller.h"
#include "shell/error_message.h"
#include "workspace/capture_navigation_controller.h"
#include "workspace/capture_selection_controller.h"
#include "workspace/source_image_check.h"
#include "workspace/workspace_edit_rules.h"

#include "workspace/fake_workspace_page.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

// The status a selection ends with when its photo has passed the size check.
const QString kShown = u"Preverjen vir je prikazan."_s;

// Reads may end in any order. The second photo arrives first, then the first one fails, and that
// late failure must touch neither the photo nor the status.
TEST(CaptureSelection, OnlyTheLaterOfTwoSelectionsIsShown)
{
    WorkspaceFixture f;
    const ViewerCapture first = captureOf(u"first"_s);
    const ViewerCapture second = captureOf(u"second"_s);
    f.open({ first, second });
    f.workspace->selectCapture(first);
    // Just this future is kept, as the first selection is replaced before its read ends.
    QFuture<void> secondDone = f.workspace->selectCapture(second);
    EXPECT_TRUE(f.page->statusObject.isPreparingPhoto());
    EXPECT_EQ(f.page->statusObject.text(), u"Pripravljam fotografijo za prikaz …"_s);

    const QByteArray secondBytes = pngOfSize(40, 30, 0xff00ff00);
    f.reader->finish(1, secondBytes);
    ASSERT_TRUE(runUntil([&] { return secondDone.isFinished(); }));
    // Fails the outdated read after the newer photo is on screen, the order in which an unguarded
    // handler would put its error over a good photo.
    f.reader->fail(0, std::make_exception_ptr(FormatException(u"late"_s)));
    // Lets the late failure be handled before the checks, which would otherwise pass without
    // having met it.
    settle();

    EXPECT_EQ(f.selectedId(), u"second"_s);
    EXPECT_EQ(f.page->viewState.photoBytes, secondBytes);
    EXPECT_EQ(f.page->statusObject.text(), kShown);
    EXPECT_FALSE(f.page->statusObject.isError());
    EXPECT_FALSE(f.page->statusObject.isPreparingPhoto());
}

// A wrong size is an error of the photo, not of the selection: the capture stays selected without
// bytes, and the grid stays open so that no empty photo view appears.
TEST(CaptureSelection, APhotoOfAnotherSizeKeepsTheCaptureWithoutBytesAndTheGridOpen)
{
    WorkspaceFixture f;
    const ViewerCapture capture = captureOf(u"wrong"_s, 40, 30);
    f.open({ capture });
    f.page->viewState.projectGridOpen = true;
    QFuture<void> done = f.workspace->navigation().openGridCapture(capture);
    f.reader->finish(0, pngOfSize(20, 10));
    ASSERT_TRUE(runUntil([&] { return done.isFinished(); }));

    // The same failure the size check throws, passed through viewerErrorMessage() below so that
    // the expected status follows its wording.
    const FormatException mismatch(
        u"Dimenzije fotografije 20 × 10 se ne ujemajo s podatki projekta 40 × 30."_s);
    EXPECT_EQ(f.selectedId(), u"wrong"_s);
    EXPECT_FALSE(f.page->viewState.photoBytes);
    EXPECT_EQ(f.page->statusObject.text(),
        u"Fotografije ni mogoče prikazati: "_s + viewerErrorMessage(mismatch));
    EXPECT_TRUE(f.page->statusObject.isError());
    EXPECT_FALSE(f.page->statusObject.isPreparingPhoto());
    EXPECT_TRUE(f.page->viewState.projectGridOpen);
}

// Width and height are compared each on its own: a turned 30 × 40 photo has as many pixels as the
// recorded 40 × 30 and must still fail.
TEST(CaptureSelection, TheSizeCheckNamesBothSizes)
{
    const ViewerCapture capture = captureOf(u"c"_s, 40, 30);
    EXPECT_NO_THROW(validateSourceImage(capture.capture, pngOfSize(40, 30)));
    try {
        validateSourceImage(capture.capture, pngOfSize(30, 40));
        FAIL() << "a turned photo passed";
    } catch (const FormatException &failure) {
        EXPECT_EQ(failure.message(),
            u"Dimenzije fotografije 30 × 40 se ne ujemajo s podatki projekta 40 × 30."_s);
    }
}

// Hidden captures change only the selected space, and a hidden folder the tree hover too.
TEST(CaptureSelection, HiddenCapturesChangeOnlyWhatTheyMust)
{
    struct Case
    {
        const char *name;
        bool sharedHidden;
        // Whether the tree hover is gone afterwards. Hiding by the shared tab leaves it, hiding by
        // folder clears it.
        bool clearsTreeHover;
    };
    for (const Case &c : { Case{ "hidden from the shared tab", true, false },
             Case{ "in a hidden folder", false, true } }) {
        SCOPED_TRACE(c.name);
        WorkspaceFixture f;
        const ViewerCapture shown = captureOf(u"shown"_s);
        ViewerCapture hidden = captureOf(u"hidden"_s);
        // Set in both cases, but the folder is hidden in the second one alone, so each case has a
        // single reason.
        hidden.capture.folderId = u"archived-folder"_s;
        f.open({ shown, hidden });
        f.show(shown);
        if (c.sharedHidden) {
            f.page->sync.hiddenCaptureIds.insert(u"hidden"_s);
        } else {
            f.archive->hiddenFolders.insert(u"archived-folder"_s);
        }
        // Space and hover are set beforehand, because a cleared value proves something only if
        // there was one.
        f.page->viewState.selectedSpaceId = u"space"_s;
        f.workspace->navigation().handleRailHover(shown, QPointF(1, 2));
        const quint64 ticket = f.workspace->state().selection.current();
        const QString status = f.page->statusObject.text();

        QFuture<void> done = f.workspace->selectCapture(hidden);
        // Finished on return, without running the event loop: a hidden capture is turned away
        // before any read.
        EXPECT_TRUE(done.isFinished());
        EXPECT_FALSE(f.page->viewState.selectedSpaceId);
        EXPECT_EQ(!f.workspace->state().treeHoverCapture, c.clearsTreeHover);
        EXPECT_EQ(f.selectedId(), u"shown"_s);
        EXPECT_EQ(f.reader->reads.size(), 1u);
        // The ticket must stay the same, or a load still running for the shown photo would be
        // taken as outdated although nothing replaced it.
        EXPECT_EQ(f.workspace->state().selection.current(), ticket);
        EXPECT_EQ(f.page->statusObject.text(), status);
        EXPECT_FALSE(f.page->statusObject.isPreparingPhoto());
    }
}

// The page shows the corrected picture from the editor's memory, while the check still reads the
// original file and compares it with the original's size.
TEST(CaptureSelection, APendingCorrectedPhotoIsShownWhileTheFileIsChecked)
{
    WorkspaceFixture f;
    const ViewerCapture capture = captureOf(u"corrected"_s, 40, 30);
    f.open({ capture });
    auto editor = std::make_shared<ViewerEditController>(
        capture.capture.document, capture.sha256, 40.0, 30.0);
    ViewerPhotoEdit edit;
    edit.capture = capture;
    edit.capture.sourcePath = u"/photos/corrected-edit.png"_s;
    // The correction is 50 wide and the file 40. Comparing the file with this edited size would
    // refuse it.
    edit.capture.capture.imageWidth = 50;
    edit.pngBytes = pngOfSize(50, 30, 0xffff0000);
    editor->applyPhotoCorrection(capture.capture.document, pngOfSize(40, 30), edit);
    // Registered under the capture's id before it is shown, which is how the selection finds the
    // pending correction.
    f.page->viewState.editors.insert(u"corrected"_s, editor);

    // The file has the recorded size, so the check passes although the shown photo differs.
    f.show(capture);
    EXPECT_EQ(f.page->viewState.photoBytes, edit.pngBytes);
    EXPECT_EQ(f.workspace->effectiveCapture(capture).sourcePath, edit.capture.sourcePath);
}

// The edit rules for the four kinds of user, with and without an action on the own library.
TEST(EditRules, DecideByAccountOwnerWriterAndSharing)
{
    // One set of facts with the answers of the three rules. The refusal is asked twice, without
    // and with an action on the own library.
    struct Case
    {
        const char *name;
        WorkspaceEditFacts facts;
        bool canEdit;
        bool canMutate;
        // An action on the own library needs just a signed-in account: it is refused when signed
        // out and allowed in a tab owned or shared by somebody else.
        bool allowedForOwnLibrary;
        QString refusal; // empty: allowed
    };
    const QString signedOutText =
        u"Urejanje je na voljo samo s prijavljenim računom lastnika projekta."_s;
    // A cloud project with an owner but no account yet; each case adds what it needs to a copy.
    const WorkspaceEditFacts cloudTab{ .hasPackage = true,
        .cloudProjectId = u"p"_s,
        .cloudOwnerId = u"owner"_s,
        .hasCloudService = true };
    auto as = [&](std::optional<QString> account) {
        WorkspaceEditFacts facts = cloudTab;
        facts.accountId = std::move(account);
        return facts;
    };
    WorkspaceEditFacts shared = as(u"owner"_s);
    shared.isTeamShared = true;
    // The account matches the project's owner, but a different edit owner is enough to refuse it.
    WorkspaceEditFacts otherWriter = as(u"owner"_s);
    otherWriter.editOwnerId = u"someone"_s;
    const Case cases[] = {
        { "signed out", as(std::nullopt), false, false, false, signedOutText },
        { "owner", as(u"owner"_s), true, true, true, {} },
        { "another account than the owner", as(u"other"_s), false, false, true, signedOutText },
        { "another edit owner", otherWriter, false, false, true, signedOutText },
        { "team-shared tab", shared, false, false, true,
            u"Skupni projekt je na voljo samo za ogled."_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(workspaceCanEdit(c.facts), c.canEdit);
        EXPECT_EQ(workspaceCanMutateCloudProject(c.facts), c.canMutate);
        // No refusal becomes an empty text here, which is what the owner's case expects.
        EXPECT_EQ(workspaceEditRefusal(c.facts, false).value_or(QString()), c.refusal);
        EXPECT_EQ(!workspaceEditRefusal(c.facts, true), c.allowedForOwnLibrary);
    }
    // Without cloud ids the project is local: it can be edited, but there is no cloud project to
    // change.
    WorkspaceEditFacts local = as(u"owner"_s);
    local.cloudProjectId.reset();
    local.cloudOwnerId.reset();
    EXPECT_TRUE(workspaceCanEdit(local));
    EXPECT_FALSE(workspaceCanMutateCloudProject(local));
}

// Asking for edit access has side effects when it is refused: edit mode goes off and the status
// turns into an error.
TEST(EditRules, ARefusalTurnsEditModeOffWithAnError)
{
    WorkspaceFixture f;
    f.open({ captureOf(u"c"_s) });
    f.page->viewState.editMode = true;
    // Rules out sharing as the reason, so the missing account is what refuses the edit.
    f.page->viewState.sharedProject = nullptr;
    EXPECT_FALSE(f.workspace->selection().requireEditAccess());
    EXPECT_FALSE(f.page->viewState.editMode);
    EXPECT_TRUE(f.page->statusObject.isError());
    f.page->account = u"me"_s;
    EXPECT_TRUE(f.workspace->selection().requireEditAccess());
}

// Each toggle switches the tool along with the mode, select when editing and pan when viewing, and
// the text on leaving depends on whether edits are unsaved.
TEST(EditMode, TheToggleSaysWhatChanged)
{
    WorkspaceFixture f;
    const ViewerCapture capture = captureOf(u"c"_s);
    f.open({ capture });
    f.page->account = u"me"_s;
    f.show(capture);
    CaptureSelectionController &selection = f.workspace->selection();

    selection.toggleEditorMode();
    EXPECT_TRUE(f.page->viewState.editMode);
    EXPECT_EQ(f.page->statusObject.text(),
        u"Urejanje je vključeno. Izberi orodje in element na sliki."_s);
    ViewerEditController *editor = selection.activeEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->tool(), ViewerEditorTool::select);
    // The draft is tied to the account that turned editing on.
    EXPECT_EQ(f.page->viewState.draftOwnerId, u"me"_s);

    selection.toggleEditorMode();
    EXPECT_EQ(f.page->statusObject.text(), u"Način pregleda je vključen."_s);
    EXPECT_EQ(editor->tool(), ViewerEditorTool::pan);

    editor->setTool(ViewerEditorTool::text);
    selection.toggleEditorMode();
    // The earlier exit had no changes. This note makes the next one warn that they are hidden but
    // not saved, as information and not as an error.
    ASSERT_TRUE(editor->addText(NormalizedPoint{ 0.5, 0.5 }, u"Opomba"_s));
    selection.toggleEditorMode();
    EXPECT_EQ(f.page->statusObject.text(), u"Urejanje je skrito; spremembe še niso shranjene."_s);
    EXPECT_FALSE(f.page->statusObject.isError());
}

// Walks one document through its states: in the local draft, saved, waiting for the cloud,
// published, undone and finally with a failed draft save. The status is worked out again at each
// notice from the editor.
TEST(EditMode, EveryEditSaysWhereItIsKept)
{
    WorkspaceFixture f;
    const ViewerCapture capture = captureOf(u"c"_s);
    f.open({ capture });
    f.page->account = u"me"_s;
    f.show(capture);
    CaptureSelectionController &selection = f.workspace->selection();
    selection.toggleEditorMode();
    ViewerEditController *editor = selection.activeEditor();
    ASSERT_TRUE(editor);
    editor->setTool(ViewerEditorTool::text);

    ASSERT_TRUE(editor->addText(NormalizedPoint{ 0.5, 0.5 }, u"Opomba"_s));
    EXPECT_EQ(
        f.page->statusObject.text(), u"Spremembe so shranjene v lokalnem osnutku · revizija 1."_s);
    EXPECT_EQ(f.page->sync.log.first(), u"persist tab"_s);

    editor->markSnapshotSaved(editor->document());
    EXPECT_EQ(f.page->statusObject.text(), u"Urejeni dokument je shranjen."_s);

    // Turns the tab into a cloud project. A document saved locally then no longer counts as
    // finished, because the cloud has not confirmed it.
    f.page->viewState.cloudProjectId = u"p"_s;
    f.page->viewState.cloudOwnerId = u"me"_s;
    // Clearing the selection leaves the document as it is but makes the editor send a notice, and
    // that refreshes the status.
    editor->select(std::nullopt);
    EXPECT_EQ(f.page->statusObject.text(), u"Shranjeno lokalno · čaka na potrditev Cloud."_s);
    EXPECT_TRUE(f.page->sync.log.contains(u"publish"_s));

    editor->markCloudSnapshotSaved(editor->document(), std::nullopt, capture.sha256);
    EXPECT_EQ(f.page->statusObject.text(), u"Urejeni dokument je shranjen."_s);

    // An undo back to the published state reaches the publish schedule too, which cancels the
    // publish the edit armed.
    ASSERT_TRUE(editor->addText(NormalizedPoint{ 0.25, 0.25 }, u"Vlaga"_s));
    // Emptied after the new edit, so the publish entry found below can come from the undo alone.
    f.page->sync.log.clear();
    editor->undo();
    ASSERT_FALSE(editor->hasUnpublishedChanges());
    EXPECT_TRUE(f.page->sync.log.contains(u"publish"_s));

    f.page->tabs.first()->draftSaveFailed = true;
    f.page->tabs.first()->status = u"Osnutka ni bilo mogoče shraniti."_s;
    f.page->statusObject.setStatus(u"Osnutka ni bilo mogoče shraniti."_s, true);
    // The same notice as before, now with a failed save on the tab. It must not replace the error
    // with a text that says the edit is kept.
    editor->select(std::nullopt);
    EXPECT_EQ(f.page->statusObject.text(), u"Osnutka ni bilo mogoče shraniti."_s);
    EXPECT_TRUE(f.page->statusObject.isError());
}

// The capture with its edits applied is built once and reused until the document changes. The
// build counter shows the reuse, which equal results alone would not.
TEST(EffectiveCapture, IsReusedUntilAnEdit)
{
    WorkspaceFixture f;
    const ViewerCapture capture = captureOf(u"c"_s);
    f.open({ capture });
    f.page->account = u"me"_s;
    CaptureSelectionController &selection = f.workspace->selection();
    EXPECT_EQ(selection.effectiveCapture(capture), capture); // no editor: the capture itself

    std::shared_ptr<ViewerEditController> editor = selection.ensureEditorFor(capture);
    const ViewerCapture before = selection.effectiveCapture(capture);
    EXPECT_EQ(selection.effectiveCapture(capture), before);
    // One build for the two calls above; the call made before there was an editor added none.
    EXPECT_EQ(selection.effectiveCache().buildCount(), 1);

    editor->setTool(ViewerEditorTool::text);
    ASSERT_TRUE(editor->addText(NormalizedPoint{ 0.2, 0.2 }, u"Vrata"_s));
    const ViewerCapture after = selection.effectiveCapture(capture);
    EXPECT_EQ(after.capture.document, editor->document());
    EXPECT_EQ(selection.effectiveCapture(capture), after);
    // A lower bound, since how many builds an edit takes is left open. The exact number is taken
    // next, and one more call must not raise it.
    EXPECT_GE(selection.effectiveCache().buildCount(), 2);
    const int builds = selection.effectiveCache().buildCount();
    selection.effectiveCapture(capture);
    EXPECT_EQ(selection.effectiveCache().buildCount(), builds);
}

// Hiding a layer on screen does not remove it: both layers stay in the visible document, and the
// one left out is marked as not visible.
TEST(VisibleDocument, ShowsOnlyTheLayersOnScreen)
{
    WorkspaceFixture f;
    ViewerCapture capture = captureOf(u"c"_s);
    SketchLayer second = capture.capture.document.layers.front();
    // The copied layer needs an id of its own, because visibility is kept by layer id.
    second.id = u"second"_s;
    capture.capture.document.layers.push_back(second);
    f.open({ capture });
    f.show(capture);
    // Showing the capture has put both layers in the visible set, so the next line really hides
    // the first.
    EXPECT_EQ(f.page->viewState.visibleLayerIds.value(u"c"_s).size(), 2);
    f.page->viewState.visibleLayerIds[u"c"_s] = { u"second"_s };
    const std::optional<MeasurementDocument> visible = f.workspace->selection().visibleDocument();
    ASSERT_TRUE(visible);
    EXPECT_FALSE(visible->layers.at(0).isVisible);
    EXPECT_TRUE(visible->layers.at(1).isVisible);
    EXPECT_EQ(f.workspace->selection().visibleCapture()->capture.document, *visible);
}

} // namespace
