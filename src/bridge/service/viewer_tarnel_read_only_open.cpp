/*
 * Opens a linked project for viewing and notes the open in the connection records. openReadOnly()
 * settles the project id and the room mappings, findProject() picks the account's own project or
 * its one share, openPackage() reads the package, and readStructure() repeats until the wanted
 * space is there or the wait ends. showAndRecord() then opens the room, saves the record and
 * writes the receipt. The steps are chained through one ViewerTarnelActionFlow and share one
 * Opening. The package read here serves only to check that the room exists: it is disposed of
 * before the window opens the project, which gets the project and mappings instead.
 */
#include "bridge/service/viewer_tarnel_read_only_open.h"

#include "bridge/requests/viewer_tarnel_bridge_exception.h"
#include "bridge/service/viewer_tarnel_action_flow.h"
#include "bridge/service/viewer_tarnel_bridge_run.h"
#include "bridge/service/viewer_tarnel_bridge_service.h"
#include "bridge/store/viewer_tarnel_bridge_result.h"
#include "floorplans/structure/viewer_structure_merge.h"

#include <QHash>
#include <QTimer>

namespace korvane {

// Named, so that the sibling link's files may share one build unit.
namespace open_steps {

// Room id to space id, in insertion order.
using RoomMapping = QList<std::pair<QString, QString>>;

[[noreturn]] void refuse(ViewerTarnelBridgeFailure kind, const char16_t *message)
{
    throw ViewerTarnelBridgeException(kind, QString::fromUtf16(message));
}

bool isText(const Json &record, const char *key, const QString &text)
{
    const auto found = record.find(key);
    return found != record.end() && *found == jsonString(text);
}

// Only a JSON true counts; a record without the key is taken as writable.
bool isTrue(const Json &record, const char *key)
{
    const auto found = record.find(key);
    return found != record.end() && *found == true;
}

// The pointer leads into `mapping` and holds only while that list is unchanged; null means the
// room has no space.
const QString *spaceOf(const RoomMapping &mapping, const QString &roomId)
{
    for (const auto &[room, space] : mapping) {
        if (room == roomId) {
            return &space;
        }
    }
    return nullptr;
}

// A missing or malformed "roomMappings" gives an empty mapping, and an entry whose space is not a
// string is left out, so a damaged record leads to a refusal for the room instead of a JSON
// exception.
RoomMapping mappingOf(const Json &record)
{
    RoomMapping mapping;
    const auto found = record.find("roomMappings");
    if (found == record.end() || !found->is_object()) {
        return mapping;
    }
    for (const auto &[room, space] : found->items()) {
        if (space.is_string()) {
            mapping.append({ QString::fromStdString(room), qStringFromJson(space) });
        }
    }
    return mapping;
}

// The timer is tied to the application object and runs on its thread; the callback's copy of the
// promise keeps it alive until then.
QFuture<void> timerPause(std::chrono::milliseconds pause)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QTimer::singleShot(pause, QCoreApplication::instance(), [promise] { promise->finish(); });
    return promise->future();
}

// What one open keeps between its steps.
struct Opening
{
    std::shared_ptr<ViewerTarnelActionFlow> flow;
    std::shared_ptr<ViewerTarnelBridgeRun> run;
    ViewerTarnelLinkServices cloud;
    QString linkedId;
    // Comes from the request or from the record, not from both; openReadOnly() decides which.
    RoomMapping mapping;
    // The pairs the backend's structure reports. They do not help to find the selected room;
    // chooseRecord() uses them to confirm pairs that the stored record lacks.
    QHash<QString, QString> structureMapping;
    // Once findProject() is through, either this or sharedProject is set. Later steps take the
    // owner, the team and the choice of record from whichever it is.
    std::optional<ViewerCloudProject> ownProject;
    std::optional<ViewerTeamSharedProject> sharedProject;
    // Held until release(), since the package file lies in the folder that its dispose removes.
    std::shared_ptr<ViewerTeamOpenedProject> opened;
    // Replaced by the merged package after each structure read, and empty again once it has been
    // disposed of.
    std::optional<ViewerProjectPackage> package;

    const ViewerTarnelRequest &request() const { return run->request(); }
    const QString &accountId() const { return run->startAccount().id; }
    ViewerTarnelBridgeService &service() const { return flow->service(); }

    // Called after waits, before their result is used, so that an open begun for one account does
    // not go on under another.
    void checkpoint() const
    {
        if (!run->accountGuard()) {
            refuse(ViewerTarnelBridgeFailure::accountMismatch,
                u"Račun Korvane se je med odpiranjem spremenil.");
        }
    }

    // The package of the wait first, then the shared download.
    QFuture<void> release()
    {
        // Both members are emptied as their disposal starts, so a second call finds nothing left
        // to dispose of.
        QFuture<void> disposed = package ? package->dispose() : QtFuture::makeReadyFuture();
        package.reset();
        std::shared_ptr<ViewerTeamOpenedProject> shared = std::exchange(opened, {});
        if (!shared) {
            return disposed;
        }
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        ViewerTarnelBridgeService *context = &service();
        // Goes on when the package's disposal has ended in whatever way, so that a failure there
        // does not leave the shared download on disk. The shared disposal's own failure is dropped
        // too.
        whenFinished(context, disposed, [context, promise, shared](QFuture<void>) {
            whenFinished(
                context, shared->dispose(), [promise](QFuture<void>) { promise->finish(); });
        });
        return promise->future();
    }

    // The room the request selects has its space in the package in use.
    bool hasSelectedSpace() const
    {
        // A selected room r1 mapped to s1 gives true only if the package holds a space with the id
        // s1; a mapping alone is not enough.
        if (!request().selectedRoomId || !package) {
            return false;
        }
        const QString *space = spaceOf(mapping, *request().selectedRoomId);
        return space
            && std::any_of(package->spaces.cbegin(), package->spaces.cend(),
                [&](const KorvaneSpace &candidate) { return candidate.id == *space; });
    }
};

using Step = std::shared_ptr<Opening>;

void openPackage(const Step &step, const QString &file);
void readStructure(const Step &step, int attempt);
void showAndRecord(const Step &step);

// Steps 4 and 5: the own project, else the one shared project of the linked id.
void findProject(const Step &step)
{
    // These four are needed for own and shared projects alike, so they are checked before any work
    // starts. The sharing operations are checked only when the account does not own the project.
    if (!step->cloud.listProjects || !step->cloud.downloadLatest || !step->cloud.openPackage
        || !step->cloud.loadStructure) {
        throw StateFailure(QStringLiteral("The open's cloud operations are not available."));
    }
    step->flow->then(step->cloud.listProjects(), [step](const QList<ViewerCloudProject> &all) {
        step->checkpoint();
        // The id alone does not make a project the account's own: its latest backup must belong to
        // the account as well.
        for (const ViewerCloudProject &project : all) {
            if (project.projectId == step->linkedId
                && project.latestBackup.userId == step->accountId()) {
                step->ownProject = project;
                break;
            }
        }
        if (step->ownProject) {
            step->flow->then(step->cloud.downloadLatest(*step->ownProject),
                [step](const QString &file) { openPackage(step, file); });
            return;
        }
        // The team service must report the start account; otherwise the shared list would be that
        // of somebody else.
        const std::optional<QString> teamAccount =
            step->cloud.teamAccountId ? step->cloud.teamAccountId() : std::nullopt;
        if (!step->cloud.listSharedProjects || !step->cloud.openSharedProject || !teamAccount
            || *teamAccount != step->accountId()) {
            refuse(ViewerTarnelBridgeFailure::accessDenied,
                u"V računu Korvane nimaš dostopa do tega projekta. Lastnik ti ga lahko omogoči v "
                u"Korvane Cloud.");
        }
        step->flow->then(
            step->cloud.listSharedProjects(), [step](const QList<ViewerTeamSharedProject> &shared) {
                step->checkpoint();
                // All matches are gathered because none and more than one are both refused. The
                // structure is later read with the share's team id, and two shares would leave
                // open which team is meant.
                QList<ViewerTeamSharedProject> linked;
                for (const ViewerTeamSharedProject &project : shared) {
                    if (project.project.projectId == step->linkedId) {
                        linked.append(project);
                    }
                }
                if (linked.size() != 1) {
                    refuse(ViewerTarnelBridgeFailure::accessDenied,
                        u"Za ta projekt ni enoličnega veljavnega dostopa Korvane.");
                }
                step->sharedProject = linked.first();
                step->flow->then(step->cloud.openSharedProject(*step->sharedProject),
                    [step](const std::shared_ptr<ViewerTeamOpenedProject> &opened) {
                        if (!opened) {
                            throw StateFailure(QStringLiteral("The shared project did not open."));
                        }
                        // Stored before the package is opened, so that release() can remove the
                        // download even if that step fails.
                        step->opened = opened;
                        openPackage(step, opened->packagePath());
                    });
            });
    });
}

// Step 6.
void openPackage(const Step &step, const QString &file)
{
    step->checkpoint();
    step->flow->then(step->cloud.openPackage(file), [step](const ViewerProjectPackage &package) {
        step->package = package;
        readStructure(step, 0);
    });
}

// Step 7: one read of the linked structure, merged into the package in use.
void readStructure(const Step &step, int attempt)
{
    // The backend keeps the structure under the project's owner, so a shared project is asked for
    // with its owner's id and the share's team id, not with the signed-in account.
    const QString ownerId = step->ownProject ? step->ownProject->latestBackup.userId
                                             : step->sharedProject->backup.userId;
    const std::optional<QString> teamId =
        step->ownProject ? std::nullopt : std::optional<QString>(step->sharedProject->teamId);
    step->flow->then(step->cloud.loadStructure(ownerId, step->linkedId, teamId),
        [step, attempt](const std::optional<KorvaneStructureSnapshot> &structure) {
            step->checkpoint();
            // No structure is not a failure: the package stays as it was and the wait goes on or
            // ends by the rules below.
            if (structure) {
                step->package = applyViewerStructure(*step->package, *structure);
                // Pairs from a structure of another project must not vouch for mappings of this
                // one.
                if (structure->projectId == step->linkedId) {
                    for (const KorvaneStructureRoom &room : structure->rooms) {
                        step->structureMapping.insert(room.id, room.effectiveSpaceId());
                    }
                }
            }
            // Waiting makes sense only for a selected room whose space has not arrived and whose
            // request carries an attestation. Attempts count from 0, so the last one is
            // kStructureReads - 1. Ending the wait does not mean the room was found;
            // showAndRecord() checks that again.
            const bool waitEnds = step->request().projectOverview || step->hasSelectedSpace()
                || !step->request().sourceAttestation
                || attempt == ViewerTarnelReadOnlyOpen::kStructureReads - 1;
            if (waitEnds) {
                showAndRecord(step);
                return;
            }
            // The pause grows evenly: kFirstPause after attempt 0, kFirstPause plus two steps
            // after attempt 2.
            const std::chrono::milliseconds pause = ViewerTarnelReadOnlyOpen::kFirstPause
                + ViewerTarnelReadOnlyOpen::kPauseStep * attempt;
            step->flow->then(
                step->cloud.pause ? step->cloud.pause(pause) : timerPause(pause), [step, attempt] {
                    step->checkpoint();
                    readStructure(step, attempt + 1);
                });
        });
}

// Step 12: the account's record of this open, updated in the run's records.
Json &chooseRecord(const Step &step)
{
    const ViewerTarnelRequest &request = step->request();
    QList<Json> &records = step->run->records();
    // The writable record is considered only for an own project. A shared one goes straight to the
    // read-only records, so viewing it does not touch the connection used for syncing.
    if (Json *matching = step->ownProject ? step->run->matchingRecord() : nullptr; matching
        && isText(*matching, "accountId", step->accountId())
        && isText(*matching, "korvaneProjectId", step->linkedId)
        && !isTrue(*matching, "readOnly")) {
        const RoomMapping stored = mappingOf(*matching);
        // With r1 stored as s1, an open that maps r1 to s2 disagrees and leaves the record alone.
        // An r2 that is not stored agrees only if the structure gives r2 the same space.
        const bool agrees =
            std::all_of(step->mapping.cbegin(), step->mapping.cend(), [&](const auto &entry) {
                const QString *space = spaceOf(stored, entry.first);
                return space ? *space == entry.second
                             : step->structureMapping.value(entry.first) == entry.second;
            });
        if (agrees) {
            return *matching;
        }
    }
    // Reuses the read-only record of an earlier open of the same account, company, source project
    // and cloud project, so that repeated opens do not pile up records.
    for (Json &record : records) {
        if (isText(record, "accountId", step->accountId())
            && isText(record, "companyId", request.companyId)
            && isText(record, "sourceProjectId", request.sourceProjectId)
            && isText(record, "korvaneProjectId", step->linkedId) && isTrue(record, "readOnly")) {
            return record;
        }
    }
    Json record = Json::object();
    record["connectionId"] = request.connectionId.value_or(QString()).toStdString();
    record["companyId"] = request.companyId.toStdString();
    record["sourceProjectId"] = request.sourceProjectId.toStdString();
    record["accountId"] = step->accountId().toStdString();
    record["korvaneProjectId"] = step->linkedId.toStdString();
    record["readOnly"] = true;
    record["roomMappings"] = Json::object();
    records.append(std::move(record));
    // The reference points into the run's list and would not outlast another append; the caller
    // finishes with it before saving.
    return records.last();
}

// Steps 8 to 13.
void showAndRecord(const Step &step)
{
    const ViewerTarnelRequest &request = step->request();
    // The wait may have run out without the space, so this is where a missing room is refused. An
    // overview needs only the right project.
    if (step->package->project.id != step->linkedId
        || (!request.projectOverview && !step->hasSelectedSpace())) {
        refuse(ViewerTarnelBridgeFailure::roomUnavailable,
            u"Prostor ni v trenutno dostopnem projektu Korvane. Lastnik naj najprej uskladi "
            u"prostore.");
    }
    const QFuture<void> disposed = step->package->dispose();
    // Emptied at once, so that release() does not dispose of the same package again.
    step->package.reset();
    step->flow->then(disposed, [step] {
        step->checkpoint();
        // Asked after the disposal and right before the open, since the project may have become
        // busy during the downloads and pauses.
        if (step->service().isProjectBusy(step->linkedId)) {
            refuse(ViewerTarnelBridgeFailure::busy,
                u"Projekt trenutno obdeluje Viewer. Poskusi znova.");
        }
        ViewerTarnelBridgeResult result;
        result.request = step->request();
        result.cloudProject = step->ownProject;
        result.sharedProject = step->sharedProject;
        for (const auto &[room, space] : step->mapping) {
            result.roomMappings.append({ room, space });
        }
        // The record is changed only after the room has opened, so an open that fails leaves the
        // stored connections as they were.
        step->flow->then(step->service().openRoom(result), [step] {
            step->checkpoint();
            Json &record = chooseRecord(step);
            // Starts from the stored pairs so that rooms outside this open are kept: a stored r1
            // to s1 and an opened r2 to s2 leave both in the record.
            Json mappings = record.contains("roomMappings") && record["roomMappings"].is_object()
                ? record["roomMappings"]
                : Json::object();
            for (const auto &[room, space] : step->mapping) {
                mappings[room.toStdString()] = space.toStdString();
            }
            record["roomMappings"] = std::move(mappings);

            const ViewerTarnelRequest &request = step->request();
            Json members = Json::object();
            members["status"] = "opened";
            // Taken from the chosen record, whose id can differ from the request's when an earlier
            // record is reused.
            members["connectionId"] = record.value("connectionId", Json(""));
            members["korvaneProjectId"] = step->linkedId.toStdString();
            if (request.projectOverview) {
                members["projectOverview"] = true;
            }
            members["roomMappings"] = Json::array();
            // The record keeps the whole mapping, but the receipt answers only for rooms that the
            // request itself lists.
            for (const auto &[room, space] : step->mapping) {
                const bool named = std::any_of(request.rooms.cbegin(), request.rooms.cend(),
                    [&room = room](
                        const ViewerTarnelRoom &candidate) { return candidate.id == room; });
                if (named) {
                    Json entry = Json::object();
                    entry["sourceRoomId"] = room.toStdString();
                    entry["korvaneSpaceId"] = space.toStdString();
                    members["roomMappings"].push_back(std::move(entry));
                }
            }
            // Tells the kind of record chosen, not how the window shows the project: an own
            // project with an agreeing writable record gives false.
            members["readOnly"] = isTrue(record, "readOnly");
            members["message"] = request.projectOverview
                ? "Projekt je odprt za ogled v Korvane Viewerju."
                : "Prostor je odprt za ogled v Korvane Viewerju.";
            // Records first, then the receipt, then the end of the flow, so that "opened" is
            // reported only after the save.
            step->flow->then(step->service().saveGrants(step->run->records()), [step, members] {
                step->flow->then(step->service().writeReceipt(step->run->envelope(), members),
                    [step] { step->flow->finish(); });
            });
        });
    });
}

} // namespace open_steps

ViewerTarnelReadOnlyOpen::ViewerTarnelReadOnlyOpen(ViewerTarnelLinkServices cloud)
    : m_cloud(std::move(cloud))
{
}

QFuture<void> ViewerTarnelReadOnlyOpen::openReadOnly(
    ViewerTarnelBridgeService &service, std::shared_ptr<ViewerTarnelBridgeRun> run)
{
    using namespace open_steps;
    auto step = std::make_shared<Opening>();
    step->flow = std::make_shared<ViewerTarnelActionFlow>(service);
    step->run = std::move(run);
    step->cloud = m_cloud;
    step->flow->setRelease([step] { return step->release(); });
    // Taken before the flow runs, as the first step may already refuse.
    QFuture<void> result = step->flow->future();
    step->flow->run([&] {
        const ViewerTarnelRequest &request = step->request();
        const Json *record = step->run->matchingRecord();
        // Matters only when the project id has to come from the record. A request with its own id
        // does not depend on the record's account, and chooseRecord() compares accounts again.
        if (!request.korvaneProjectId && record
            && !open_steps::isText(*record, "accountId", step->accountId())) {
            open_steps::refuse(ViewerTarnelBridgeFailure::accountMismatch,
                u"Ta Tarnel projekt je povezan z drugim računom Korvane. Prijavi se v račun, ki ga "
                u"je povezal.");
        }
        // A request that names the project must bring its mappings along; the stored ones are not
        // mixed in.
        if (request.korvaneProjectId) {
            step->linkedId = *request.korvaneProjectId;
            for (const ViewerTarnelRoomMapping &mapping : request.roomMappings) {
                step->mapping.append({ mapping.sourceRoomId, mapping.korvaneSpaceId });
            }
        } else if (record && record->contains("korvaneProjectId")
            && record->at("korvaneProjectId").is_string()) {
            step->linkedId = qStringFromJson(record->at("korvaneProjectId"));
            step->mapping = open_steps::mappingOf(*record);
        } else {
            open_steps::refuse(ViewerTarnelBridgeFailure::unknownConnection,
                u"Za izbrani prostor ni veljavne skupne povezave.");
        }
        // An overview without a selected room needs no mapping. An overview that does select one
        // is still refused if that room is unmapped, though it later opens without waiting for the
        // room's space.
        const bool needsRoom = !request.projectOverview || request.selectedRoomId;
        if (needsRoom
            && (!request.selectedRoomId
                || !open_steps::spaceOf(step->mapping, *request.selectedRoomId))) {
            open_steps::refuse(ViewerTarnelBridgeFailure::roomUnavailable,
                u"Izbrani prostor še ni povezan. Lastnik naj najprej uskladi prostore.");
        }
        findProject(step);
    });
    return result;
}

} // namespace korvane
