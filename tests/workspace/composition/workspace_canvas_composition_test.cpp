/*
 * Checks the model the canvas composition builds from page state: navigation, floor plan overlay,
 * canvas callbacks, empty states, drop hint, back button and hover preview. No widget is created;
 * a test fills the fixture, calls build() and reads the result, or invokes a callback from it and
 * reads the log of a recording fake. Each model is a snapshot, so a change of state needs another
 * build, while callbacks taken from an earlier model still act on the live composition. The hover
 * tests pass in their geometry by hand, which keeps the expected coordinates plain arithmetic.
 */
#include "workspace/composition/workspace_empty_state_rules.h"

#include "workspace/composition/composition_fixture.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

// A horizontal line across the photo, from a tenth to nine tenths of its width. The value is given
// in millimetres but shown in centimetres, so 1234 stands for 123.4 cm.
MeasurementLine measuredLine(const QString &id, double valueMm)
{
    MeasurementLine line;
    line.id = id;
    line.start = { 0.1, 0.1 };
    line.end = { 0.9, 0.1 };
    line.valueMm = valueMm;
    line.displayUnit = MeasurementUnit::centimeter;
    line.layerId = defaultSketchLayerId();
    return line;
}

TEST(CanvasComposition, ArrowsLeadOnlyWhereThereIsACaptureToGoTo)
{
    CompositionFixture one;
    const ViewerCapture only = captureOf(u"a"_s);
    one.open({ only });
    one.show(only);
    // With a single capture the whole navigation is absent, not merely its two arrows.
    EXPECT_FALSE(one.build().navigation);

    CompositionFixture two;
    const ViewerCapture first = captureOf(u"a"_s);
    const ViewerCapture second = captureOf(u"b"_s);
    two.open({ first, second });
    two.show(first);
    const auto atFirst = two.build().navigation;
    ASSERT_TRUE(atFirst);
    // Positions count from one. The ends do not wrap around: the first capture has no callback for
    // previous, the second of two none for next.
    EXPECT_EQ(atFirst->position, 1);
    EXPECT_EQ(atFirst->count, 2);
    EXPECT_FALSE(atFirst->onPrevious);
    EXPECT_TRUE(atFirst->onNext);

    two.show(second);
    const auto atSecond = two.build().navigation;
    ASSERT_TRUE(atSecond);
    EXPECT_EQ(atSecond->position, 2);
    EXPECT_TRUE(atSecond->onPrevious);
    EXPECT_FALSE(atSecond->onNext);
}

TEST(CanvasComposition, ACaptureMoveKeepsTheArrowsAndOtherBusyWorkRemovesThem)
{
    CompositionFixture f;
    const ViewerCapture first = captureOf(u"a"_s);
    f.open({ first, captureOf(u"b"_s) });
    f.show(first);
    // The status stays busy for both halves, so the grid operation flag alone decides whether the
    // arrows keep their callbacks.
    f.page->statusObject.setBusy(true);

    f.page->gridOperation = true;
    const auto moving = f.build().navigation;
    ASSERT_TRUE(moving);
    EXPECT_TRUE(moving->onNext);

    f.page->gridOperation = false;
    const auto busy = f.build().navigation;
    ASSERT_TRUE(busy); // the position still shows
    EXPECT_FALSE(busy->onNext);
    EXPECT_FALSE(busy->onPrevious);
}

TEST(CanvasComposition, TheFloorPlanLabelNamesOnlyALineOfTheDocument)
{
    CompositionFixture f;
    ViewerCapture photo = captureOf(u"photo"_s);
    // Set before open() and show(), because the package and the shown capture are each given this
    // object as it is then.
    photo.capture.document.lines = { measuredLine(u"l1"_s, 1234) };
    const ViewerCapture plan = floorPlanOf(u"plan"_s);
    f.open({ plan, photo });
    f.floorPlans->plan = plan.capture;
    f.show(photo);

    struct Case
    {
        int index;
        bool units;
        std::optional<QString> label;
    };
    // The document holds one line, so index 0 is its only valid selection; 1 lies just past the
    // end and -1 before the start. Both must give no label rather than read outside the list. The
    // expected labels come from the line's own formatting, so this test does not pin their
    // wording.
    const Case cases[] = {
        { 0, true, photo.capture.document.lines.front().formattedValueWithUnits(true) },
        { 0, false, photo.capture.document.lines.front().formattedValueWithUnits(false) },
        { 1, true, std::nullopt },
        { -1, true, std::nullopt },
    };
    for (const Case &c : cases) {
        f.page->viewState.selection = SketchSelection{ SketchElementKind::line, c.index };
        f.page->settingsValue.showMeasurementUnits = c.units;
        const auto overlay = f.build().floorPlanOverlay;
        ASSERT_TRUE(overlay);
        EXPECT_EQ(overlay->selectedMeasurementLabel, c.label) << c.index << c.units;
    }
    // Guards the table itself: were both labels equal, the first two rows would pass even if the
    // units setting had no effect.
    EXPECT_NE(cases[0].label, cases[1].label);
}

TEST(CanvasComposition, TheFloorPlanSitsBelowTheEditorToolbarOnlyWhileEditing)
{
    CompositionFixture f;
    const ViewerCapture photo = captureOf(u"photo"_s);
    const ViewerCapture plan = floorPlanOf(u"plan"_s);
    f.open({ plan, photo });
    f.floorPlans->plan = plan.capture;
    f.show(photo);
    // The editor exists before the first build, so an inactive editor there is due to edit mode
    // being off and not to a lack of an editor.
    f.workspace->selection().ensureEditorFor(photo);

    WorkspacePhotoAreaModel viewing = f.build();
    ASSERT_TRUE(viewing.floorPlanOverlay);
    EXPECT_EQ(viewing.floorPlanOverlay->topInset, 12);
    EXPECT_FALSE(viewing.editorActive);
    EXPECT_FALSE(viewing.canvas.showMiniMap); // the floating plan replaces it
    // The card keeps clear of the photo arrows while they are shown.
    ASSERT_TRUE(viewing.navigation.has_value());
    EXPECT_TRUE(viewing.floorPlanOverlay->photoArrowsShown);

    f.page->viewState.editMode = true;
    WorkspacePhotoAreaModel editing = f.build();
    ASSERT_TRUE(editing.floorPlanOverlay);
    // The inset grows from 12 to 74, which moves the plan 62 further down while the toolbar is
    // there.
    EXPECT_EQ(editing.floorPlanOverlay->topInset, 74);
    EXPECT_TRUE(editing.editorActive);
    EXPECT_NE(editing.canvas.editController, nullptr);
    EXPECT_FALSE(editing.canvas.onSelectLine); // the editor selects

    // Edit mode is still on here; being busy is enough to make the editor inactive.
    f.page->statusObject.setBusy(true);
    EXPECT_FALSE(f.build().editorActive);
}

TEST(CanvasComposition, WithoutFloorPlansThePhotoViewKeepsItsMiniMap)
{
    // The fake floor plans hold no plan by default, so the photo has no context and no overlay is
    // built.
    CompositionFixture f;
    const ViewerCapture photo = captureOf(u"photo"_s);
    f.open({ photo });
    f.show(photo);
    const WorkspacePhotoAreaModel model = f.build();
    EXPECT_FALSE(model.floorPlanOverlay);
    EXPECT_TRUE(model.canvas.showMiniMap);
    EXPECT_EQ(model.canvas.captureId, u"photo"_s);
    // The canvas is told which captures exist, here just the shown one.
    EXPECT_EQ(model.canvas.availableCaptureIds, QSet<QString>{ u"photo"_s });
}

TEST(CanvasComposition, ARequestLineDrawnAfterTheBindingChangedOpensNoDialog)
{
    CompositionFixture f;
    const ViewerCapture photo = captureOf(u"photo"_s);
    f.open({ photo });
    f.show(photo);
    const ReviewLineGeometry line(ReviewPoint(0.1, 0.1), ReviewPoint(0.5, 0.5));

    // One set of callbacks serves the whole test. The binding changes between two of their calls,
    // with no new build between them.
    KorvaneViewerCanvasInputs inputs = f.build().canvas;
    ASSERT_TRUE(inputs.onStartMissingMeasurement);
    // Starting freezes a ticket and drawing the line uses it up. The ticket held in between is
    // what ties the line to the photo on which drawing began.
    inputs.onStartMissingMeasurement();
    EXPECT_TRUE(f.composition().frozenReview());
    inputs.onMissingMeasurementDrawn(line);
    EXPECT_EQ(f.review->log,
        QStringList({ u"placing off"_s, u"missing on"_s, u"drawing off"_s, u"line dialog"_s }));
    EXPECT_FALSE(f.composition().frozenReview());

    // Cleared so that the dialog of the first round cannot be mistaken for one from the second.
    f.review->log.clear();
    inputs.onStartMissingMeasurement();
    // The held ticket has generation 1 and the review now stands at 2, so isCurrent() says no and
    // the dialog stays shut. The ticket is dropped all the same, so no later line can pick it up.
    f.review->binding = 2; // another photo shown meanwhile
    inputs.onMissingMeasurementDrawn(line);
    EXPECT_FALSE(f.review->log.contains(u"line dialog"_s));
    EXPECT_FALSE(f.composition().frozenReview());
}

// Builds a comment whose parts agree with each other: the actor of the scope is also the author,
// and the scope and the source share one hash. The hash is 64 characters long, the length of a
// SHA-256 in hex. Tests vary only the capture and the presentation.
ReviewComment commentOn(
    const QString &captureId, const std::optional<ReviewCommentPresentation> &presentation)
{
    const QString actor = u"11111111-2222-3333-4444-555555555555"_s;
    const QString sha = QString(64, u'a');
    ReviewCommentFields fields;
    fields.id = u"00000000-0000-0000-0000-0000000000c1"_s;
    fields.scope = ReviewScope(actor, u"p"_s, sha);
    fields.captureId = captureId;
    fields.sourceSha256 = sha;
    fields.layerId = u"l"_s;
    fields.body = u"Manjka višina okna"_s;
    fields.presentation = presentation;
    fields.authorId = actor;
    fields.authorName = u"Ana"_s;
    return ReviewComment(fields);
}

TEST(CanvasComposition, OnlyACommentWithItsOwnPresentationOpensTheImageDialog)
{
    CompositionFixture f;
    const ViewerCapture photo = captureOf(u"photo"_s);
    f.open({ photo });
    f.show(photo);
    const KorvaneViewerCanvasInputs inputs = f.build().canvas;
    ASSERT_TRUE(inputs.onEditComment);

    // Without a presentation of its own the comment causes no call that the review logs, neither a
    // style change nor a dialog.
    inputs.onEditComment(commentOn(u"photo"_s, std::nullopt));
    EXPECT_TRUE(f.review->log.isEmpty());

    inputs.onEditComment(commentOn(u"photo"_s,
        ReviewCommentPresentation(ReviewPoint(0.3, 0.3), ReviewPoint(0.5, 0.5), 22, 0xFFFFD166)));
    // The style is set before the dialog opens, so the dialog starts from the comment's own size
    // 22 and colour and not from those used last.
    EXPECT_EQ(f.review->log, QStringList({ u"style 22 ffffd166"_s, u"edit dialog"_s }));
}

TEST(CanvasComposition, ReviewEntriesNeedTheRightToWrite)
{
    CompositionFixture f;
    const ViewerCapture photo = captureOf(u"photo"_s);
    f.open({ photo });
    f.show(photo);
    // The fake answers both of its rights from this one flag. Entries that write lose their
    // callbacks, while cancelling a placement stays possible without the right.
    f.review->writable = false;
    const KorvaneViewerCanvasInputs inputs = f.build().canvas;
    EXPECT_FALSE(inputs.onStartMissingMeasurement);
    EXPECT_FALSE(inputs.onMissingMeasurementDrawn);
    EXPECT_FALSE(inputs.onPlaceComment);
    EXPECT_FALSE(inputs.onWithdrawRequest);
    EXPECT_TRUE(inputs.onReviewPlacementCancelled);
}

TEST(CanvasComposition, TheDefaultReviewShowsNothingInDarkGreyComments)
{
    // Uses the base class directly, so these are the answers a workspace gets from a controller
    // that overrides none of them.
    const WorkspaceReviewController none;
    EXPECT_FALSE(none.canWrite());
    EXPECT_FALSE(none.actorId());
    EXPECT_EQ(none.commentFontSize(), 16);
    EXPECT_EQ(none.commentColor(), 0xFF302F34);
}

TEST(CanvasComposition, EmptyStates)
{
    struct Case
    {
        WorkspaceEmptyFacts facts;
        QString title;
        QString hint;
        bool buttons;
    };
    const QString ready = u"Projekt je pripravljen za fotografije"_s;
    // Facts a row leaves out keep their defaults. The fourth and fifth rows differ only in the
    // right to change the cloud project, which alone brings the buttons. The fifth and sixth
    // differ only in edit mode: without it the buttons go and the hint states that the project is
    // empty instead of inviting a first photo.
    const Case cases[] = {
        { { .hasPackage = true, .selectedSpaceName = u"Kuhinja"_s }, u"Kuhinja"_s,
            u"Ta prostor še nima fotografij ali meritev. V aplikaciji Korvane na telefonu odpri "
            u"isti projekt in prostor."_s,
            false },
        { { .hasPackage = true }, u"Izberi fotografijo"_s,
            u"Za ogled izberi fotografijo v levem panelu."_s, false },
        { { .hasPackage = false }, u"Izberi fotografijo"_s,
            u"Za ogled izberi fotografijo v levem panelu."_s, false },
        { { .hasPackage = true, .hasCaptures = false, .editMode = true, .canEdit = true }, ready,
            u"Dodaj prvo fotografijo ali uvozi tloris projekta."_s, false },
        { { .hasPackage = true,
              .hasCaptures = false,
              .editMode = true,
              .canEdit = true,
              .canMutateCloudProject = true },
            ready, u"Dodaj prvo fotografijo ali uvozi tloris projekta."_s, true },
        { { .hasPackage = true,
              .hasCaptures = false,
              .canEdit = true,
              .canMutateCloudProject = true },
            ready, u"Ta projekt še nima fotografij ali tlorisov."_s, false },
    };
    for (const Case &c : cases) {
        // A pure function of the facts, so the rows need no page or workspace.
        const WorkspaceEmptyState state = workspaceEmptyStateFor(c.facts);
        EXPECT_EQ(state.title, c.title);
        EXPECT_EQ(state.hint, c.hint);
        EXPECT_EQ(state.showButtons, c.buttons) << c.title.toStdString();
    }
}

TEST(CanvasComposition, AnEmptySpaceOfAnOwnedCloudProjectInEditModeTakesPhotosIntoThatSpace)
{
    CompositionFixture f;
    KorvaneSpace space;
    space.id = u"space-1"_s;
    space.name = u"Kopalnica"_s;
    // The package does hold a capture, but not in the selected space. The empty state is therefore
    // that of the space and not that of an empty project.
    f.open({ captureOf(u"elsewhere"_s) }, { space });
    f.ownCloudProject();
    f.page->viewState.editMode = true;
    f.page->viewState.selectedSpaceId = space.id;

    const WorkspacePhotoAreaModel model = f.build();
    ASSERT_TRUE(model.empty);
    EXPECT_EQ(model.empty->title, u"Kopalnica"_s);
    EXPECT_TRUE(model.empty->hint.startsWith(u"Ta prostor še nima"_s));
    EXPECT_TRUE(model.empty->showButtons);
    EXPECT_TRUE(model.empty->buttonsEnabled);
    // Called as the buttons would call them. The log shows that the selected space travels with
    // the photo, while importing a plan takes no space.
    model.empty->onAddPhoto();
    model.empty->onImportFloorPlan();
    EXPECT_EQ(f.actions->log, QStringList({ u"add photo to space-1"_s, u"import floor plan"_s }));

    f.page->statusObject.setBusy(true);
    // Being busy disables the buttons but leaves the empty state in place.
    EXPECT_FALSE(f.build().empty->buttonsEnabled);
}

TEST(CanvasComposition, TheFloorPlanDropHintAndBackButton)
{
    CompositionFixture f;
    const ViewerCapture plan = floorPlanOf(u"plan"_s);
    const ViewerCapture photo = captureOf(u"photo"_s);
    f.open({ plan, photo });
    f.show(plan);
    // Showing a plan is not enough: dropping a photo on it changes the project, so the hint waits
    // for ownership.
    EXPECT_FALSE(f.build().showDropHint); // the project cannot be changed

    f.ownCloudProject();
    WorkspacePhotoAreaModel model = f.build();
    EXPECT_TRUE(model.showDropHint);
    ASSERT_TRUE(model.drop);
    EXPECT_EQ(model.drop->shownCaptureId, u"plan"_s);
    EXPECT_FALSE(model.back);

    // The way back appears once the stack holds a capture. The project is still owned, so it is
    // the shown photo, not a lost right, that ends the hint and the drop target.
    f.workspace->state().backStack = { u"plan"_s };
    f.show(photo);
    model = f.build();
    EXPECT_FALSE(model.showDropHint);
    EXPECT_FALSE(model.drop);
    ASSERT_TRUE(model.back);
    EXPECT_TRUE(model.back->enabled);
    // While busy the button stays and is only disabled, so the check reads its flag through a back
    // entry that still exists.
    f.page->statusObject.setBusy(true);
    EXPECT_FALSE(f.build().back->enabled);
}

TEST(CanvasComposition, TheDropHintNamesTheCaptureTheTreeDrags)
{
    // With no drag from the tree the text is a general invitation; with one it names the dragged
    // photo.
    EXPECT_EQ(
        floorPlanDropHintText(std::nullopt), u"Spusti novo ali obstoječo fotografijo na tloris"_s);
    EXPECT_EQ(floorPlanDropHintText(u"Dnevna soba"_s), u"Zasidraj »Dnevna soba« na tloris"_s);
}

TEST(CanvasComposition, ATreeHoverWithoutAMarkerPreviewsAtTheThumbnailWithoutConnector)
{
    CompositionFixture f;
    const ViewerCapture shown = captureOf(u"shown"_s);
    const ViewerCapture hovered = captureOf(u"hovered"_s);
    f.open({ shown, hovered });
    f.show(shown);
    f.workspace->state().treeHoverCapture = hovered;
    // In the coordinates of the workspace rectangle below, whose corner is at (100, 50), so it has
    // to be shifted by that corner before use.
    f.workspace->state().treeHoverPosition = QPointF(150, 300);

    WorkspacePhotoLinkGeometry geometry;
    // The corner away from zero is deliberate, since results relative to the workspace then differ
    // from the raw input. The canvas at (400, 90) becomes (300, 40) and keeps its size.
    geometry.workspace = QRectF(100, 50, 1000, 700);
    geometry.canvas = QRectF(400, 90, 700, 660);
    geometry.thumbnailBounds = [](const QString &id) -> std::optional<QRectF> {
        return id == u"hovered"_s ? std::optional(QRectF(120, 280, 80, 60)) : std::nullopt;
    };
    const auto preview = f.composition().buildPhotoLinkHoverOverlay(geometry);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->key, u"photo-link-overlay-hovered"_s);
    EXPECT_EQ(preview->inputs.capture.capture.id, u"hovered"_s);
    // The right edge is 120 + 80 - 100 = 100 and the middle is 280 + 30 - 50 = 260.
    EXPECT_EQ(preview->inputs.anchor, QPointF(100, 260)); // the thumbnail's right middle
    EXPECT_EQ(preview->inputs.clearance, 0);
    EXPECT_FALSE(preview->inputs.source);
    EXPECT_EQ(preview->inputs.bounds, QRectF(300, 40, 700, 660));

    // Without a thumbnail the tree's pointer is the anchor; before layout nothing shows.
    geometry.thumbnailBounds = {};
    // The pointer at (150, 300) less the corner (100, 50) gives (50, 250).
    EXPECT_EQ(
        f.composition().buildPhotoLinkHoverOverlay(geometry)->inputs.anchor, QPointF(50, 250));
    geometry.canvas.reset();
    EXPECT_FALSE(f.composition().buildPhotoLinkHoverOverlay(geometry));
}

TEST(CanvasComposition, AMarkerHoverPreviewsItsTargetWithAConnectorFromTheTree)
{
    CompositionFixture f;
    const ViewerCapture shown = captureOf(u"shown"_s);
    const ViewerCapture target = captureOf(u"target"_s);
    f.open({ shown, target });
    f.show(shown);
    // The preview takes its key from the marker and not from the target, and 22 passes through as
    // the clearance around the anchor.
    f.workspace->state().photoLinkHover =
        PhotoLinkHoverData{ u"target"_s, u"marker-7"_s, QPointF(600, 400), 22 };
    // The hover belongs to the capture on which the marker lies, here the shown one.
    f.workspace->state().photoLinkHoverCaptureId = u"shown"_s;

    WorkspacePhotoLinkGeometry geometry;
    geometry.workspace = QRectF(0, 0, 1000, 700);
    geometry.canvas = QRectF(300, 0, 700, 700);
    geometry.thumbnailBounds = [](const QString &) {
        return std::optional(QRectF(20, 100, 80, 60));
    };
    const auto preview = f.composition().buildPhotoLinkHoverOverlay(geometry);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->key, u"photo-link-overlay-marker-7"_s);
    // The workspace starts at zero, so no shift shows in these numbers. The connector begins at
    // the right middle of the thumbnail: 20 + 80 = 100 and 100 + 30 = 130.
    EXPECT_EQ(preview->inputs.anchor, QPointF(600, 400));
    EXPECT_EQ(preview->inputs.clearance, 22);
    EXPECT_EQ(preview->inputs.source, QPointF(100, 130));

    // The target is still in the package, so only its being hidden can remove the preview.
    f.page->sync.hiddenCaptureIds.insert(u"target"_s); // hidden from the shared tab
    EXPECT_FALSE(f.composition().buildPhotoLinkHoverOverlay(geometry));
}

TEST(CanvasComposition, PlanPhotoIdsAskTheFloorPlansWithTheAvailableCaptures)
{
    CompositionFixture f;
    const ViewerCapture plan = floorPlanOf(u"plan"_s);
    f.open({ plan });
    // No plan is set in the fake and the package has no photo, so the result must be empty.
    EXPECT_TRUE(f.composition().planPhotoIds(plan.capture).isEmpty());
}

} // namespace
