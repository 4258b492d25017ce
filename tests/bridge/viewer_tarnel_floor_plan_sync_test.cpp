/*
 * Runs the floor plan import against an in-memory gateway and real files in a temporary directory,
 * and checks the package it returns. A test lists plans in the snapshot, calls prepare(), and
 * reads either the prepared package or the failure turned into a string. To build on a result, a
 * test calls adopt(), which makes the result package the starting point of the next run. Holds,
 * receipts and cached downloads outlast a single prepare() call, so the order of runs inside a
 * test matters, and a test that wants a failed run tried again in the same state first calls
 * retryFailedDownloads().
 */
#include "bridge/floor_plans/viewer_tarnel_floor_plan_sync.h"

#include "base/files.h"
#include "bridge/viewer_tarnel_floor_plan_deferred.h"
#include "bridge/viewer_tarnel_floor_plan_held.h"
#include "cloud/cloud_future.h"
#include "tarnel_floor_plan_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHash>

namespace korvane {
namespace {

using namespace korvane::testing;

// The import derives capture, folder and receipt identities from this pair, so the expectations
// pass the same two values.
const QString kOwner = QStringLiteral("user-1");
const QString kProject = QStringLiteral("hisa");

// Waits by processing this thread's events, so that continuations queued to it can run, where a
// plain blocking wait would hold them back. A failure stored in the future is rethrown here, for
// void futures as well, and failureOf() relies on that.
template <typename T>
T await(QFuture<T> future)
{
    QDeadlineTimer limit(10000);
    while (!future.isFinished() && !limit.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // A void future has no result() to return, and waitForFinished() is what rethrows its stored
    // exception.
    if constexpr (std::is_void_v<T>) {
        future.waitForFinished();
    } else {
        return future.result();
    }
}

// Turns the outcome of a run into one comparable string: empty for success, "deferred" or "held"
// for those two exceptions, and the message for other failures. The two specific types are caught
// ahead of Failure, so they keep their fixed words even if they share that base.
template <typename T>
QString failureOf(QFuture<T> future)
{
    try {
        await(future);
    } catch (const ViewerTarnelFloorPlanDeferred &) {
        return QStringLiteral("deferred");
    } catch (const ViewerTarnelFloorPlanHeld &) {
        return QStringLiteral("held");
    } catch (const Failure &failure) {
        return failure.message();
    }
    return QString();
}

// The backend as the import sees it: images by media SHA-256, and whether plans are current.
class FakeGateway : public ViewerTarnelFloorPlanGateway
{
public:
    QHash<QString, QByteArray> images;
    // The answer isCurrentAsset() gives for whichever plan is asked about; false makes the import
    // refuse the plan as no longer current.
    bool current = true;
    int downloads = 0;
    int checks = 0;
    // Runs inside readAsset() after the counter has gone up and before the image is looked up, so
    // a hook sees its own download in the count and can change the caller's state in the middle of
    // a run.
    std::function<void()> onDownload;

    QFuture<QByteArray> readAsset(qint64, const QString &, const KorvaneTarnelFloorPlan &plan,
        const QString &, const std::optional<QString> &) override
    {
        ++downloads;
        if (onDownload) {
            onDownload();
        }
        // An unknown hash is reported through a failed future and not thrown from the call, so the
        // import meets it where it reads the result. The attempt has been counted by then.
        if (!images.contains(plan.media().sha256)) {
            return failedFuture<QByteArray>(FormatException(QStringLiteral("missing image")));
        }
        return QtFuture::makeReadyFuture(images.value(plan.media().sha256));
    }

    QFuture<bool> isCurrentAsset(qint64, const QString &, const KorvaneTarnelFloorPlan &,
        const QString &, const std::optional<QString> &) override
    {
        ++checks;
        return QtFuture::makeReadyFuture(current);
    }
};

// Members are built in the order they are declared: the receipt store needs the temporary root,
// and the sync needs the gateway and the store, so moving one of them up would use something not
// yet constructed.
struct SyncFixture : ::testing::Test
{
    QTemporaryDir root;
    // Shared with the sync, so a test can change images, answers and the hook between runs, or
    // during one.
    std::shared_ptr<FakeGateway> gateway = std::make_shared<FakeGateway>();
    // Receipts live beside the extraction directory and not in it, so a check that the extraction
    // directory is empty looks at plan images alone.
    ViewerTarnelFloorPlanReceiptStore receipts{ UserDataFolder(
        root.filePath(QStringLiteral("receipts")), std::nullopt) };
    ViewerTarnelFloorPlanSync sync{ gateway, receipts };
    ViewerProjectPackage package;
    KorvaneStructureSnapshot snapshot;
    // Read through the callback given to prepare() at the time of each call, so setting it to
    // false during a run tells that run its caller has moved on.
    bool isCurrent = true;

    SyncFixture()
    {
        // Retry state belongs to the process and not to the sync object. It is reset here and
        // again in the destructor, so a hold left by one test can't refuse the runs of the next.
        ViewerTarnelFloorPlanRetry::resetProcessState();
        package.path = root.filePath(QStringLiteral("hisa.korvane"));
        package.sha256 = QString(64, u'e');
        package.extractionDirectory = root.filePath(QStringLiteral("extracted"));
        // The import writes its plan images below this directory, and the tests list its contents.
        QDir().mkpath(package.extractionDirectory);
        package.project.id = kProject;
        // Counts as part of the state a hold is tied to: a run with version 5 is not refused by a
        // hold made at version 4.
        snapshot.version = 4;
        snapshot.projectId = kProject;
        addFloor(QStringLiteral("f1"), QStringLiteral("Pritličje"));
    }
    ~SyncFixture() override { ViewerTarnelFloorPlanRetry::resetProcessState(); }

    // Adds the floor to both sides with the same id and name and the next free order, since a plan
    // is taken only if the snapshot and the package both have its floor. Tests that need a
    // mismatch change one side afterwards.
    void addFloor(const QString &id, const QString &name)
    {
        package.project.floorLevels.append({ id, name, package.project.floorLevels.size() });
        snapshot.floors.append({ id, name, snapshot.floors.size() });
    }

    // A plan of a floor with a fresh image the backend serves.
    KorvaneTarnelFloorPlan publish(const QString &floorId, const QString &name, int shade = 0)
    {
        // Another shade gives other bytes and so another SHA-256, which is how a test makes a new
        // image for a floor that already has one. The 40 by 30 given to plainPlan() has to match
        // the size drawn here.
        const QByteArray image = pngImage(40, 30, shade);
        gateway->images.insert(sha256Hex(image), image);
        return plainPlan(floorId, name, image, 40, 30);
    }

    QFuture<std::shared_ptr<ViewerTarnelFloorPlanPreparation>> prepare(bool publishes = false)
    {
        return sync.prepare(
            package, [this] { return isCurrent; }, kOwner, snapshot, std::nullopt, publishes);
    }

    // Runs the import and takes its package over, as a caller that shows it does.
    std::shared_ptr<ViewerTarnelFloorPlanPreparation> adopt(bool publishes = false)
    {
        // Takes over the files before the package, so the images its captures point to stay on
        // disk. Since `package` is replaced, the following prepare() compares the snapshot with
        // this result.
        auto prepared = await(prepare(publishes));
        prepared->adopt();
        package = prepared->package();
        return prepared;
    }

    // Null when the package has no capture for the plan. The pointer leads into the current
    // package, so look it up again after adopt() has replaced that.
    const ViewerCapture *captureOf(const KorvaneTarnelFloorPlan &plan) const
    {
        return package.captureById(plan.captureId(kOwner, kProject));
    }

    // Asks by starting a real import. If there is no hold, the run goes ahead with its downloads
    // and files, and may fail and leave a hold of its own, so false means only that this run was
    // not refused.
    bool isHeld() { return failureOf(prepare()) == QStringLiteral("held"); }

    // Holds just an id, a project and a kind, which is enough for counting captures and for
    // linking doors. It has no image file behind it.
    ViewerCapture photo(const QString &id)
    {
        ViewerCapture photo;
        photo.capture.id = id;
        photo.capture.projectId = kProject;
        photo.capture.kind = KorvaneCaptureKind::photo;
        return photo;
    }
};

// Names the plan by company, project, floor and image hash, so the doors belong to that exact
// plan. Going through fromJson() gives the tests a parsed door plan and not one filled in by hand.
ViewerTarnelDoorPlan doorPlanOf(const KorvaneTarnelFloorPlan &plan, const Json &doors)
{
    return ViewerTarnelDoorPlan::fromJson(
        Json{ { "schemaVersion", 1 }, { "sourceCompanyId", plan.sourceCompanyId.toStdString() },
            { "sourceProjectId", plan.sourceProjectId.toStdString() },
            { "floorId", plan.floorId.toStdString() }, { "planSha256", plan.sha256.toStdString() },
            { "planRevision", "r1" }, { "doors", doors } });
}

// Doors differ by id and x, while y stays at 0.5. `photos` is the array of capture ids the door
// claims, and the label follows from the id, so "d2" is labelled "V-d2".
Json door(const std::string &id, double x, const Json &photos)
{
    return { { "id", id }, { "label", "V-" + id }, { "x", x }, { "y", 0.5 },
        { "survey", { { "schemaVersion", 1 }, { "photoCaptureIds", photos } } } };
}

TEST_F(SyncFixture, PlansThatDoNotFitTheProjectFailWithoutAHold)
{
    const auto plan = publish(QStringLiteral("f1"), QStringLiteral("Pritličje"));
    const QString expected = QString::fromUtf16(u"Identiteta tlorisov se razlikuje.");
    snapshot.floorPlans = { plan, plan };
    EXPECT_EQ(failureOf(prepare()), expected) << "two on one floor";
    snapshot.floorPlans.clear();
    // The floor ids run from f0 to f40 and don't repeat, so the rule of one plan per floor can't
    // be what refuses this list; the number of plans is.
    for (int i = 0; i < 41; ++i) {
        auto other = plan;
        other.floorId = QStringLiteral("f%1").arg(i);
        snapshot.floorPlans.append(other);
    }
    EXPECT_EQ(failureOf(prepare()), expected) << "41 plans";
    snapshot.floorPlans = { plan };
    snapshot.projectId = QStringLiteral("druga");
    EXPECT_EQ(failureOf(prepare()), expected) << "another project";
    // The same input again gives the same message and not "held", which shows that a snapshot
    // refused this way leaves no hold behind.
    EXPECT_EQ(failureOf(prepare()), expected) << "no hold";
    EXPECT_EQ(gateway->downloads, 0);
}

TEST_F(SyncFixture, APlanOfAFloorTheProjectDoesNotHoldFailsAndIsHeld)
{
    const QString expected = QString::fromUtf16(u"Etaža tlorisa ni prisotna.");
    const auto plan = publish(QStringLiteral("f1"), QStringLiteral("Pritličje"));
    snapshot.floorPlans = { plan };
    // The id is still f1, so the name alone makes the floor count as absent from the snapshot.
    snapshot.floors[0].name = QStringLiteral("Klet");
    EXPECT_EQ(failureOf(prepare()), expected) << "the snapshot's floor has another name";
    EXPECT_TRUE(isHeld());
    // Lifts the hold, so that the second half fails for its own reason and not because of the
    // first half.
    await(sync.retryFailedDownloads(kOwner, kProject));
    snapshot.floors[0].name = QStringLiteral("Pritličje");
    package.project.floorLevels.clear();
    EXPECT_EQ(failureOf(prepare()), expected) << "the package has no such floor";
    // Both mismatches are found before an image is asked for.
    EXPECT_EQ(gateway->downloads, 0);
}

TEST_F(SyncFixture, ANewPlanBecomesACaptureInAFolderAndSpaceOfItsOwn)
{
    auto plan = publish(QStringLiteral("f1"), QStringLiteral("Pritličje"));
    snapshot.floorPlans = { plan };
    const auto prepared = await(prepare());
    // Counts the capture alone; the folder and the space created for it add nothing.
    EXPECT_EQ(prepared->changedCount(), 1);
    const QString folderId = plan.folderId(kOwner, kProject);
    const ViewerProjectPackage &result = prepared->package();
    EXPECT_EQ(result.path, package.path);
    EXPECT_TRUE(package.captures.isEmpty()) << "the open package stays as it was";

    ASSERT_EQ(result.folders.size(), 1);
    const KorvaneFolder &folder = result.folders[0];
    EXPECT_EQ(folder.id, folderId);
    EXPECT_EQ(folder.name, QString::fromUtf16(u"Tloris · Pritličje"));
    EXPECT_EQ(folder.origin(), KorvaneFolderOrigin::tarnel);
    EXPECT_EQ(folder.floorLevelId, QStringLiteral("f1"));
    EXPECT_FALSE(folder.parentFolderId);
    EXPECT_FALSE(folder.isProjectRoot || folder.structureManaged);
    EXPECT_EQ(folder.createdAt, plan.updatedAt);

    ASSERT_EQ(result.spaces.size(), 1);
    // The space id is built from the folder id, so a later plan with the same folder id finds the
    // same space.
    EXPECT_EQ(result.spaces[0].id, folderId + QStringLiteral("-space"));
    EXPECT_EQ(result.spaces[0].folderId, folderId);
    EXPECT_EQ(result.spaces[0].name, folder.name);

    ASSERT_EQ(result.captures.size(), 1);
    const ViewerCapture &capture = result.captures[0];
    EXPECT_EQ(capture.capture.id, QStringLiteral("tarnel-plan-") + plan.identity(kOwner, kProject));
    EXPECT_EQ(capture.capture.kind, KorvaneCaptureKind::floorPlan);
    EXPECT_EQ(capture.capture.roomName, folder.name);
    EXPECT_EQ(capture.capture.photoName, folder.name);
    EXPECT_EQ(capture.capture.sortOrder, 0);
    // The asset name is the path inside the package, built from the capture id, whereas sourcePath
    // checked below is the extracted file on disk.
    EXPECT_EQ(capture.capture.imageAssetName,
        QStringLiteral("captures/") + capture.capture.id + QStringLiteral("/source.png"));
    EXPECT_EQ(capture.capture.originalFileName, QStringLiteral("tarnel-floor-plan.png"));
    EXPECT_EQ(capture.capture.imageWidth, 40);
    // The empty document is dated by the plan and not by the clock, which lets it be compared as a
    // whole.
    EXPECT_EQ(capture.capture.document,
        MeasurementDocument::createEmpty(capture.capture.id, plan.updatedAt));
    EXPECT_EQ(capture.sha256, plan.sha256);
    EXPECT_EQ(capture.mediaType, QStringLiteral("image/png"));
    EXPECT_EQ(sha256HexOfFile(capture.sourcePath), plan.sha256);
    EXPECT_TRUE(capture.sourcePath.startsWith(package.extractionDirectory));
    // Lists the one image this run wrote, which is the file dispose() would delete.
    EXPECT_EQ(prepared->temporaryFiles(), QStringList{ capture.sourcePath });
    EXPECT_EQ(prepared->receiptIdentities(), QStringList{ plan.importIdentity(kOwner, kProject) });
}

TEST_F(SyncFixture, ALongNameIsCutToEightyCharacters)
{
    // The folder name starts with "Tloris · ", which is 9 characters, so 71 of the 80 letters
    // remain and 9 are dropped.
    const QString name(80, u'x');
    // Only the snapshot's floor is renamed to match the plan. The package's floor keeps its old
    // name and the run still succeeds, so there the id is enough.
    snapshot.floors[0].name = name;
    snapshot.floorPlans = { publish(QStringLiteral("f1"), name) };
    const auto prepared = await(prepare());
    EXPECT_EQ(prepared->package().folders.value(0).name,
        QString::fromUtf16(u"Tloris · ") + QString(71, u'x'));
}

TEST_F(SyncFixture, ReceiptsSkipPlansOnlyForACallerThatPublishes)
{
    const auto first = publish(QStringLiteral("f1"), QStringLiteral("Pritličje"));
    addFloor(QStringLiteral("f2"), QStringLiteral("Nadstropje"));
    // A shade of its own gives the second floor a different image, so the two plans don't share a
    // hash.
    const auto second = publish(QStringLiteral("f2"), QStringLiteral("Nadstropje"), 9);
    snapshot.floorPlans = { first, second };
    const auto imported = adopt();
    // Receipts are written in a separate step after the package has been adopted. Without it, the
    // publishing runs below would have nothing to skip by.
    await(imported->commitReceipts([] { return true; }));
    const int downloads = gateway->downloads;

    // Not publishing: nothing to download, nothing changed, every plan listed.
    const auto again = await(prepare(false));
    // Both captures are already in the package, so the run finds nothing to change even though it
    // does not skip by receipt.
    EXPECT_EQ(again->changedCount(), 0);
    EXPECT_EQ(again->receiptIdentities().size(), 2);
    EXPECT_EQ(gateway->downloads, downloads);
    // Publishing with the receipts present: every plan skipped, none listed.
    const auto published = await(prepare(true));
    EXPECT_EQ(published->changedCount(), 0);
    EXPECT_TRUE(published->receiptIdentities().isEmpty());
    // A capture the user removed is not created again.
    package.captures.removeIf([&](const ViewerCapture &capture) {
        // Only the first plan's capture is taken out. Its receipt stays, and that is what keeps
        // the next publishing run from importing the plan again.
        return capture.capture.id == first.captureId(kOwner, kProject);
    });
    const auto removed = await(prepare(true));
    EXPECT_EQ(removed->changedCount(), 0);
    EXPECT_FALSE(removed->package().captureById(first.captureId(kOwner, kProject)));
    EXPECT_EQ(gateway->downloads, downloads);
}

TEST_F(SyncFixture, ANewImageAddsACaptureBesideTheEarlierOne)
{
    snapshot.floorPlans = { publish(QStringLiteral("f1"), QStringLiteral("Pritličje")) };
    adopt();
    // A copy, taken before the list is replaced, so the earlier capture can still be looked up by
    // its plan.
    const auto earlier = snapshot.floorPlans[0];
    snapshot.floorPlans = { publish(QStringLiteral("f1"), QStringLiteral("Pritličje"), 50) };
    const auto prepared = adopt();
    EXPECT_EQ(prepared->changedCount(), 1);
    ASSERT_EQ(package.captures.size(), 2);
    EXPECT_TRUE(captureOf(earlier));
    // The capture id changes with the image while the folder id does not, so the new capture joins
    // the old one in the same space and takes order 1 after its 0.
    EXPECT_EQ(captureOf(snapshot.floorPlans[0])->capture.sortOrder, 1);
    EXPECT_EQ(
        captureOf(snapshot.floorPlans[0])->capture.spaceId, captureOf(earlier)->capture.spaceId);
    EXPECT_EQ(package.folders.size(), 1);
}

// A plain plan whose capture has no rooms yet arrives with a room overlay: the same capture
// takes the background image and the anchors.
TEST_F(SyncFixture, APlainPlanTakesItsRoomOverlayInPlace)
{
    const auto plain = publish(QStringLiteral("f1"), QStringLiteral("Pritličje"));
    snapshot.floorPlans = { plain };
    adopt();
    const QByteArray background = pngImage(40, 30, 60);
    gateway->images.insert(sha256Hex(background), background);
    // Starts from the plain plan and keeps its own image and hash, so the capture id stays the
    // same and the import finds the existing capture.
    auto overlaid = plain;
    overlaid.background = std::make_shared<const KorvaneTarnelFloorPlan>(
        plainPlan(QStringLiteral("f1"), QStringLiteral("Pritličje"), background, 40, 30));
    TarnelRoomAnchor anchor;
    anchor.id = QStringLiteral("a1");
    anchor.label = QStringLiteral("P1");
    anchor.roomName = QStringLiteral("Kuhinja");
    anchor.roomIconKey = QStringLiteral("kitchen");
    anchor.x = 0.4;
    anchor.y = 0.6;
    overlaid.anchors = QList<TarnelRoomAnchor>{ anchor };
    // The overlay is put together by hand, so it is checked first; a failure in the run below then
    // comes from the import and not from a malformed plan.
    ASSERT_NO_THROW(overlaid.validate());
    snapshot.floorPlans = { overlaid };

    const auto prepared = adopt();
    EXPECT_EQ(prepared->changedCount(), 1);
    ASSERT_EQ(package.captures.size(), 1);
    const ViewerCapture *capture = captureOf(overlaid);
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->capture.id, plain.captureId(kOwner, kProject));
    // The capture now shows the background, so its hash is no longer the plan's own sha256,
    // although its id still comes from the plain plan.
    EXPECT_EQ(capture->sha256, sha256Hex(background));
    EXPECT_EQ(sha256HexOfFile(capture->sourcePath), sha256Hex(background));
    EXPECT_EQ(capture->capture.tarnelRoomAnchors, overlaid.anchors);
    EXPECT_EQ(
        prepared->receiptIdentities(), QStringList{ overlaid.importIdentity(kOwner, kProject) });
}

TEST_F(SyncFixture, AHoldLastsOnlyWhileTheStateIsTheSame)
{
    const auto plan = publish(QStringLiteral("f1"), QStringLiteral("Pritličje"));
    gateway->current = false;
    snapshot.floorPlans = { plan };
    EXPECT_EQ(failureOf(prepare()), QString::fromUtf16(u"Prejeti tloris ni več aktualen."));
    EXPECT_TRUE(isHeld());
    // The cause is gone from here on, so a run that gets through succeeds, and a run that still
    // reports "held" is stopped by the remembered state alone.
    gateway->current = true;
    // Door plans, a package or a generation of their own are another state.
    snapshot.doorPlans = QList<ViewerTarnelDoorPlan>{};
    EXPECT_FALSE(isHeld());
    // No door-plan list and an empty one are different states. Going back to none meets the old
    // hold again, so the successful run in between did not clear it.
    snapshot.doorPlans.reset();
    EXPECT_TRUE(isHeld());
    package.sha256 = QString(64, u'f');
    EXPECT_FALSE(isHeld());
    package.sha256 = QString(64, u'e');
    snapshot.version = 5;
    // An empty string means that the import ran to its end, which says more than isHeld() being
    // false.
    EXPECT_EQ(failureOf(prepare()), QString()) << "another generation runs";
}

TEST_F(SyncFixture, AnAlteredLocalImageFailsAndIsHeld)
{
    snapshot.floorPlans = { publish(QStringLiteral("f1"), QStringLiteral("Pritličje")) };
    adopt();
    // Puts another valid PNG in place of the extracted file, so the bytes on disk no longer have
    // the hash the capture records.
    writeFileAtomically(captureOf(snapshot.floorPlans[0])->sourcePath, pngImage(40, 30, 77));
    EXPECT_EQ(failureOf(prepare()),
        QString::fromUtf16(u"Obstoječi tloris ima drugačno izvorno vsebino."));
    EXPECT_TRUE(isHeld());
    await(sync.retryFailedDownloads(kOwner, kProject));
    // The file is still the altered one, so this run fails again with the content message. It is
    // false because the run was tried and not refused.
    EXPECT_FALSE(isHeld());
}

TEST_F(SyncFixture, AFullProjectTakesNoNewPlanButUpdatesItsOwn)
{
    const auto kept = publish(QStringLiteral("f1"), QStringLiteral("Pritličje"));
    snapshot.floorPlans = { kept };
    adopt();
    // The plan's capture is already there, so i runs from 1 to 499 and brings the package to
    // exactly 500 captures.
    for (int i = package.captures.size(); i < 500; ++i) {
        package.captures.append(photo(QStringLiteral("photo-%1").arg(i)));
    }
    // The existing plan's capture takes new doors.
    snapshot.doorPlans = QList<ViewerTarnelDoorPlan>{ doorPlanOf(
        kept, Json::array({ door("d1", 0.5, Json::array()) })) };
    // New doors go onto the capture that exists, so the count stays at 500 and the limit does not
    // apply.
    EXPECT_EQ(await(prepare())->changedCount(), 1);
    addFloor(QStringLiteral("f2"), QStringLiteral("Klet"));
    // This plan would need a capture of its own, the 501st.
    snapshot.floorPlans.append(publish(QStringLiteral("f2"), QStringLiteral("Klet"), 3));
    EXPECT_EQ(
        failureOf(prepare()), QString::fromUtf16(u"Projekt ima največje število fotografij."));
}

TEST_F(SyncFixture, DoorPlansTravelOnThePlansCaptureAndLinkPhotosFirstDoorFirst)
{
    const auto plan = publish(QStringLiteral("f1"), QStringLiteral("Pritličje"));
    package.captures = { photo(QStringLiteral("p1")), photo(QStringLiteral("p2")) };
    snapshot.floorPlans = { plan };
    // Photo p1 is claimed by both doors and p2 only by the second. The first door in the list
    // wins, so p1 is placed at d1 with x 0.25 and p2 at d2.
    snapshot.doorPlans = QList<ViewerTarnelDoorPlan>{ doorPlanOf(plan,
        Json::array({ door("d1", 0.25, Json::array({ "p1" })),
            door("d2", 0.75, Json::array({ "p1", "p2" })) })) };
    const auto prepared = adopt();
    EXPECT_EQ(prepared->changedCount(), 3) << "the plan and two photos";
    const QString planId = plan.captureId(kOwner, kProject);
    const auto *p1 = package.captureById(QStringLiteral("p1"));
    ASSERT_TRUE(p1->capture.floorPlanContext);
    EXPECT_EQ(p1->capture.floorPlanContext->floorPlanCaptureId, planId);
    EXPECT_EQ(p1->capture.floorPlanContext->anchorId, QStringLiteral("d1"));
    EXPECT_EQ(p1->capture.floorPlanContext->position.x, 0.25);
    EXPECT_EQ(package.captureById(QStringLiteral("p2"))->capture.floorPlanContext->label,
        QStringLiteral("V-d2"));
    EXPECT_EQ(captureOf(plan)->capture.tarnelDoorPlan->doors.size(), 2);

    // Without a door-plan list the capture keeps its doors.
    snapshot.doorPlans.reset();
    // This run and the next are not adopted, so both are compared with the same package, in which
    // the plan has two doors.
    EXPECT_EQ(await(prepare())->changedCount(), 0);
    // A list without the floor's entry empties its doors.
    snapshot.doorPlans = QList<ViewerTarnelDoorPlan>{};
    const auto emptied = await(prepare());
    EXPECT_EQ(emptied->changedCount(), 1);
    // The door plan itself stays on the capture; only its list of doors becomes empty.
    EXPECT_TRUE(emptied->package().captureById(planId)->capture.tarnelDoorPlan->doors.isEmpty());
}

TEST_F(SyncFixture, ACallerThatMovedOnDropsTheRunWithoutAHoldOrFiles)
{
    snapshot.floorPlans = { publish(QStringLiteral("f1"), QStringLiteral("Pritličje")) };
    gateway->current = false;
    EXPECT_EQ(failureOf(prepare()), QString::fromUtf16(u"Prejeti tloris ni več aktualen."));
    EXPECT_TRUE(isHeld()) << "a plan no longer current is held";
    await(sync.retryFailedDownloads(kOwner, kProject));
    gateway->current = true;

    // The caller moves on while the second plan downloads, after the first was written.
    addFloor(QStringLiteral("f2"), QStringLiteral("Klet"));
    snapshot.floorPlans = { publish(QStringLiteral("f1"), QStringLiteral("Pritličje"), 20),
        publish(QStringLiteral("f2"), QStringLiteral("Klet"), 21) };
    // At the first download the count is 1 and the caller is still current; at the second it is 2
    // and the caller has moved on.
    gateway->onDownload = [this] { isCurrent = gateway->downloads < 2; };
    EXPECT_EQ(failureOf(prepare()), QStringLiteral("deferred"));
    // Hook and flag are put back because isHeld() below starts another real run.
    gateway->onDownload = {};
    isCurrent = true;
    EXPECT_EQ(gateway->downloads, 2);
    // Directories are listed too, so the dropped run may leave neither the first plan's image nor
    // an empty folder for it.
    EXPECT_TRUE(QDir(package.extractionDirectory)
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                    .isEmpty());
    EXPECT_FALSE(isHeld());
}

TEST_F(SyncFixture, DisposeDeletesTheImagesOfAPreparationNotAdopted)
{
    snapshot.floorPlans = { publish(QStringLiteral("f1"), QStringLiteral("Pritličje")) };
    const auto dropped = await(prepare());
    await(dropped->dispose());
    EXPECT_FALSE(QFileInfo::exists(dropped->temporaryFiles().value(0)));
    const auto kept = await(prepare());
    // The first run's image was deleted by dispose(), yet the count stays at 1, so the cached copy
    // is kept apart from the files a preparation owns.
    EXPECT_EQ(gateway->downloads, 1) << "the second run reads the download cache";
    kept->adopt();
    // Once adopted, the files belong to the package, and dispose() has to leave them in place.
    await(kept->dispose());
    EXPECT_TRUE(QFileInfo::exists(kept->temporaryFiles().value(0)));
}

} // namespace
} // namespace korvane
