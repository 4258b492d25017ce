/*
 * Builds a workspace controller whose services are fakes, so that placement actions can run
 * without real dialogs, archives or publishing. A test scripts answers in the public fields of the
 * fakes, calls an action and then reads their logs. Answers come back as futures that are already
 * finished, so no fake waits for anything. The fixture moves its parts into the controller and
 * keeps plain pointers for the tests, so these are valid only as long as the workspace lives. Call
 * open() and show() before actions that need a package or a shown capture.
 */
#pragma once

#include "workspace/composition/composition_fixture.h"
#include "workspace/placement/placement_dialogs.h"
#include "workspace/placement/workspace_placement_actions.h"
#include "workspace/workspace_floor_plan_destination_picker.h"
#include "workspace/workspace_floor_plan_marker_dialog.h"
#include "workspace/workspace_floor_plan_targets.h"
#include "workspace/workspace_structure_edits.h"

// The placement actions over a fake page, with dialogs that answer what the test scripted and
// floor-plan and structure services that record what they were asked.
namespace korvane::testing {

// Overrides the three requests so that no window opens. A field left empty answers like a
// cancelled dialog, and the log tells which requests were made and in what order.
class ScriptedDialogs : public PlacementDialogs
{
public:
    std::optional<MarkerPlacement> marker;
    std::optional<QString> text;
    std::optional<QString> chosenPhotoId; // among the offered photos
    QStringList log;

    QFuture<std::optional<MarkerPlacement>> askMarker(QWidget *) override
    {
        log.append(u"marker"_s);
        return QtFuture::makeReadyFuture(marker);
    }
    QFuture<std::optional<QString>> askText(QWidget *) override
    {
        log.append(u"text"_s);
        return QtFuture::makeReadyFuture(text);
    }
    QFuture<std::optional<ViewerCapture>> choosePhoto(
        QWidget *, const QString &label, const QList<ViewerCapture> &photos) override
    {
        QStringList ids;
        std::optional<ViewerCapture> chosen;
        for (const ViewerCapture &photo : photos) {
            ids.append(photo.capture.id);
            // An empty optional equals no id, and an id that wasn't offered matches none either;
            // in both cases the answer is the same as for a closed chooser.
            if (chosenPhotoId == photo.capture.id) {
                chosen = photo;
            }
        }
        // Logs the offered ids in their order, not the answer: two photos for K1 give "choose K1:
        // first,second".
        log.append(u"choose "_s + label + u": "_s + ids.join(u","_s));
        return QtFuture::makeReadyFuture(chosen);
    }
};

// Ignores the captures it is given and returns the scripted links as they are, so filtering out
// photos that may not be shown is left to the caller under test.
class LinkedFloorPlans : public FixedFloorPlans
{
public:
    QHash<QString, QStringList> photoIds; // of every floor plan

    QHash<QString, QStringList> photoCaptureIds(
        const QList<KorvaneCapture> &, const KorvaneCapture &) const override
    {
        return photoIds;
    }
};

// Returns its scripted values whatever floor plan or photo links are passed in.
class FakeTargets : public WorkspaceFloorPlanTargets
{
public:
    QList<WorkspaceFloorPlanTarget> planTargets; // of every floor plan
    WorkspaceFloorPlanMarkerProjection projection;

    QList<WorkspaceFloorPlanTarget> targets(const KorvaneCapture &,
        const QHash<QString, QStringList> &, const std::optional<QSet<QString>> &) const override
    {
        return planTargets;
    }
    WorkspaceFloorPlanMarkerProjection markers(const KorvaneCapture &) const override
    {
        return projection;
    }
};

class FakeMarkerDialog : public WorkspaceFloorPlanMarkerDialog
{
public:
    std::optional<WorkspaceFloorPlanMarkerChoice> choice;
    // Collects the ids over all calls and is not cleared between them.
    QStringList offered;

    QFuture<std::optional<WorkspaceFloorPlanMarkerChoice>> show(QWidget *, const Json &,
        const ViewerTarnelDoor &, const QList<ViewerCapture> &photos) override
    {
        for (const ViewerCapture &photo : photos) {
            offered.append(photo.capture.id);
        }
        return QtFuture::makeReadyFuture(choice);
    }
};

class FakePicker : public WorkspaceFloorPlanDestinationPicker
{
public:
    std::optional<WorkspaceFloorPlanDestination> destination;
    // Counts the requests, so a test can tell a picker that was never opened from one that was
    // closed without a choice.
    int shown = 0;

    QFuture<std::optional<WorkspaceFloorPlanDestination>> show(
        QWidget *, const WorkspaceFloorPlanDestinationRequest &) override
    {
        ++shown;
        return QtFuture::makeReadyFuture(destination);
    }
};

// Stands in for the structure edits by logging requests instead of publishing. One flag answers
// both permission questions, and one exception decides how link and move end.
class FakeStructureEdits : public WorkspaceStructureEdits
{
public:
    bool allowed = true;
    QStringList log;
    // When set, link and move return a future that fails with it; it stays set for later calls
    // until a test resets it.
    std::exception_ptr failure;

    bool allowsPhotoReassignment() const override { return allowed; }
    bool canStartStructureEdit(const QString &label, bool fromGrid) override
    {
        // Logged before the answer, so a refused start leaves an entry too. The " (grid)" ending
        // is the only trace of fromGrid.
        log.append(u"start "_s + label + (fromGrid ? u" (grid)"_s : QString()));
        return allowed;
    }
    std::function<bool()> captureScope() override
    {
        // The returned check is true whenever it is called, so work that finishes later is never
        // treated as belonging to a scope that was left.
        return [] { return true; };
    }
    QFuture<void> linkCaptureToFloorPlan(const QString &floorPlanId, const NormalizedPoint &,
        const QString &photoId, const WorkspaceStructurePublishTexts &) override
    {
        log.append(u"link "_s + photoId + u" on "_s + floorPlanId);
        return outcome();
    }
    QFuture<void> moveCaptureToMeasurement(const QString &targetId, const QString &floorPlanId,
        const QString &photoId, const WorkspaceStructurePublishTexts &texts) override
    {
        // The success text is logged because the caller composes it; this lets a test check the
        // wording without a real publish.
        log.append(u"move "_s + photoId + u" to "_s + targetId + u" on "_s + floorPlanId + u": "_s
            + texts.success);
        return outcome();
    }

private:
    QFuture<void> outcome() const
    {
        return failure ? QtFuture::makeExceptionalFuture(failure) : QtFuture::makeReadyFuture();
    }
};

// The composition's workspace with the placement actions and the fakes above.
struct PlacementFixture
{
    // These pointers own nothing. The page, the services and the dialogs belong, directly or
    // through the actions, to the workspace below. The structure pointer stays null unless the
    // fixture was made with structureAllowed.
    CompositionPage *page = nullptr;
    ScriptedDialogs *dialogs = nullptr;
    FakeTargets *targets = nullptr;
    FakeMarkerDialog *markerDialog = nullptr;
    FakePicker *picker = nullptr;
    FakeStructureEdits *structure = nullptr;
    FakeArchive *archive = nullptr;
    FakeSourceReader *reader = nullptr;
    LinkedFloorPlans *floorPlans = nullptr;
    WorkspacePlacementActions *actions = nullptr;
    std::unique_ptr<KorvaneWorkspaceController> workspace;

    explicit PlacementFixture(bool structureAllowed = false)
    {
        auto ownPage = std::make_unique<CompositionPage>();
        page = ownPage.get();
        KorvaneWorkspaceSeams seams;
        reader = own(seams.sourceReader, std::make_unique<FakeSourceReader>());
        archive = own(seams.archive, std::make_unique<FakeArchive>());
        floorPlans = own(seams.floorPlans, std::make_unique<LinkedFloorPlans>());
        auto ownDialogs = std::make_unique<ScriptedDialogs>();
        // Must be read before the dialogs are moved into the actions, since ownDialogs is null
        // after that.
        dialogs = ownDialogs.get();
        actions = own(
            seams.photoActions, std::make_unique<WorkspacePlacementActions>(std::move(ownDialogs)));
        targets = own(seams.floorPlanTargets, std::make_unique<FakeTargets>());
        markerDialog = own(seams.floorPlanMarkerDialog, std::make_unique<FakeMarkerDialog>());
        picker = own(seams.floorPlanDestinationPicker, std::make_unique<FakePicker>());
        // Without this step the structure seam is left unset, which is the state in which photos
        // can't be moved.
        if (structureAllowed) {
            structure = own(seams.structureEdits, std::make_unique<FakeStructureEdits>());
        }
        workspace =
            std::make_unique<KorvaneWorkspaceController>(std::move(ownPage), std::move(seams));
        // Comes last because it needs both the page and the finished workspace.
        actions->attach(*page, *workspace, nullptr);
    }

    // Gives the page a package, a single tab and a signed-in account, but selects no capture;
    // show() does that.
    void open(const QList<ViewerCapture> &captures)
    {
        auto package = std::make_shared<ViewerProjectPackage>();
        package->project.id = u"project"_s;
        package->captures = captures;
        page->viewState.package = package;
        auto tab = std::make_shared<PageTab>();
        tab->id = u"tab"_s;
        page->tabs = { tab };
        page->account = u"owner"_s; // a local package is edited by whoever is signed in
    }

    void show(const ViewerCapture &capture)
    {
        page->viewState.selectedCapture = capture;
        // Any small valid image will do, so that the capture counts as having its photo loaded.
        page->viewState.photoBytes = pngOfSize(40, 30);
    }

private:
    // Moves a fake into its seam and returns a pointer of the fake's own type, which the seam's
    // base type would hide. The pointer is read before the move, because afterwards the source is
    // null.
    template <typename Seam, typename Fake>
    static Fake *own(std::unique_ptr<Seam> &seam, std::unique_ptr<Fake> fake)
    {
        Fake *raw = fake.get();
        seam = std::move(fake);
        return raw;
    }
};

} // namespace korvane::testing
