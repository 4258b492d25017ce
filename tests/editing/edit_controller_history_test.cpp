// Undo and redo, the change log, saved and published states, recovered drafts and line
// alignment.

#include "editing/edit_controller.h"

#include "base/failure.h"
#include "editing/edit_controller_fixtures.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

// Keeps the order of the log, so a test's expected list has to name the newest change first.
QStringList labels(const QList<ViewerEditChange> &changes)
{
    QStringList result;
    for (const ViewerEditChange &change : changes) {
        result << change.label;
    }
    return result;
}

// Draws one line and returns whether it was added.
bool drawLine(ViewerEditController &controller, NormalizedPoint start, NormalizedPoint end)
{
    // The line tool stays active afterwards, so a test that goes on to select or drag switches the
    // tool itself.
    controller.setTool(ViewerEditorTool::line);
    controller.beginLineDraft(start);
    controller.updateLineDraft(end);
    return controller.commitLineDraft();
}

// Passes only if the operation throws a FormatException with exactly this message. An operation
// that returns normally is recorded as a non-fatal failure, so the calls after it still run; an
// exception of another type isn't caught here.
template <typename Operation>
void expectFormatFailure(Operation operation, const QString &message)
{
    try {
        operation();
        ADD_FAILURE() << "no failure, expected " << message.toStdString();
    } catch (const FormatException &error) {
        EXPECT_EQ(error.message(), message);
    }
}

MeasurementDocument ofOtherCapture(MeasurementDocument document)
{
    // Only the capture id changes. The content stays that of the given document, so a refusal
    // can't be blamed on invalid elements.
    document.captureId = QStringLiteral("capture-2");
    return document;
}

} // namespace

TEST(EditControllerHistoryTest, ContentSignatureIgnoresRevisionAndTime)
{
    MeasurementDocument later = sampleDocument();
    later.revision = 42;
    later.updatedAt = Instant::fromMilliseconds(1800000000000);
    EXPECT_EQ(ViewerEditController::contentSignature(later),
        ViewerEditController::contentSignature(sampleDocument()));
    // The key itself must be absent from the signature, which rules out that two different
    // revisions merely compare equal.
    EXPECT_FALSE(
        ViewerEditController::contentSignature(later).contains(QStringLiteral("\"revision\"")));

    // The counter-check: a real content change must alter the signature, otherwise the equality
    // above would also hold for a constant.
    later.textNotes[0].text = QStringLiteral("Drugače");
    EXPECT_NE(ViewerEditController::contentSignature(later),
        ViewerEditController::contentSignature(sampleDocument()));
}

TEST(EditControllerHistoryTest, UndoOnAFreshSessionDoesNothing)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    ChangeCounter counter(controller);
    controller.undo();
    controller.redo();
    EXPECT_FALSE(controller.canUndo());
    EXPECT_FALSE(controller.canRedo());
    // With both stacks empty, the two calls must not even notify, and the full comparison below
    // also covers revision and timestamp.
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(controller.document(), sampleDocument());
}

TEST(EditControllerHistoryTest, CommitUndoRedoGrowTheRevisionAndLogNewestFirst)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    controller.setTool(ViewerEditorTool::text);
    ASSERT_TRUE(controller.addText({ 0.5, 0.5 }, QStringLiteral("Zapis")));
    const MeasurementDocument committed = controller.document();

    controller.undo();
    // Compared by signature and not by the whole document, because undo restores the content but
    // gives it a new, higher revision.
    EXPECT_EQ(ViewerEditController::contentSignature(controller.document()),
        ViewerEditController::contentSignature(sampleDocument()));
    EXPECT_FALSE(controller.selection());
    EXPECT_TRUE(controller.canRedo());

    controller.redo();
    EXPECT_EQ(ViewerEditController::contentSignature(controller.document()),
        ViewerEditController::contentSignature(committed));
    EXPECT_FALSE(controller.selection());

    // Undo and redo are logged as changes of their own, with a prefix before the original label.
    // Revisions therefore run 1 for the commit, 2 for the undo and 3 for the redo, while index 0
    // holds the newest entry.
    const QList<ViewerEditChange> changes = controller.changes();
    EXPECT_EQ(labels(changes),
        (QStringList{ QStringLiteral("Ponovi: Dodan zapis"),
            QStringLiteral("Razveljavi: Dodan zapis"), QStringLiteral("Dodan zapis") }));
    EXPECT_EQ(changes[2].revision, 1);
    EXPECT_EQ(changes[1].revision, 2);
    EXPECT_EQ(changes[0].revision, 3);
    EXPECT_EQ(controller.document().revision, 3);
    // The document's timestamp is the one logged with the latest change, so the two can't drift
    // apart.
    EXPECT_EQ(controller.document().updatedAt, changes[0].changedAt);
    EXPECT_FALSE(controller.document().updatedAt.isUtc) << "local time";
}

TEST(EditControllerHistoryTest, UndoAndRedoAreRefusedWhileADragRuns)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    controller.setTool(ViewerEditorTool::select);
    controller.select(SketchSelection{ SketchElementKind::text, 0 });
    // Two edits and one undo leave one step on each stack. Without them, undo and redo would have
    // nothing to do, and a refusal during the drag couldn't be told from an empty stack.
    ASSERT_TRUE(controller.updateSelectedText(QStringLiteral("Prva")));
    ASSERT_TRUE(controller.updateSelectedText(QStringLiteral("Druga")));
    controller.undo(); // one step each way to take

    const SketchSelection marker{ SketchElementKind::marker, 0 };
    ASSERT_TRUE(controller.beginDrag({ marker, std::nullopt, std::nullopt }, { 0.7, 0.7 }));
    controller.updateDrag({ 0.6, 0.6 });
    // Taken in the middle of the drag, after the marker has been moved, so the loop also proves
    // that a refused step doesn't reset the moving element.
    const MeasurementDocument dragged = controller.document();
    const QList<ViewerEditChange> changesBefore = controller.changes();
    for (const auto &[name, step] : { std::pair{ "undo", &ViewerEditController::undo },
             std::pair{ "redo", &ViewerEditController::redo } }) {
        SCOPED_TRACE(name);
        (controller.*step)();
        EXPECT_TRUE(controller.isDragging());
        EXPECT_EQ(controller.document(), dragged);
        EXPECT_EQ(controller.undoCount(), 1);
        EXPECT_EQ(controller.redoCount(), 1);
        EXPECT_EQ(controller.changes().size(), changesBefore.size());
    }

    // Once the drag is committed, undo takes back the drag alone.
    controller.endDrag();
    // One remaining text edit plus the committed drag make two steps. Undoing the drag must bring
    // the marker back and still leave the first text edit in place.
    ASSERT_EQ(controller.undoCount(), 2);
    controller.undo();
    EXPECT_EQ(controller.document().markers, sampleDocument().markers);
    EXPECT_EQ(controller.document().textNotes[0].text, QStringLiteral("Prva"));
}

TEST(EditControllerHistoryTest, AScenarioUndoneToTheStartAndRedoneToTheEnd)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    // The end points are 0.0005 apart, which is refused as too short. A refused draft logs
    // nothing, which is why the expected list below has six entries and not seven.
    ASSERT_FALSE(drawLine(controller, { 0.2, 0.2 }, { 0.2005, 0.2 })) << "too short";
    ASSERT_TRUE(drawLine(controller, { 0.2, 0.2 }, { 0.6, 0.25 }));
    controller.setTool(ViewerEditorTool::select);
    // New lines are appended, so the sample's line count, 6, is the index of the line just drawn.
    const int newLine = static_cast<int>(sampleDocument().lines.size());
    ASSERT_TRUE(controller.beginDrag(
        { { SketchElementKind::line, newLine }, false, std::nullopt }, { 0.6, 0.25 }));
    // The target lies outside the photo on purpose: x 1.2 is limited to 1 while y 0.3 is kept, as
    // the check on the last line's end shows.
    controller.updateDrag({ 1.2, 0.3 });
    controller.endDrag();
    controller.select(SketchSelection{ SketchElementKind::line, newLine });
    ASSERT_TRUE(controller.updateSelectedLine(
        { .valueMm = 2400, .displayUnit = MeasurementUnit::centimeter }));
    controller.setSelectedLayer(kSpareLayerId);
    controller.select(SketchSelection{ SketchElementKind::marker, 0 });
    ASSERT_TRUE(controller.removeSelected());
    ASSERT_TRUE(controller.createLayer(QStringLiteral("Vodovod"), SketchLineColor::cyan));
    const MeasurementDocument end = controller.document();

    // Six commits, newest first. Changing the tool or the selection adds no entry, and the
    // finished drag counts as one change.
    const QStringList expected{
        QStringLiteral("Dodan sloj Vodovod"),
        QStringLiteral("Izbrisana oznaka"),
        QStringLiteral("Črta prestavljena na sloj"),
        QStringLiteral("Urejena merilna črta"),
        QStringLiteral("Premaknjena merilna črta"),
        QStringLiteral("Dodana merilna črta"),
    };
    EXPECT_EQ(labels(controller.changes()), expected);
    EXPECT_EQ(controller.document().lines.back().end, (NormalizedPoint{ 1, 0.3 }));

    while (controller.canUndo()) {
        controller.undo();
    }
    EXPECT_EQ(ViewerEditController::contentSignature(controller.document()),
        ViewerEditController::contentSignature(sampleDocument()));
    // The revision has grown to 12 by now, six commits and six undos, yet the session is clean,
    // because content decides and not the revision.
    EXPECT_FALSE(controller.isDirty());
    EXPECT_FALSE(controller.hasUnpublishedChanges());
    EXPECT_EQ(controller.redoCount(), 6);

    while (controller.canRedo()) {
        controller.redo();
    }
    EXPECT_EQ(ViewerEditController::contentSignature(controller.document()),
        ViewerEditController::contentSignature(end));
    // Six commits, six undos and six redos each add one to the revision and one entry to the log,
    // so both reach 18.
    EXPECT_EQ(controller.document().revision, 6 + 6 + 6);
    EXPECT_EQ(controller.changes().size(), 18);
    EXPECT_EQ(controller.changes().front().label, QStringLiteral("Ponovi: Dodan sloj Vodovod"));
}

TEST(EditControllerHistoryTest, ACommitAfterAnUndoEmptiesTheRedoStack)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    ASSERT_TRUE(drawLine(controller, { 0.1, 0.1 }, { 0.3, 0.1 }));
    controller.undo();
    ASSERT_TRUE(controller.canRedo());
    // Starts a new branch of history. The undone line must no longer be redoable, as its snapshot
    // doesn't contain the line drawn here.
    ASSERT_TRUE(drawLine(controller, { 0.1, 0.8 }, { 0.3, 0.8 }));
    EXPECT_FALSE(controller.canRedo());
}

TEST(EditControllerHistoryTest, UndoStackKeepsTwoHundredSnapshots)
{
    ViewerEditController controller(emptyDocument(), kPhotoSha256, 4000, 3000);
    // The added note is selected at once, so the edits in the loop reach it without a call to
    // select.
    ASSERT_TRUE(controller.addText({ 0.5, 0.5 }, QStringLiteral("0")));
    for (int i = 1; i <= 200; ++i) {
        ASSERT_TRUE(controller.updateSelectedText(QString::number(i)));
    }
    // One addition and 200 edits make 201 commits, one more than the stack holds. The oldest
    // snapshot, the empty document, is dropped, while the change log still keeps all 201 entries.
    EXPECT_EQ(controller.undoCount(), 200);
    EXPECT_EQ(controller.changes().size(), 201);
    while (controller.canUndo()) {
        controller.undo();
    }
    ASSERT_EQ(controller.document().textNotes.size(), 1u)
        << "the first change can no longer be undone";
    // 200 undos lead from text 200 back to text 0, the state just after the note was added.
    EXPECT_EQ(controller.document().textNotes[0].text, QStringLiteral("0"));
}

TEST(EditControllerHistoryTest, ChangeLogKeepsFiveHundredCommits)
{
    ViewerEditController controller(emptyDocument(), kPhotoSha256, 4000, 3000);
    ASSERT_TRUE(controller.addText({ 0.5, 0.5 }, QStringLiteral("0")));
    // Together with the addition this makes 505 commits. The log keeps the last 500, so revisions
    // 1 to 5 fall out and 6 is the oldest one left.
    for (int i = 1; i < 505; ++i) {
        ASSERT_TRUE(controller.updateSelectedText(QString::number(i)));
    }
    EXPECT_EQ(controller.changes().size(), 500);
    EXPECT_EQ(controller.changes().back().revision, 6);
    EXPECT_EQ(controller.changes().front().revision, 505);
}

TEST(EditControllerHistoryTest, EditingBackAndForthIsCleanWithoutSaving)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    controller.select(SketchSelection{ SketchElementKind::area, 0 });
    ASSERT_TRUE(controller.updateSelectedArea(QStringLiteral("Kuhinja")));
    EXPECT_TRUE(controller.isDirty());
    EXPECT_TRUE(controller.hasUnpublishedChanges());
    // Typing the original label back is a second commit, so the revision becomes 2, but the
    // content equals the saved and published state again.
    ASSERT_TRUE(controller.updateSelectedArea(QStringLiteral("Soba")));
    EXPECT_FALSE(controller.isDirty());
    EXPECT_FALSE(controller.hasUnpublishedChanges());
    EXPECT_EQ(controller.document().revision, 2);
}

TEST(EditControllerHistoryTest, SavedAndPublishedStatesFollowSaves)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    ASSERT_TRUE(drawLine(controller, { 0.1, 0.1 }, { 0.3, 0.1 }));
    // Copied before the save is reported, as a caller would hold the snapshot it wrote while the
    // session may move on.
    const MeasurementDocument written = controller.document();

    ChangeCounter counter(controller);
    controller.markSnapshotSaved(written);
    EXPECT_EQ(counter.take(), 1);
    EXPECT_FALSE(controller.isDirty());
    // A local save doesn't touch the published state, which still lacks the drawn line.
    EXPECT_TRUE(controller.hasUnpublishedChanges());
    EXPECT_EQ(controller.savedDocument(), written);
    EXPECT_EQ(controller.savedPhotoSha256(), kPhotoSha256);

    // The user kept editing while the save ran: the session stays dirty.
    ASSERT_TRUE(drawLine(controller, { 0.1, 0.9 }, { 0.3, 0.9 }));
    controller.markSnapshotSaved(written);
    EXPECT_TRUE(controller.isDirty());
    // The session is now at a higher revision than the written snapshot but has the same content,
    // which is enough to count as saved.
    controller.undo();
    EXPECT_FALSE(controller.isDirty()) << "undo reached the saved content";

    // Drops the notifications from the drawing, saving and undoing above, so the next check sees
    // only the publish.
    counter.take();
    controller.markCloudSnapshotSaved(written, std::nullopt, kPhotoSha256);
    EXPECT_EQ(counter.take(), 1);
    EXPECT_FALSE(controller.hasUnpublishedChanges());
    EXPECT_EQ(controller.cloudDocument(), written);

    // A saved photo that differs from the session's photo leaves the session dirty.
    controller.markSnapshotSaved(written, kOtherPhotoSha256);
    EXPECT_TRUE(controller.isDirty());
    // The local and the published photo hash are tracked separately: the publish above named the
    // session's own photo, so a differing local one leaves that state alone.
    EXPECT_FALSE(controller.hasUnpublishedChanges());
}

TEST(EditControllerHistoryTest, PublishingANewCaptureClearsItsCreateFlagAndCountsAsSaved)
{
    // The last argument opens the session as a capture that must first be created in the cloud;
    // the publish below clears that flag.
    ViewerEditController controller(emptyDocument(), kPhotoSha256, 4000, 3000, true);
    ASSERT_TRUE(controller.addText({ 0.5, 0.5 }, QStringLiteral("Zapis")));
    EXPECT_TRUE(controller.isDirty());
    controller.markCloudSnapshotSaved(controller.document(), std::nullopt, kPhotoSha256);
    EXPECT_FALSE(controller.requiresCloudCreate());
    EXPECT_FALSE(controller.hasUnpublishedChanges());
    // No local save was reported in this test. Publishing alone moved the saved state to the
    // published document.
    EXPECT_FALSE(controller.isDirty());
    EXPECT_EQ(controller.savedDocument(), controller.document());
}

TEST(EditControllerHistoryTest, SavedStatesRefuseDocumentsOfAnotherCapture)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    ASSERT_TRUE(drawLine(controller, { 0.1, 0.1 }, { 0.3, 0.1 }));
    // Made from the edited document, so it differs from the session in its capture id alone.
    const MeasurementDocument foreign = ofOtherCapture(controller.document());
    ChangeCounter counter(controller);
    expectFormatFailure([&] { controller.markSnapshotSaved(foreign); },
        QStringLiteral("Shranjeni dokument ne pripada fotografiji."));
    expectFormatFailure(
        [&] { controller.markCloudSnapshotSaved(foreign, std::nullopt, kPhotoSha256); },
        QStringLiteral("Cloud dokument ne pripada fotografiji."));
    expectFormatFailure(
        [&] { controller.restoreDraft(foreign, sampleDocument(), std::nullopt, std::nullopt); },
        QStringLiteral("Osnutek ne pripada fotografiji."));
    // The saved document is checked as well as the draft, so one matching capture id out of two
    // isn't enough.
    expectFormatFailure(
        [&] { controller.restoreDraft(sampleDocument(), foreign, std::nullopt, std::nullopt); },
        QStringLiteral("Osnutek ne pripada fotografiji."));
    expectFormatFailure([&] { controller.applyKorvaneAlignment(foreign, {}); },
        QStringLiteral("Poravnava ne pripada izbrani fotografiji."));
    // A refusal must come before any state changes: five refused calls, no notification, and the
    // saved and published documents are still the initial ones.
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(controller.savedDocument(), sampleDocument());
    EXPECT_EQ(controller.cloudDocument(), sampleDocument());
    EXPECT_TRUE(controller.isDirty());
}

TEST(EditControllerHistoryTest, RestoreDraftInstallsTheDraftAndItsSavedState)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    MeasurementDocument saved = sampleDocument();
    saved.revision = 4;
    saved.textNotes[0].text = QStringLiteral("Shranjeno");
    // Draft and saved state differ in revision and note text, so the checks below would notice if
    // the two were swapped.
    MeasurementDocument draft = saved;
    draft.revision = 7;
    draft.textNotes[0].text = QStringLiteral("Osnutek");

    ChangeCounter counter(controller);
    controller.restoreDraft(draft, saved, kOtherPhotoSha256, std::nullopt);
    // The document, its saved state and the photo hash are installed together under one
    // notification, so listeners aren't told of a half-restored session.
    EXPECT_EQ(counter.count(), 1);
    EXPECT_EQ(controller.document(), draft) << "the draft keeps its revision";
    EXPECT_EQ(controller.savedDocument(), saved);
    EXPECT_EQ(controller.savedSignature(), ViewerEditController::contentSignature(saved));
    EXPECT_EQ(controller.savedPhotoSha256(), kOtherPhotoSha256);
    EXPECT_EQ(controller.cloudDocument(), sampleDocument());
    EXPECT_TRUE(controller.isDirty());
    EXPECT_TRUE(controller.hasUnpublishedChanges());
    // Restoring isn't a commit: it adds no undo step, and the revision stays at the draft's 7.
    EXPECT_FALSE(controller.canUndo());

    controller.restoreDraft(saved, saved, std::nullopt, std::nullopt);
    EXPECT_FALSE(controller.isDirty());
    // Without a given hash, the saved photo falls back to the session's own, replacing the one set
    // by the first restore. Equal documents and equal photos then make the session clean.
    EXPECT_EQ(controller.savedPhotoSha256(), kPhotoSha256);
}

TEST(EditControllerHistoryTest, RestoreDraftValidatesBothDocuments)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    MeasurementDocument broken = sampleDocument();
    // A note without text breaks the document rules. It is passed once as the draft and once as
    // the saved state, because either must be refused.
    broken.textNotes[0].text = QString();
    expectFormatFailure(
        [&] { controller.restoreDraft(broken, sampleDocument(), std::nullopt, std::nullopt); },
        QStringLiteral("A text note is invalid."));
    expectFormatFailure(
        [&] { controller.restoreDraft(sampleDocument(), broken, std::nullopt, std::nullopt); },
        QStringLiteral("A text note is invalid."));
    EXPECT_EQ(controller.document(), sampleDocument());
}

// ---- line alignment -------------------------------------------------------------------

namespace {

// The sample document with every line shifted down by `dy`, as the perspective editor
// would hand back re-aligned lines.
MeasurementDocument alignedSample(double dy)
{
    MeasurementDocument aligned = sampleDocument();
    // Hidden and locked lines are shifted too, so the choice of which lines to accept is left to
    // the controller under test.
    for (MeasurementLine &line : aligned.lines) {
        line.start.y += dy;
        line.end.y += dy;
        // The anchors are optional values, so they may only be dereferenced on an anchored line.
        if (line.isAnchored()) {
            line.korvaneStartAnchor->y += dy;
            line.korvaneEndAnchor->y += dy;
        }
    }
    return aligned;
}

} // namespace

TEST(EditControllerHistoryTest, AlignmentMovesOnlyFreeLinesAndUncalibratesTheirAreas)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    EXPECT_TRUE(controller.applyKorvaneAlignment(alignedSample(0.01), {}));
    const MeasurementDocument &after = controller.document();
    const MeasurementDocument before = sampleDocument();
    // A shift of 0.01 takes the plain line from 0.2 to 0.21 and the anchored one from 0.5 to 0.51.
    // The small tolerance absorbs floating-point rounding.
    EXPECT_NEAR(after.lines[kPlainLine].start.y, 0.21, 1e-12);
    EXPECT_NEAR(after.lines[kAnchoredLine].end.y, 0.51, 1e-12);
    // The aligned document still carries anchors, node ids and the orthogonal flag, but a line
    // that was moved freely no longer follows them, so the controller drops them.
    EXPECT_FALSE(after.lines[kAnchoredLine].korvaneStartAnchor);
    EXPECT_FALSE(after.lines[kAnchoredLine].startNodeId);
    EXPECT_FALSE(after.lines[kAnchoredLine].isOrthogonalKorvane);
    for (const int untouched :
        { kHiddenFlagLine, kLockedLine, kLineOnHiddenLayer, kLineOnLockedLayer }) {
        SCOPED_TRACE(untouched);
        EXPECT_EQ(after.lines[untouched], before.lines[untouched]);
    }
    // The area takes its scale from the plain line. That line moved, so the scale is cleared, even
    // though a pure shift leaves its length at 0.4.
    EXPECT_FALSE(after.areas[0].scaleMmPerNormalizedUnit);
    EXPECT_EQ(controller.changes().front().label,
        QStringLiteral("Kotirne črte poravnane z robom fotografije"));
    // Both moved lines and the cleared scale form a single undo step.
    EXPECT_EQ(controller.undoCount(), 1);
}

TEST(EditControllerHistoryTest, AlignmentRespectsSelectionHiddenIdsAndLockedNodes)
{
    struct Case
    {
        const char *name;
        std::optional<SketchSelection> selection;
        QSet<QString> hiddenLineIds;
        std::set<QString> lockedNodeIds;
        bool plainMoves;
        bool anchoredMoves;
    };
    // In each case at least one line may move, so the alignment returns true throughout. A
    // selected line limits the move to itself, while a selected marker limits nothing; one locked
    // node out of two is enough to hold the anchored line.
    const Case cases[] = {
        { "selected plain line", SketchSelection{ SketchElementKind::line, kPlainLine }, {}, {},
            true, false },
        { "selected marker", SketchSelection{ SketchElementKind::marker, 0 }, {}, {}, true, true },
        { "plain line hidden in the view", std::nullopt, { QStringLiteral("line-plain") }, {},
            false, true },
        { "locked end node", std::nullopt, {}, { QStringLiteral("node-b") }, true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MeasurementDocument document = sampleDocument();
        document.lockedNodeIds = c.lockedNodeIds;
        MeasurementDocument aligned = alignedSample(0.01);
        // Set in both documents, so that they differ in line positions and not in their locks.
        aligned.lockedNodeIds = c.lockedNodeIds;
        ViewerEditController controller(document, kPhotoSha256, 4000, 3000);
        controller.select(c.selection);
        EXPECT_TRUE(controller.applyKorvaneAlignment(aligned, c.hiddenLineIds));
        const MeasurementDocument &after = controller.document();
        // An exact comparison is right here: a line that is held back must keep its coordinates
        // unchanged, and a moved one differs by 0.01.
        EXPECT_EQ(after.lines[kPlainLine].start != document.lines[kPlainLine].start, c.plainMoves);
        EXPECT_EQ(after.lines[kAnchoredLine].start != document.lines[kAnchoredLine].start,
            c.anchoredMoves);
    }
}

TEST(EditControllerHistoryTest, AlignmentBelowTheToleranceCommitsNothing)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    ChangeCounter counter(controller);
    // 2 * 4e-8 per line stays under 1e-7 in total.
    EXPECT_FALSE(controller.applyKorvaneAlignment(alignedSample(4e-8), {}));
    EXPECT_FALSE(controller.canUndo());
    EXPECT_EQ(counter.count(), 0);
    // Here 2 * 6e-8 gives 1.2e-7, just over the limit, so the same lines are now committed. The
    // refused call before it left the document as it was, so its shift doesn't add to this one.
    EXPECT_TRUE(controller.applyKorvaneAlignment(alignedSample(6e-8), {}));
}
