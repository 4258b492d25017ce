// Perspective corrections: the corrected photo travels with the document through commits,
// undo and redo, and decides the session's photo SHA-256.

#include "editing/edit_controller.h"

#include "base/failure.h"
#include "editing/edit_controller_fixtures.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

// The tests compare these bytes for identity, so they need not form a real image.
const QByteArray kShownPhoto = QByteArrayLiteral("original jpeg");

// The sample document as the perspective editor re-projects it.
MeasurementDocument reprojected()
{
    // The moved text note is the difference from the sample, so its position tells which of the
    // two documents is in force.
    MeasurementDocument document = sampleDocument();
    document.textNotes[0].position = { 0.35, 0.65 };
    return document;
}

} // namespace

TEST(EditControllerPhotoTest, CorrectionIsOneUndoableStepWithItsPhoto)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    ChangeCounter counter(controller);
    // The document, the bytes shown before the correction and the corrected photo go in together,
    // so that one commit and one undo cover them.
    controller.applyPhotoCorrection(reprojected(), kShownPhoto, correctedPhoto());
    EXPECT_EQ(counter.take(), 1);
    EXPECT_EQ(controller.photoEdit(), correctedPhoto());
    EXPECT_EQ(controller.uncorrectedPhotoBytes(), kShownPhoto);
    EXPECT_EQ(controller.document().textNotes[0].position, (NormalizedPoint{ 0.35, 0.65 }));
    EXPECT_EQ(controller.document().revision, 1);
    EXPECT_EQ(
        controller.changes().front().label, QStringLiteral("Popravljena perspektiva fotografije"));
    EXPECT_TRUE(controller.isDirty());

    controller.undo();
    // Undo takes the photo away along with the document change, so content and photo match the
    // saved state again and the session is not dirty.
    EXPECT_FALSE(controller.photoEdit());
    EXPECT_EQ(ViewerEditController::contentSignature(controller.document()),
        ViewerEditController::contentSignature(sampleDocument()));
    EXPECT_FALSE(controller.isDirty());
    // These bytes outlive the undo, so their presence does not mean that a correction is in force;
    // photoEdit() tells that.
    EXPECT_EQ(controller.uncorrectedPhotoBytes(), kShownPhoto) << "kept for showing";

    // Redo has to restore the photo as well as the positions, since the re-projected positions fit
    // the corrected photo.
    controller.redo();
    EXPECT_EQ(controller.photoEdit(), correctedPhoto());
    EXPECT_EQ(controller.document().textNotes[0].position, (NormalizedPoint{ 0.35, 0.65 }));
}

TEST(EditControllerPhotoTest, TheFirstUncorrectedPhotoIsKept)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    controller.applyPhotoCorrection(reprojected(), kShownPhoto, correctedPhoto());
    // The second correction passes other bytes, namely those of an already corrected photo. They
    // are ignored, because the first call has stored the real original, but the correction still
    // adds its own undo step.
    controller.applyPhotoCorrection(
        sampleDocument(), QByteArrayLiteral("first corrected png"), correctedPhoto());
    EXPECT_EQ(controller.uncorrectedPhotoBytes(), kShownPhoto);
    EXPECT_EQ(controller.undoCount(), 2);
}

TEST(EditControllerPhotoTest, LaterEditsKeepThePhotoAndUndoPassesItBack)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    controller.applyPhotoCorrection(reprojected(), kShownPhoto, correctedPhoto());
    controller.select(SketchSelection{ SketchElementKind::text, 0 });
    ASSERT_TRUE(controller.updateSelectedText(QStringLiteral("Po popravku")));
    EXPECT_EQ(controller.photoEdit(), correctedPhoto());
    // There are two commits. The first undo takes back the text and returns to a state that
    // already had the corrected photo; the second takes back the correction itself.
    controller.undo();
    EXPECT_EQ(controller.photoEdit(), correctedPhoto()) << "only undoing the correction drops it";
    controller.undo();
    EXPECT_FALSE(controller.photoEdit());
}

TEST(EditControllerPhotoTest, CorrectionOfAnotherCaptureIsRefused)
{
    const QString message = QStringLiteral("Popravek ne pripada izbrani fotografiji.");
    MeasurementDocument foreign = reprojected();
    foreign.captureId = QStringLiteral("capture-2");
    struct Case
    {
        const char *name;
        MeasurementDocument document;
        ViewerPhotoEdit edit;
    };
    // Either mismatch alone is enough for a refusal: the document may name another capture, or the
    // photo edit may.
    const Case cases[] = {
        { "document of another capture", foreign, correctedPhoto() },
        { "photo of another capture", reprojected(), correctedPhoto(QStringLiteral("capture-2")) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
        try {
            controller.applyPhotoCorrection(c.document, kShownPhoto, c.edit);
            ADD_FAILURE() << "the correction was accepted";
        } catch (const FormatException &error) {
            EXPECT_EQ(error.message(), message);
        }
        // The captures are compared before anything is kept, so a refused correction leaves no
        // photo, no original bytes and no undo step.
        EXPECT_FALSE(controller.photoEdit());
        EXPECT_FALSE(controller.uncorrectedPhotoBytes());
        EXPECT_FALSE(controller.canUndo());
    }
}

TEST(EditControllerPhotoTest, PublishedPhotoCountsForBothSavedStates)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    controller.applyPhotoCorrection(reprojected(), kShownPhoto, correctedPhoto());
    EXPECT_TRUE(controller.hasUnpublishedChanges());

    // Publishing also counts as saving: the call sets the cloud photo and the saved SHA-256, so
    // neither unpublished nor unsaved changes remain.
    controller.markCloudSnapshotSaved(controller.document(), correctedPhoto(), kOtherPhotoSha256);
    EXPECT_EQ(controller.cloudPhotoEdit(), correctedPhoto());
    EXPECT_EQ(controller.savedPhotoSha256(), kOtherPhotoSha256);
    EXPECT_FALSE(controller.hasUnpublishedChanges());
    EXPECT_FALSE(controller.isDirty());

    // Undoing the published correction is an unpublished change of the photo alone.
    controller.undo();
    // The undo put the session back to the sample document without a corrected photo. The saved
    // state set here has the re-projected document and the other SHA-256, so the session differs
    // from it.
    controller.markSnapshotSaved(reprojected(), kOtherPhotoSha256);
    EXPECT_TRUE(controller.isDirty());
}

TEST(EditControllerPhotoTest, RecoveredDraftBringsItsPhoto)
{
    ViewerEditController controller(sampleDocument(), kPhotoSha256, 4000, 3000);
    // The recovered draft differs from the sample document, which makes the session dirty.
    // Recovery is a starting point and not an edit, so there is nothing to undo.
    controller.restoreDraft(reprojected(), sampleDocument(), std::nullopt, correctedPhoto());
    EXPECT_EQ(controller.photoEdit(), correctedPhoto());
    EXPECT_TRUE(controller.isDirty());
    EXPECT_FALSE(controller.canUndo());
}

TEST(EditControllerPhotoTest, EndpointDragsReprojectWithThePendingPhotosSize)
{
    // An aligned anchored line: its re-projection depends on the photo's aspect ratio.
    MeasurementDocument document = sampleDocument();
    MeasurementLine &line = document.lines[kAnchoredLine];
    line.isOrthogonalKorvane = false;
    line.start = { 0.6, 0.5 };
    line.end = { 0.9, 0.45 };
    line.korvaneStartAnchor = NormalizedPoint{ 0.6, 0.55 };
    line.korvaneEndAnchor = NormalizedPoint{ 0.9, 0.5 };
    line.startNodeId.reset();
    line.endNodeId.reset();
    // This copy is taken before the controller exists, so the expected results below are computed
    // from the line as it was before the drag.
    const MeasurementLine original = line;
    const NormalizedPoint target{ 0.8, 0.2 };

    ViewerEditController controller(document, kPhotoSha256, 4000, 3000);
    controller.applyPhotoCorrection(document, kShownPhoto, correctedPhoto());
    controller.setTool(ViewerEditorTool::select);
    // The press lies exactly on the end of the line, and the false here matches the false given to
    // copyWithMeasurementEndpoint() below.
    ASSERT_TRUE(controller.beginDrag(
        { { SketchElementKind::line, kAnchoredLine }, false, std::nullopt }, { 0.9, 0.45 }));
    controller.updateDrag(target);
    const MeasurementLine &dragged = controller.document().lines[kAnchoredLine];
    // The expected size is 1000 by 3000, not the 4000 by 3000 given to the constructor. The moved
    // line can be read from document() while the drag is still open.
    EXPECT_EQ(dragged, original.copyWithMeasurementEndpoint(target, false, 1000, 3000));
    // This guards the test itself: if both sizes gave the same line, the check above could not
    // tell which one was used.
    EXPECT_NE(dragged, original.copyWithMeasurementEndpoint(target, false, 4000, 3000));
}
