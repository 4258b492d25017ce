/*
 * Brings the floor plans of a structure snapshot into a project package as captures, working on
 * copies of its lists. prepare() fills a FloorPlanRun, which checks identities and holds, handles
 * the plans one after another, links photos to doors and asks the backend once more whether the
 * plans used are current. A plan is skipped, changed in place or fetched, depending on its receipt
 * and existing capture. Each asynchronous step is followed by a check that the run is still
 * current. Success yields a preparation with the new lists and follow-up operations; a failure
 * after the opening checks records a hold and discards the work.
 */
#include "bridge/floor_plans/viewer_tarnel_floor_plan_sync.h"

#include "base/async.h"
#include "base/files.h"
#include "base/sha256.h"
#include "bridge/floor_plans/supabase_viewer_tarnel_floor_plan_gateway.h"
#include "bridge/viewer_tarnel_floor_plan_deferred.h"
#include "cloud/cloud_future.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud/viewer_cloud_service.h"
#include "model/viewer_source_store.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSet>

namespace korvane {

namespace {

using Preparation = std::shared_ptr<ViewerTarnelFloorPlanPreparation>;

// Runs `next` on the UI thread once `future` has a result, and gives the outcome of the future
// it returns; a failure of `future` passes on without calling it. The application object
// outlives every run, and the run's state lives in what `next` holds.
template <typename T, typename Next>
auto andThen(QFuture<T> future, Next next)
{
    // The callback may return a future itself, and throwing inside it fails the returned future.
    // This lets the steps below use plain exceptions in their continuations.
    return continueOn(QCoreApplication::instance(), std::move(future),
        [next = std::move(next)](QFuture<T> done) mutable {
            if constexpr (std::is_void_v<T>) {
                done.waitForFinished(); // rethrows the failure
                return next();
            } else {
                return next(finishedResult(done));
            }
        });
}

QFuture<void> ready()
{
    return QtFuture::makeReadyFuture();
}

FormatException formatFailure(const char16_t *message)
{
    return FormatException(QString::fromUtf16(message));
}

QString digestOf(const Json &value)
{
    return sha256Hex(QString::fromStdString(writeJson(value)));
}

template <typename T>
Json jsonOrNull(const std::optional<T> &value)
{
    // An absent value becomes JSON null, so two optionals compare equal when both are absent and
    // differ when only one is.
    return value ? value->toJson() : Json();
}

Json anchorsJson(const std::optional<QList<TarnelRoomAnchor>> &anchors)
{
    // No anchors gives null, while an empty list gives an empty array, so the comparison in
    // compareExisting tells these two apart.
    if (!anchors) {
        return Json();
    }
    Json list = Json::array();
    for (const TarnelRoomAnchor &anchor : *anchors) {
        list.push_back(anchor.toJson());
    }
    return list;
}

std::optional<QString> optionalText(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return std::nullopt;
    }
    return qStringFromJson(*found);
}

double numberAt(const Json &object, const char *key)
{
    // A missing or non-numeric coordinate counts as 0, so a door without a position lands at the
    // origin of the plan.
    const auto found = object.find(key);
    return found != object.end() && found->is_number() ? found->get<double>() : 0.0;
}

// One run of prepare: the working lists and what the run keeps for its preparation.
class FloorPlanRun : public std::enable_shared_from_this<FloorPlanRun>
{
public:
    std::shared_ptr<ViewerTarnelFloorPlanGateway> gateway;
    ViewerTarnelFloorPlanReceiptStore receipts;
    ViewerTarnelFloorPlanRetry retry;
    ViewerProjectPackage package;
    std::function<bool()> isCurrent;
    QString ownerId;
    KorvaneStructureSnapshot snapshot;
    std::optional<QString> teamId;
    // When false, receipts are not consulted, so a plan whose capture is missing is imported again
    // even if a receipt exists.
    bool publishes = false;

    QString projectKey;
    QString stateKey;
    // Taken once at the start and handed to retry.fail, which compares it with the epoch of that
    // moment.
    qint64 epoch = 0;

    QList<KorvaneFolder> folders;
    QList<KorvaneSpace> spaces;
    QList<ViewerCapture> captures;
    QStringList temporaryFiles;
    QStringList receiptIdentities;
    // Plans whose data this run has used or is about to use; each is listed once and asked about
    // again before results are accepted.
    QList<KorvaneTarnelFloorPlan> revalidation;
    // Counts imported images, altered plan captures and linked photos. A plan that only gains a
    // receipt does not raise it.
    int changedCount = 0;

    FloorPlanRun(std::shared_ptr<ViewerTarnelFloorPlanGateway> gateway,
        ViewerTarnelFloorPlanReceiptStore receipts, ViewerTarnelFloorPlanRetry retry)
        : gateway(std::move(gateway))
        , receipts(std::move(receipts))
        , retry(std::move(retry))
    {
    }

    void checkCurrent() const
    {
        if (!isCurrent()) {
            // Deferred is one of the failures that retry.fail ignores, so a superseded run leaves
            // no hold.
            throw ViewerTarnelFloorPlanDeferred();
        }
    }

    QString packageKey() const
    {
        // Without door plans the package digest is used as it is. A present but empty list still
        // gives a different key, the digest of the package digest with an empty array, so gaining
        // or losing door data counts as a new state.
        if (!snapshot.doorPlans) {
            return package.sha256;
        }
        Json plans = Json::array();
        for (const ViewerTarnelDoorPlan &plan : *snapshot.doorPlans) {
            plans.push_back(plan.toJson());
        }
        return digestOf(Json::array({ jsonString(package.sha256), std::move(plans) }));
    }

    const ViewerTarnelDoorPlan *doorPlanOf(const QString &floorId) const
    {
        if (!snapshot.doorPlans) {
            return nullptr;
        }
        for (const ViewerTarnelDoorPlan &plan : *snapshot.doorPlans) {
            if (plan.floorId == floorId) {
                return &plan;
            }
        }
        return nullptr;
    }

    QString receiptIdentity(const KorvaneTarnelFloorPlan &plan) const
    {
        // Once the snapshot carries door plans, they are part of the identity, so changed doors
        // need a new receipt. A floor without an entry contributes an empty array, which keeps it
        // apart from the form without door data.
        const QString importIdentity = plan.importIdentity(ownerId, snapshot.projectId);
        if (!snapshot.doorPlans) {
            return importIdentity;
        }
        const ViewerTarnelDoorPlan *doors = doorPlanOf(plan.floorId);
        return digestOf(
            Json::array({ jsonString(importIdentity), doors ? doors->toJson() : Json::array() }));
    }

    qsizetype captureIndex(const QString &id) const
    {
        // Gives a position and not a pointer, because appending to the list could leave a pointer
        // dangling; callers look up again after each asynchronous step.
        for (qsizetype i = 0; i < captures.size(); ++i) {
            if (captures[i].capture.id == id) {
                return i;
            }
        }
        return -1;
    }

    // Steps 1 to 5 of the run, which record no hold.
    void begin()
    {
        checkCurrent();
        projectKey = ViewerTarnelFloorPlanRetry::projectKey(ownerId, snapshot.projectId);
        stateKey = ViewerTarnelFloorPlanRetry::stateKey(
            packageKey(), snapshot.version, snapshot.floorPlans);
        // The epoch is read before the hold is checked, so a clear that arrives later in the run
        // is noticed when a failure is to be recorded.
        epoch = retry.epoch(projectKey);
        retry.check(projectKey, stateKey);
        checkCurrent();
        // The set drops repeats, so its size shows whether each plan has a floor of its own: plans
        // for floors A, B and B give 2 against 3 and are refused.
        QSet<QString> floors;
        for (const KorvaneTarnelFloorPlan &plan : snapshot.floorPlans) {
            floors.insert(plan.floorId);
        }
        if (package.project.id != snapshot.projectId
            || snapshot.floorPlans.size() > ViewerTarnelFloorPlanSync::kMaxFloorPlans
            || floors.size() != snapshot.floorPlans.size()) {
            throw formatFailure(u"Identiteta tlorisov se razlikuje.");
        }
        // From here on the run changes only its own lists; the package keeps its originals, and a
        // failed run leaves no trace in them.
        folders = package.folders;
        spaces = package.spaces;
        captures = package.captures;
    }

    // Checks, for every plan looked up so far, that it is still the one in the cloud.
    static QFuture<void> revalidate(std::shared_ptr<ViewerTarnelFloorPlanGateway> gateway,
        QList<KorvaneTarnelFloorPlan> plans, qint64 generation, QString ownerId, QString projectId,
        std::optional<QString> teamId, std::function<bool()> isCurrent, qsizetype index = 0)
    {
        // Works through the list by calling itself with the next index, one request at a time. It
        // is static and takes values, so the finished preparation can call it without keeping the
        // run alive.
        if (index >= plans.size()) {
            return ready();
        }
        if (!isCurrent()) {
            return failedFuture<void>(ViewerTarnelFloorPlanDeferred());
        }
        QFuture<bool> answer;
        try {
            answer = gateway->isCurrentAsset(generation, ownerId, plans[index], projectId, teamId);
        } catch (...) {
            // An exception thrown while the request is being started is turned into a failed
            // future, so callers have one way to learn of failures.
            return failedFuture<void>(std::current_exception());
        }
        return andThen(answer, [=](bool current) {
            // Asked before the answer is used: if the project changed meanwhile, the run is
            // deferred, which leaves no hold, whereas an outdated plan counts as a format failure
            // and does.
            if (!isCurrent()) {
                throw ViewerTarnelFloorPlanDeferred();
            }
            if (!current) {
                throw formatFailure(u"Prejeti tloris ni več aktualen.");
            }
            return revalidate(
                gateway, plans, generation, ownerId, projectId, teamId, isCurrent, index + 1);
        });
    }

    QFuture<void> revalidateNow()
    {
        return revalidate(gateway, revalidation, snapshot.version, ownerId, snapshot.projectId,
            teamId, isCurrent);
    }

    void listForRevalidation(const KorvaneTarnelFloorPlan &plan)
    {
        if (!revalidation.contains(plan)) {
            revalidation.append(plan);
        }
    }

    QFuture<void> plans(qsizetype index)
    {
        if (index >= snapshot.floorPlans.size()) {
            return ready();
        }
        auto self = shared_from_this();
        // The next plan starts only when this one is done, so the plans change the shared lists in
        // snapshot order. Holding `self` keeps the run alive between steps.
        return andThen(
            plan(snapshot.floorPlans[index]), [self, index] { return self->plans(index + 1); });
    }

    // What a plan's capture is to carry and whether the plan has a receipt.
    struct PlanState
    {
        KorvaneTarnelFloorPlan plan;
        QString receipt;
        QString captureId;
        std::optional<ViewerTarnelDoorPlan> doorPlan;
        std::optional<TarnelTextNotes> textNotes;
    };

    void checkFloor(const KorvaneTarnelFloorPlan &plan) const
    {
        // The snapshot must know the floor under the same id and name, while the package needs
        // only the id, so a floor renamed in the package is still accepted.
        const bool inSnapshot = std::any_of(snapshot.floors.begin(), snapshot.floors.end(),
            [&plan](const KorvaneFloorLevel &floor) {
                return floor.id == plan.floorId && floor.name == plan.name;
            });
        const auto &levels = package.project.floorLevels;
        const bool inPackage = std::any_of(levels.begin(), levels.end(),
            [&plan](const KorvaneFloorLevel &floor) { return floor.id == plan.floorId; });
        if (!inSnapshot || !inPackage) {
            throw formatFailure(u"Etaža tlorisa ni prisotna.");
        }
    }

    QFuture<void> plan(const KorvaneTarnelFloorPlan &plan)
    {
        checkCurrent();
        plan.validate();
        checkFloor(plan);
        const ViewerTarnelDoorPlan *doors = doorPlanOf(plan.floorId);
        // Door data must belong to exactly this plan image. Doors positioned on another plan would
        // otherwise be placed at meaningless spots.
        if (doors
            && (doors->sourceCompanyId != plan.sourceCompanyId
                || doors->sourceProjectId != plan.sourceProjectId
                || doors->planSha256 != plan.sha256)) {
            throw formatFailure(u"Identiteta oznak vrat se razlikuje.");
        }
        PlanState state{ plan, receiptIdentity(plan), {}, {}, {} };
        // The receipt matters only when publishing. Testing the flag first also spares the file
        // access in other runs.
        const bool received = publishes && receipts.contains(state.receipt);
        checkCurrent();
        state.captureId = plan.captureId(ownerId, snapshot.projectId);
        const qsizetype existing = captureIndex(state.captureId);
        const KorvaneCapture *x = existing >= 0 ? &captures[existing].capture : nullptr;
        // With door data in the snapshot, a floor without an entry loses its doors but keeps the
        // rest of its stored door plan. Without any door data in the snapshot, the stored door
        // plan stays untouched.
        if (snapshot.doorPlans) {
            if (doors) {
                state.doorPlan = *doors;
            } else if (x && x->tarnelDoorPlan) {
                state.doorPlan = x->tarnelDoorPlan->withoutDoors();
            }
        } else if (x) {
            state.doorPlan = x->tarnelDoorPlan;
        }
        // The plan's own notes win; if it has none, those of the existing capture are kept, so a
        // plan without notes does not erase them.
        state.textNotes = plan.textNotes ? plan.textNotes : (x ? x->tarnelTextNotes : std::nullopt);
        if (received && (!x || carriesSame(*x, state))) {
            return ready(); // removed by the user, or imported as it stands
        }
        if (x) {
            return existingPlan(std::move(state), existing);
        }
        // The index -1 tells fetch that there is no capture yet, so the room for a new one has to
        // be checked first.
        return fetch(std::move(state), -1);
    }

    static bool carriesSame(const KorvaneCapture &capture, const PlanState &state)
    {
        return jsonOrNull(capture.tarnelDoorPlan) == jsonOrNull(state.doorPlan)
            && jsonOrNull(capture.tarnelTextNotes) == jsonOrNull(state.textNotes);
    }

    QFuture<void> existingPlan(PlanState state, qsizetype existing)
    {
        // The path is copied because the list may change while the file is being made available
        // and hashed.
        const QString sourcePath = captures[existing].sourcePath;
        auto self = shared_from_this();
        return andThen(ViewerSourceStore::ensure(sourcePath), [self, state, sourcePath] {
            self->checkCurrent();
            // Hashing reads the whole image, so it runs off the UI thread; the lambda takes only
            // the path and touches no state of the run. An empty digest means that the file could
            // not be read.
            return andThen(runInBackground([sourcePath] {
                const QString digest = sha256HexOfFile(sourcePath);
                if (digest.isEmpty()) {
                    throw FileException(FileFailure::readFailed,
                        QStringLiteral("Could not read %1.").arg(sourcePath));
                }
                return digest;
            }),
                [self, state](
                    const QString &digest) { return self->compareExisting(state, digest); });
        });
    }

    QFuture<void> compareExisting(const PlanState &state, const QString &digest)
    {
        checkCurrent();
        // The capture may have moved in the list while its image was hashed: look it up again.
        const qsizetype existing = captureIndex(state.captureId);
        if (existing < 0) {
            return fetch(state, -1);
        }
        const ViewerCapture &x = captures[existing];
        const KorvaneTarnelFloorPlan &plan = state.plan;
        const QString &mediaSha = plan.media().sha256;
        // The stored image must match its own recorded digest and also be one this plan can
        // account for. That is the plan's media or, if the plan has a background and the capture
        // has no anchors yet, the plan image with the plan's own digest. In the second case the
        // capture dates from before the switch to a background and can be upgraded. Anything else
        // is refused, so an unrelated image is not overwritten.
        const bool agrees = x.capture.projectId == snapshot.projectId
            && x.capture.kind == KorvaneCaptureKind::floorPlan
            && x.capture.floorLevelId == plan.floorId && x.capture.imageWidth == plan.width
            && x.capture.imageHeight == plan.height && digest == x.sha256
            && (digest == mediaSha
                || (plan.background && !x.capture.tarnelRoomAnchors && digest == plan.sha256));
        if (!agrees) {
            throw formatFailure(u"Obstoječi tloris ima drugačno izvorno vsebino.");
        }
        // Either the image has to be replaced by the background, or the anchors differ. Both go
        // through fetch, because writeImage sets image and anchors together.
        if (digest != mediaSha
            || anchorsJson(x.capture.tarnelRoomAnchors) != anchorsJson(plan.anchors)) {
            return fetch(state, existing); // the image is fetched again
        }
        // The capture is already as wanted and only its receipt is missing, so the receipt is
        // listed without counting a change.
        if (carriesSame(x.capture, state)) {
            receiptIdentities.append(state.receipt);
            return ready();
        }
        // Here only doors or notes differ. Each clear flag is set exactly when the new value is
        // absent, so the change states removal explicitly.
        KorvaneCapture::Changes changes;
        changes.tarnelDoorPlan = state.doorPlan;
        changes.clearTarnelDoorPlan = !state.doorPlan;
        changes.tarnelTextNotes = state.textNotes;
        changes.clearTarnelTextNotes = !state.textNotes;
        // Changed before the backend has answered. That is acceptable because a failed check ends
        // the run, and its lists are then dropped.
        captures[existing].capture = x.capture.copyWith(changes);
        listForRevalidation(plan);
        auto self = shared_from_this();
        // The count and the receipt follow only after the check succeeds, so a receipt is not
        // listed for an outdated plan.
        return andThen(revalidateNow(), [self, receipt = state.receipt] {
            self->changedCount += 1;
            self->receiptIdentities.append(receipt);
            return ready();
        });
    }

    // Steps 9 and 10 for a plan without a capture.
    void checkRoomFor(const KorvaneTarnelFloorPlan &plan) const
    {
        if (captures.size() >= ViewerTarnelFloorPlanSync::kMaxCaptures) {
            throw formatFailure(u"Projekt ima največje število fotografij.");
        }
        const QString folderId = plan.folderId(ownerId, snapshot.projectId);
        // The space id is derived from the folder id, here and in placeOf; both must build it the
        // same way, or the check would look at a different space from the one used.
        const QString spaceId = folderId + QStringLiteral("-space");
        const KorvaneFolder *folder = findFolder(folderId);
        const KorvaneSpace *space = findSpace(spaceId);
        // A folder with the expected id must really be an ordinary folder of this project and
        // origin. A missing floor is accepted, since placeOf fills it in; a different floor is
        // not.
        if (folder
            && (folder->projectId != snapshot.projectId || folder->isProjectRoot
                || folder->origin() != KorvaneFolderOrigin::tarnel
                || folder->kind != KorvaneFolderKind::standard
                || (folder->floorLevelId && *folder->floorLevelId != plan.floorId))) {
            throw formatFailure(u"Mapa tlorisa ima drugačno identiteto.");
        }
        if (space && (space->projectId != snapshot.projectId || space->folderId != folderId)) {
            throw formatFailure(u"Mapa tlorisa ima drugačno identiteto.");
        }
        // Only what would be added counts against the limits, so a project already at the folder
        // limit still accepts a plan whose folder and space exist.
        if ((!folder && folders.size() >= ViewerTarnelFloorPlanSync::kMaxFolders)
            || (!space && spaces.size() >= ViewerTarnelFloorPlanSync::kMaxSpaces)) {
            throw formatFailure(u"Projekt ima največje število map ali prostorov.");
        }
    }

    const KorvaneFolder *findFolder(const QString &id) const
    {
        for (const KorvaneFolder &folder : folders) {
            if (folder.id == id) {
                return &folder;
            }
        }
        return nullptr;
    }

    const KorvaneSpace *findSpace(const QString &id) const
    {
        for (const KorvaneSpace &space : spaces) {
            if (space.id == id) {
                return &space;
            }
        }
        return nullptr;
    }

    // Steps 9 to 18: the image from the cache or the backend, checked, stored and imported.
    QFuture<void> fetch(PlanState state, qsizetype existing)
    {
        // Done before the cache and the backend are asked, so a project without room costs no
        // download. An existing capture adds nothing to the lists and skips this.
        if (existing < 0) {
            checkRoomFor(state.plan);
        }
        const std::optional<QByteArray> cached = retry.read(state.receipt, state.plan);
        checkCurrent();
        // A cached image becomes a finished future, so both sources continue through store and
        // undergo the same checks.
        QFuture<QByteArray> bytes = cached
            ? QtFuture::makeReadyFuture(*cached)
            : gateway->readAsset(snapshot.version, ownerId, state.plan, snapshot.projectId, teamId);
        auto self = shared_from_this();
        return andThen(
            bytes, [self, state](const QByteArray &image) { return self->store(state, image); });
    }

    void checkDecodedSize(const KorvaneTarnelFloorPlan &plan, const QByteArray &image) const
    {
        // QBuffer needs a byte array it may modify, and the parameter is const; the copy shares
        // its data until someone writes.
        QByteArray data = image;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        // The format is named, so the bytes are read as PNG. If decoding fails, the null image has
        // size 0 by 0 and fails the comparison with, say, 2000 by 1500.
        QImageReader reader(&buffer, "png");
        checkCurrent();
        // The inner block releases the decoded pixels at once; only the size is needed afterwards.
        QSize size;
        {
            const QImage frame = reader.read();
            size = frame.size();
        }
        checkCurrent();
        if (size.width() != plan.media().width || size.height() != plan.media().height) {
            throw formatFailure(u"Velikost tlorisa se razlikuje.");
        }
    }

    QFuture<void> store(const PlanState &state, const QByteArray &image)
    {
        checkCurrent();
        // The bytes are verified before they are decoded, so the decoder sees only content that
        // matches the plan.
        state.plan.verifyBytes(image);
        checkDecodedSize(state.plan, image);
        // Saved before the backend is asked again, so if that request fails, a later attempt can
        // take the image from the cache.
        retry.save(state.receipt, state.plan, image);
        checkCurrent();
        listForRevalidation(state.plan);
        auto self = shared_from_this();
        // The file is written only after all plans listed so far, this one included, are confirmed
        // as current.
        return andThen(revalidateNow(), [self, state, image] {
            self->checkCurrent();
            self->writeImage(state, image);
            return ready();
        });
    }

    void writeImage(const PlanState &state, const QByteArray &image)
    {
        const QString folder =
            createPrivateTempDir(QStringLiteral("tarnel-plan-"), package.extractionDirectory);
        checkCurrent();
        const QString file = joinPath(folder, state.captureId + QStringLiteral(".png"));
        // Listed before writing, so a write that fails halfway still has its folder removed by
        // abandon.
        temporaryFiles.append(file);
        writeFileAtomically(file, image);
        checkCurrent();
        ViewerCapture imported;
        // Looked up by id again, because the index given to fetch comes from before the download
        // and the check.
        const qsizetype existing = captureIndex(state.captureId);
        if (existing >= 0) {
            KorvaneCapture::Changes changes;
            changes.tarnelRoomAnchors = state.plan.anchors;
            changes.clearTarnelRoomAnchors = !state.plan.anchors;
            changes.tarnelTextNotes = state.textNotes;
            changes.clearTarnelTextNotes = !state.textNotes;
            changes.tarnelDoorPlan = state.doorPlan;
            changes.clearTarnelDoorPlan = !state.doorPlan;
            // An existing capture keeps its place, names and other contents; only the plan's
            // anchors, notes and doors are replaced. Its dimensions need no change, as
            // compareExisting already found them equal to the plan's.
            imported.capture = captures[existing].capture.copyWith(changes);
        } else {
            imported.capture = newCapture(state);
        }
        imported.sourcePath = file;
        imported.mediaType = QStringLiteral("image/png");
        imported.byteLength = image.size();
        // The plan's digest can be used without hashing again, because store has already verified
        // these bytes against the plan.
        imported.sha256 = state.plan.media().sha256;
        if (existing >= 0) {
            captures[existing] = imported;
        } else {
            captures.append(imported);
        }
        receiptIdentities.append(state.receipt);
        changedCount += 1;
    }

    QString displayName(const KorvaneTarnelFloorPlan &plan) const
    {
        // The prefix counts towards the limit, so a long floor name loses its end. The cut is by
        // UTF-16 code units.
        return (QString::fromUtf16(u"Tloris · ") + plan.name)
            .left(ViewerTarnelFloorPlanSync::kMaxDisplayNameLength);
    }

    // The plan's folder and space, added when missing; gives the space.
    KorvaneSpace placeOf(const KorvaneTarnelFloorPlan &plan)
    {
        const QString folderId = plan.folderId(ownerId, snapshot.projectId);
        const QString spaceId = folderId + QStringLiteral("-space");
        QString folderName;
        bool found = false;
        // Runs over references because a folder found without a floor is given the plan's floor in
        // place.
        for (KorvaneFolder &folder : folders) {
            if (folder.id == folderId) {
                if (!folder.floorLevelId) {
                    KorvaneFolder::Changes changes;
                    changes.floorLevelId = plan.floorId;
                    folder = folder.copyWith(changes);
                }
                folderName = folder.name;
                found = true;
                break;
            }
        }
        if (!found) {
            KorvaneFolder folder;
            folder.kind = KorvaneFolderKind::standard;
            folder.storedOrigin = KorvaneFolderOrigin::tarnel;
            folder.id = folderId;
            folder.projectId = snapshot.projectId;
            folder.name = displayName(plan);
            folder.isProjectRoot = false;
            folder.sortOrder = 0;
            folder.floorLevelId = plan.floorId;
            folder.structureManaged = false;
            // Times come from the plan and not from the clock, so importing the same plan again
            // creates the folder with the same times. The space and the capture do likewise.
            folder.createdAt = plan.updatedAt;
            folder.updatedAt = plan.updatedAt;
            folders.append(folder);
            folderName = folder.name;
        }
        if (const KorvaneSpace *space = findSpace(spaceId)) {
            return *space;
        }
        KorvaneSpace space;
        space.id = spaceId;
        space.projectId = snapshot.projectId;
        space.folderId = folderId;
        // The space takes the folder's present name, so a folder renamed by the user passes its
        // new name on; a new folder has the display name.
        space.name = folderName;
        space.sortOrder = 0;
        space.createdAt = plan.updatedAt;
        space.updatedAt = plan.updatedAt;
        spaces.append(space);
        return space;
    }

    KorvaneCapture newCapture(const PlanState &state)
    {
        const KorvaneTarnelFloorPlan &plan = state.plan;
        const KorvaneSpace space = placeOf(plan);
        // Starts empty so that negative positions work too: a space whose captures have -3 and -5
        // gives -2 for the new one, and an empty space gives 0.
        std::optional<qint64> highest;
        for (const ViewerCapture &capture : captures) {
            if (capture.capture.spaceId == space.id) {
                highest = std::max(
                    highest.value_or(capture.capture.sortOrder), capture.capture.sortOrder);
            }
        }
        KorvaneCapture capture;
        capture.id = state.captureId;
        capture.projectId = snapshot.projectId;
        capture.folderId = space.folderId;
        capture.spaceId = space.id;
        capture.floorLevelId = plan.floorId;
        capture.roomName = space.name;
        capture.photoName = displayName(plan);
        capture.sortOrder = highest ? *highest + 1 : 0;
        capture.kind = KorvaneCaptureKind::floorPlan;
        capture.storedPurpose = KorvaneCapturePurpose::annotation;
        // Built from the capture id, so captures with different ids get different asset names
        // although the original file name is the same for all plans.
        capture.imageAssetName =
            QStringLiteral("captures/") + state.captureId + QStringLiteral("/source.png");
        capture.originalFileName = QStringLiteral("tarnel-floor-plan.png");
        capture.imageWidth = plan.width;
        capture.imageHeight = plan.height;
        capture.tarnelRoomAnchors = plan.anchors;
        capture.tarnelTextNotes = state.textNotes;
        capture.tarnelDoorPlan = state.doorPlan;
        capture.document = MeasurementDocument::createEmpty(state.captureId, plan.updatedAt);
        capture.createdAt = plan.updatedAt;
        capture.updatedAt = plan.updatedAt;
        return capture;
    }

    // Photos a door's survey names, linked to the plan at the door; the first door wins.
    void linkPhotos()
    {
        if (!snapshot.doorPlans) {
            return;
        }
        // Goes over the snapshot's plans, including those skipped because of a receipt, so photos
        // added after a plan's import are still linked to its doors.
        for (const KorvaneTarnelFloorPlan &plan : snapshot.floorPlans) {
            const QString planCaptureId = plan.captureId(ownerId, snapshot.projectId);
            const qsizetype index = captureIndex(planCaptureId);
            if (index < 0 || !captures[index].capture.tarnelDoorPlan) {
                continue;
            }
            // A copy, because linkPhoto changes captures while the doors are being walked.
            const ViewerTarnelDoorPlan doorPlan = *captures[index].capture.tarnelDoorPlan;
            for (const ViewerTarnelDoor &door : doorPlan.doors) {
                for (const QString &photoId : door.photoCaptureIds()) {
                    linkPhoto(plan, planCaptureId, door.json, photoId);
                }
            }
        }
    }

    void linkPhoto(const KorvaneTarnelFloorPlan &plan, const QString &planCaptureId,
        const Json &door, const QString &photoId)
    {
        for (ViewerCapture &photo : captures) {
            const KorvaneCapture &capture = photo.capture;
            // A photo that already has a context is left alone, which protects links made earlier
            // and lets the first door win. Captures of other kinds or projects are passed over in
            // the same way.
            if (capture.id != photoId || capture.projectId != snapshot.projectId
                || capture.kind != KorvaneCaptureKind::photo || capture.floorPlanContext) {
                continue;
            }
            KorvaneFloorPlanContext context;
            context.floorPlanCaptureId = planCaptureId;
            context.position = NormalizedPoint{ numberAt(door, "x"), numberAt(door, "y") };
            context.anchorId = optionalText(door, "id");
            context.label = optionalText(door, "label");
            KorvaneCapture::Changes changes;
            changes.floorPlanContext = context;
            photo.capture = capture.copyWith(changes);
            // The link rests on this plan even if its image was not touched in this run, so it
            // joins the final check with the backend.
            listForRevalidation(plan);
            changedCount += 1;
            return;
        }
    }

    // Records a hold and removes the run's image folders.
    void abandon(std::exception_ptr failure)
    {
        // The hold is refused there if the run is no longer current or the epoch moved on, so no
        // check is needed here. The folders go in either case.
        retry.fail(projectKey, stateKey, failure, epoch, isCurrent);
        for (const QString &file : temporaryFiles) {
            // Each image was written into a temporary folder of its own, so removing the file's
            // parent folder does not affect other images.
            QDir(QFileInfo(file).absolutePath()).removeRecursively();
        }
    }

    Preparation preparation()
    {
        // The path and digest still describe the original package file, while the lists are the
        // ones this run has changed.
        ViewerProjectPackage prepared;
        prepared.path = package.path;
        prepared.sha256 = package.sha256;
        prepared.extractionDirectory = package.extractionDirectory;
        prepared.project = package.project;
        prepared.folders = folders;
        prepared.spaces = spaces;
        prepared.captures = captures;
        ViewerTarnelFloorPlanPreparation::Operations operations;
        // Each operation captures copies of what it needs and not the run, so the preparation can
        // outlive the run and its working lists.
        operations.revalidate = [gateway = gateway, plans = revalidation,
                                    generation = snapshot.version, ownerId = ownerId,
                                    projectId = snapshot.projectId, teamId = teamId,
                                    isCurrent = isCurrent] {
            return revalidate(gateway, plans, generation, ownerId, projectId, teamId, isCurrent);
        };
        // The isCurrent passed at the call is used, not the run's, so the caller decides what
        // counts as current when a later step fails. The epoch is still that of the run, so a
        // clear since then blocks the hold.
        operations.recordFailure = [retry = retry, projectKey = projectKey, stateKey = stateKey,
                                       epoch = epoch](std::exception_ptr failure,
                                       std::function<bool()> isCurrent) {
            retry.fail(projectKey, stateKey, failure, epoch, isCurrent);
            return ready();
        };
        operations.commitReceipts = [receipts = receipts](
                                        QStringList identities, std::function<bool()> isCurrent) {
            // commit works synchronously and throws; callers expect a future, so its exceptions
            // are carried in one. Receipts written before the failure stay.
            try {
                receipts.commit(identities, isCurrent);
                return ready();
            } catch (...) {
                return failedFuture<void>(std::current_exception());
            }
        };
        return std::make_shared<ViewerTarnelFloorPlanPreparation>(std::move(prepared), changedCount,
            receiptIdentities, temporaryFiles, std::move(operations));
    }

    QFuture<Preparation> run()
    {
        try {
            // A failure here returns directly and bypasses abandon: no files exist yet, and a run
            // stopped by a hold must not renew that hold.
            begin();
        } catch (...) {
            return failedFuture<Preparation>(std::current_exception());
        }
        auto self = shared_from_this();
        QFuture<void> work;
        try {
            // The first plan starts within this call and can throw before any future exists. The
            // catch turns that into a failed future, so abandon handles it like a later failure.
            work = andThen(plans(0), [self] {
                self->linkPhotos();
                // Asks about all listed plans again, because earlier answers may have aged while
                // later plans were downloaded. Photo links come first, so the plans they add are
                // covered.
                return andThen(self->revalidateNow(), [self] {
                    self->checkCurrent();
                    return ready();
                });
            });
        } catch (...) {
            work = failedFuture<void>(std::current_exception());
        }
        // Single exit for success and failure. Rethrowing after the cleanup hands the original
        // failure to the caller.
        return continueOn(QCoreApplication::instance(), work, [self](QFuture<void> done) {
            try {
                done.waitForFinished();
            } catch (...) {
                self->abandon(std::current_exception());
                throw;
            }
            return self->preparation();
        });
    }
};

} // namespace

ViewerTarnelFloorPlanSync::ViewerTarnelFloorPlanSync(
    std::shared_ptr<ViewerTarnelFloorPlanGateway> gateway,
    ViewerTarnelFloorPlanReceiptStore receipts, ViewerTarnelFloorPlanRetry::Clock now)
    : m_gateway(std::move(gateway))
    , m_receipts(std::move(receipts))
    , m_now(std::move(now))
{
}

std::unique_ptr<ViewerTarnelFloorPlanSync> ViewerTarnelFloorPlanSync::forCloud(
    ViewerCloudService &service, const AppPaths &paths)
{
    // The gateway refers to the service's client without owning it, so the client must outlive
    // this object and its running calls.
    return std::make_unique<ViewerTarnelFloorPlanSync>(
        std::make_shared<SupabaseViewerTarnelFloorPlanGateway>(service.transport().client()),
        ViewerTarnelFloorPlanReceiptStore(paths));
}

ViewerTarnelFloorPlanRetry ViewerTarnelFloorPlanSync::retry() const
{
    // A new keeper for each call is enough, because holds and epochs are shared within the process
    // by folder. Without a clock given, it uses the system time.
    return ViewerTarnelFloorPlanRetry(
        joinPath(m_receipts.folder(), QStringLiteral("transfers")), m_now);
}

QFuture<std::shared_ptr<ViewerTarnelFloorPlanPreparation>> ViewerTarnelFloorPlanSync::prepare(
    const ViewerProjectPackage &package, std::function<bool()> isCurrent, const QString &ownerId,
    const KorvaneStructureSnapshot &snapshot, const std::optional<QString> &teamId, bool publishes)
{
    // The run must be owned by a shared pointer, since its steps call shared_from_this. After this
    // function returns, the pending continuations keep it alive.
    auto run = std::make_shared<FloorPlanRun>(m_gateway, m_receipts, retry());
    run->package = package;
    run->isCurrent = std::move(isCurrent);
    run->ownerId = ownerId;
    run->snapshot = snapshot;
    run->teamId = teamId;
    run->publishes = publishes;
    return run->run();
}

QFuture<void> ViewerTarnelFloorPlanSync::retryFailedDownloads(
    const QString &ownerId, const QString &projectId)
{
    // The key is formed as in begin, so this lifts exactly the hold that prepare would meet. It
    // starts no download; the next prepare does the work.
    retry().clear(ViewerTarnelFloorPlanRetry::projectKey(ownerId, projectId));
    return QtFuture::makeReadyFuture();
}

} // namespace korvane
