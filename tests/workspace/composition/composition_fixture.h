/*
 * Builds a real workspace controller over fakes, so that tests can set plain fields and look at
 * the model the canvas composition makes from them. The fixture creates each fake, keeps a raw
 * pointer to it and moves its ownership into the controller. Recording fakes append one short text
 * per call to a log, and tests compare such logs as whole lists, so the order of calls counts too.
 * Nothing is pushed to the composition: after changing a field, a test calls build() again to see
 * the effect.
 */
#pragma once

#include "workspace/capture_navigation_controller.h"
#include "workspace/capture_selection_controller.h"
#include "workspace/composition/workspace_canvas_composition.h"
#include "workspace/composition/workspace_floor_plans.h"
#include "workspace/composition/workspace_photo_actions.h"
#include "workspace/composition/workspace_review_controller.h"

#include "workspace/fake_workspace_page.h"

// The photo area's build over a fake page, with a review, floor plans and page operations that
// record what they were asked.
namespace korvane::testing {

// The flag is set by hand beside the page's busy status, which lets a test tell a running capture
// move from other busy work.
class CompositionPage : public FakeWorkspacePage
{
public:
    bool gridOperation = false;
    bool runsGridOperation() const override { return gridOperation; }
};

class RecordingReview : public WorkspaceReviewController
{
public:
    bool writable = true;
    // Copied into each ticket at freeze(). Changing it afterwards makes the tickets frozen before
    // stale, as when another photo is bound.
    quint64 binding = 1;
    QStringList log;

    bool canWrite() const override { return writable; }
    bool canEditPresentation() const override { return writable; }
    // The ticket carries the present binding as its generation. Frozen at 1 and asked about after
    // binding became 2, it compares 1 with 2 and is no longer current. Without the right to write
    // there is no ticket at all.
    std::optional<WorkspaceReviewTicket> freeze() override
    {
        if (!writable) {
            return std::nullopt;
        }
        return std::make_shared<const ViewerReviewTicket>(
            ViewerReviewTicket{ .binding = {}, .generation = binding });
    }
    // Dereferences the ticket unchecked, so callers must pass one that holds a value.
    bool isCurrent(const WorkspaceReviewTicket &ticket) const override
    {
        return ticket->generation == binding;
    }
    void setPlacingComment(bool placing) override
    {
        log.append(u"placing "_s + (placing ? u"on"_s : u"off"_s));
    }
    void setMissingVisible(bool visible) override
    {
        log.append(u"missing "_s + (visible ? u"on"_s : u"off"_s));
    }
    void setDrawing(bool drawing) override
    {
        log.append(u"drawing "_s + (drawing ? u"on"_s : u"off"_s));
    }
    void showLineDialog(const WorkspaceReviewTicket &, const ReviewLineGeometry &) override
    {
        log.append(u"line dialog"_s);
    }
    void setCommentStyle(double fontSize, qint64 color) override
    {
        // The colour is written in base 16, lower case and without a prefix: 0xFFFFD166 becomes
        // "ffffd166". In 64 bits the set top byte does not make it negative.
        log.append(u"style "_s + QString::number(fontSize) + u" "_s + QString::number(color, 16));
    }
    void showImageCommentDialog(
        const ReviewCommentPresentation &, const std::optional<ReviewComment> &comment) override
    {
        // The log tells only whether an existing comment was passed, not which one.
        log.append(comment ? u"edit dialog"_s : u"new comment dialog"_s);
    }
};

class FixedFloorPlans : public WorkspaceFloorPlans
{
public:
    std::optional<KorvaneCapture> plan; // the plan every photo lies on

    // Gives the one plan for a photo and nothing for other kinds, so a shown floor plan never lies
    // on itself. The list of captures and the hash are ignored.
    QList<WorkspaceFloorPlanContext> contexts(const KorvaneCapture &capture,
        const QList<KorvaneCapture> &, const QHash<QString, QSet<QString>> &) const override
    {
        if (!plan || capture.kind != KorvaneCaptureKind::photo) {
            return {};
        }
        return { WorkspaceFloorPlanContext{ *plan } };
    }
};

class RecordingActions : public WorkspacePhotoActions
{
public:
    QStringList log;

    void linkExistingCaptureToFloorPlan(
        const NormalizedPoint &point, const ViewerCapture &capture) override
    {
        log.append(u"link "_s + capture.capture.id + u" at "_s + QString::number(point.x) + u","_s
            + QString::number(point.y));
    }
    void addPhotoToCloudProject(const std::optional<QString> &spaceId) override
    {
        // A photo added outside any space is logged with "-" in place of the space id.
        log.append(u"add photo to "_s + spaceId.value_or(u"-"_s));
    }
    void importFloorPlanToCloudProject() override { log.append(u"import floor plan"_s); }
};

inline ViewerCapture floorPlanOf(const QString &id)
{
    // Made like a photo first and then turned into a plan, so it keeps the 600 by 400 size.
    ViewerCapture plan = captureOf(id, 600, 400);
    plan.capture.kind = KorvaneCaptureKind::floorPlan;
    return plan;
}

// A workspace over a fake page whose shown capture the test sets directly.
struct CompositionFixture
{
    // These four pointers do not own: the objects belong to the workspace below and are valid only
    // as long as it lives.
    CompositionPage *page = nullptr;
    RecordingReview *review = nullptr;
    FixedFloorPlans *floorPlans = nullptr;
    RecordingActions *actions = nullptr;
    std::unique_ptr<KorvaneWorkspaceController> workspace;

    CompositionFixture()
    {
        auto ownPage = std::make_unique<CompositionPage>();
        // Taken before the move, since ownPage is null afterwards. The other fakes follow the same
        // order.
        page = ownPage.get();
        KorvaneWorkspaceSeams seams;
        seams.sourceReader = std::make_unique<FakeSourceReader>();
        seams.archive = std::make_unique<FakeArchive>();
        auto ownReview = std::make_unique<RecordingReview>();
        review = ownReview.get();
        seams.reviewController = std::move(ownReview);
        auto ownPlans = std::make_unique<FixedFloorPlans>();
        floorPlans = ownPlans.get();
        seams.floorPlans = std::move(ownPlans);
        auto ownActions = std::make_unique<RecordingActions>();
        actions = ownActions.get();
        seams.photoActions = std::move(ownActions);
        workspace =
            std::make_unique<KorvaneWorkspaceController>(std::move(ownPage), std::move(seams));
    }

    // Puts a new package on the page but selects no capture, so a build after open() alone yields
    // an empty state.
    void open(const QList<ViewerCapture> &captures, const QList<KorvaneSpace> &spaces = {})
    {
        auto package = std::make_shared<ViewerProjectPackage>();
        package->project.id = u"project"_s;
        package->project.name = u"Hiša"_s;
        package->captures = captures;
        package->spaces = spaces;
        page->viewState.package = package;
        auto tab = std::make_shared<PageTab>();
        tab->id = u"tab"_s;
        page->tabs = { tab };
        page->account = u"owner"_s;
    }

    // An owned cloud project: editing and structure changes allowed.
    void ownCloudProject()
    {
        page->viewState.cloudProjectId = u"cloud-project"_s;
        // The same id as the account that open() signs in, which makes the project an owned one.
        page->viewState.cloudOwnerId = u"owner"_s;
        page->cloudService = true;
    }

    // The bytes are a generated PNG of the capture's own size. A test that wants another picture
    // must set photoBytes after this call, which overwrites them.
    void show(const ViewerCapture &capture)
    {
        page->viewState.selectedCapture = capture;
        page->viewState.photoBytes =
            pngOfSize(int(capture.capture.imageWidth), int(capture.capture.imageHeight));
    }

    WorkspaceCanvasComposition &composition() const { return workspace->composition(); }
    WorkspacePhotoAreaModel build() const { return composition().buildCanvas(); }
};

} // namespace korvane::testing
