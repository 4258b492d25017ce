/*
 * Moves an existing link from one of the account's projects to another that the user picks,
 * keeping the rooms tied to spaces. A new request runs through prepare() and prepareOnTarget(),
 * which try the change on the target and store an attempt under the request's id; a repeated
 * request finds that attempt and skips the choice. Both paths meet in validateAttempt(), then
 * switchLink() calls the backend, replaces the connection record and writes the receipt. The steps
 * are continuations on one flow and share a single Retargeting object, so what a later step reads
 * must have been set by an earlier one.
 */
#include "bridge/service/viewer_tarnel_retarget.h"

#include "base/failure.h"
#include "base/sha256.h"
#include "bridge/requests/tarnel_identifiers.h"
#include "bridge/requests/viewer_tarnel_bridge_exception.h"
#include "bridge/service/viewer_tarnel_action_flow.h"
#include "bridge/service/viewer_tarnel_bridge_run.h"
#include "bridge/service/viewer_tarnel_bridge_service.h"
#include "floorplans/structure/viewer_structure_merge.h"

#include <QSet>

namespace korvane {

// Named, so that the sibling link's files may share one build unit.
namespace retarget_steps {

using RoomMapping = ViewerTarnelRetarget::RoomMapping;

// Ends the current step by throwing. Callers depend on it not returning: prepare(), for one,
// dereferences its optional epoch and choice straight after the check that refuses.
[[noreturn]] void refuse(ViewerTarnelBridgeFailure kind, const char16_t *message)
{
    throw ViewerTarnelBridgeException(kind, QString::fromUtf16(message));
}

// One text for either project, because checkBothIdle() does not tell which of the two is being
// edited.
constexpr char16_t kBothBusy[] = u"Pred spremembo povezave shrani odprto urejanje obeh projektov.";

// An absent value becomes JSON null instead of a left-out key, so the fingerprint and the marker
// keep the same set of keys whether or not the value was given.
Json optionalText(const std::optional<QString> &text)
{
    return text ? jsonString(*text) : Json();
}

// A missing key or a value of another type counts as a mismatch, so a damaged record fails the
// comparison instead of raising an error.
bool isText(const Json &record, const char *key, const QString &text)
{
    const auto found = record.find(key);
    return found != record.end() && *found == jsonString(text);
}

// Accepts the JSON boolean alone; a missing key, the number 1 or the text "true" gives false.
bool isTrue(const Json &record, const char *key)
{
    const auto found = record.find(key);
    return found != record.end() && *found == true;
}

// Turns the ordered pairs into an object keyed by room id. A room id that occurs twice would
// overwrite its earlier entry and leave the object shorter than the request's room list, which
// validateAttempt() refuses.
Json mappingObject(const RoomMapping &mapping)
{
    Json object = Json::object();
    for (const auto &[room, space] : mapping) {
        object[room.toStdString()] = space.toStdString();
    }
    return object;
}

// The control epoch of a confirmed, live link; none otherwise.
std::optional<qint64> controlEpochOf(const std::optional<KorvaneStructureHealth> &health)
{
    // Health that is absent, has its receiver switched off or carries no record object gives no
    // epoch, and prepare() then stops before the user is asked anything.
    if (!health || !health->receiverEnabled || !health->record.is_object()) {
        return std::nullopt;
    }
    const auto control = health->record.find("control");
    if (control == health->record.end() || !control->is_object()) {
        return std::nullopt;
    }
    const auto epoch = control->find("epoch");
    if (epoch == control->end() || !epoch->is_number_integer()) {
        return std::nullopt;
    }
    // The JSON library keeps signed and unsigned integers apart, so each is read as its own type.
    // An unsigned value beyond the signed range is capped instead of wrapping to a negative:
    // 9223372036854775808 becomes 9223372036854775807.
    const qint64 value = epoch->is_number_unsigned()
        ? qint64(std::min<std::uint64_t>(epoch->get<std::uint64_t>(), INT64_MAX))
        : epoch->get<std::int64_t>();
    // Epochs start at 1 here. A 0 or a negative number is treated like a missing epoch, in line
    // with the check on the stored attempt.
    return value >= 1 ? std::optional<qint64>(value) : std::nullopt;
}

// What one retarget keeps between its steps.
struct Retargeting
{
    // Carries the result of the whole action: steps chain their continuations on it, and finish()
    // or a failure settles it.
    std::shared_ptr<ViewerTarnelActionFlow> flow;
    std::shared_ptr<ViewerTarnelBridgeRun> run;
    // A copy of the services, so the pending steps do not reach back into the action object that
    // started them.
    ViewerTarnelLinkServices cloud;
    // Hash of the request's content, taken at the start. It is stored with the attempt and
    // compared on a repeat, to notice a request that kept its id but changed its content.
    QString fingerprint;
    // Preparation.
    qint64 controlEpoch = 0;
    // Comes from the user's choice in a new run and is then read again from the attempt; a resumed
    // run has the attempt as its sole source.
    QString targetId;
    // Filled by prepareOnTarget() alone. A resumed run leaves it empty, so nothing from
    // validateAttempt() onwards may read it.
    std::optional<ViewerCloudProject> confirmed;
    // Follows the order of the request's rooms during preparation. validateAttempt() rebuilds it
    // from the stored object, so after that a position in it need not match the room at the same
    // position.
    RoomMapping mapping;
    // The attempt, as stored, and what it says once checked.
    Json attempt;
    // The target revision on which the structure was tried, which may be older than the latest one
    // when an attempt is resumed.
    QString revisionKey;

    const ViewerTarnelRequest &request() const { return run->request(); }
    const QString &accountId() const { return run->startAccount().id; }
    QString expectedProjectId() const { return request().expectedProjectId.value_or(QString()); }
    QString expectedConnectionId() const
    {
        return request().expectedConnectionId.value_or(QString());
    }
    ViewerTarnelBridgeService &service() const { return flow->service(); }
    // Run again after waits, because the signed-in account can change while a cloud call or the
    // user's choice is pending. A new continuation that uses account data should start with it.
    void guard() const { run->accountCheck(); }
};

using Step = std::shared_ptr<Retargeting>;

void validateAttempt(const Step &step);
void switchLink(const Step &step);

// The target read afresh: it must be the account's own project at its latest revision.
void confirmTarget(const Step &step, std::function<void(const ViewerCloudProject &)> next)
{
    // The missing service is reported through the flow and the function returns, so next is not
    // called and no later step runs.
    if (!step->cloud.confirmProject) {
        step->flow->fail(
            std::make_exception_ptr(StateFailure(QStringLiteral("Projects cannot be confirmed."))));
        return;
    }
    step->flow->then(step->cloud.confirmProject(step->targetId),
        [step, next = std::move(next)](const std::optional<ViewerCloudProject> &project) {
            step->guard();
            // The project's id, its backup's project id and the backup's owner must all agree. The
            // owner check keeps out a project that the account can see but that belongs to someone
            // else.
            if (!project || project->projectId != step->targetId
                || project->latestBackup.projectId != step->targetId
                || project->latestBackup.userId != step->accountId()) {
                refuse(ViewerTarnelBridgeFailure::projectUnavailable,
                    u"Izbranega lastnega projekta Korvane ni mogoče potrditi.");
            }
            next(*project);
        });
}

void checkBothIdle(const Step &step)
{
    // Runs before the target is downloaded and again just before the switch, since either project
    // may have been opened for editing in between. A resumed run gets the second check alone.
    if (step->service().isProjectBusy(step->targetId)
        || step->service().isProjectBusy(step->expectedProjectId())) {
        refuse(ViewerTarnelBridgeFailure::busy, kBothBusy);
    }
}

// Steps 5.8 to 5.13: the target's latest revision opened, the rooms tied to its spaces, the
// marker measured and the structure tried; then the attempt is stored.
void prepareOnTarget(const Step &step, const ViewerCloudProject &target)
{
    // Kept before the download starts, because the opened package is compared with this revision's
    // hash and the attempt records its revision key.
    step->confirmed = target;
    checkBothIdle(step);
    step->flow->then(step->cloud.downloadLatest(target), [step](const QString &file) {
        step->guard();
        step->flow->then(
            step->cloud.openPackage(file), [step](const ViewerProjectPackage &package) {
                // Released on every way out until the trial is done.
                step->flow->setRelease([package] { return package.dispose(); });
                // Ties the file to the confirmed revision. If the download delivered other content
                // than was confirmed, the hashes differ and the run stops before any mapping is
                // built on it.
                if (package.project.id != step->targetId
                    || package.sha256 != step->confirmed->latestBackup.sha256) {
                    refuse(ViewerTarnelBridgeFailure::invalidProject,
                        u"Predogled ne ustreza potrjenemu ciljnemu projektu.");
                }
                const ViewerTarnelRequest &request = step->request();
                // The mapping comes first because both the marker's size and the trial depend on
                // the space ids it picks. A refusal in any of these steps happens before an
                // attempt is stored.
                step->mapping = ViewerTarnelRetarget::mapRooms(request, package.spaces);
                ViewerTarnelRetarget::checkMarkerSize(request, step->targetId, step->mapping);

                // Describes the structure as the link would deliver it to the target. It exists
                // for the trial below and is neither saved nor sent.
                KorvaneStructureSnapshot trial;
                trial.version = 1;
                trial.projectId = step->targetId;
                trial.projectName = request.projectName;
                // Uses the injected clock when there is one, otherwise the system time.
                trial.updatedAt = step->cloud.now ? step->cloud.now() : Instant::now();
                trial.floors = request.floors;
                for (qsizetype index = 0; index < request.rooms.size(); ++index) {
                    const ViewerTarnelRoom &room = request.rooms.at(index);
                    KorvaneStructureRoom structureRoom;
                    structureRoom.id = room.id;
                    structureRoom.name = room.name;
                    structureRoom.sortOrder = room.sortOrder;
                    structureRoom.floorLevelId = room.floorLevelId;
                    structureRoom.iconKey = room.iconKey;
                    structureRoom.iconSvg = room.iconSvg;
                    // Pairs by position, which holds because mapRooms() appends one entry per room
                    // in request order. Skipping or sorting entries there would give rooms the
                    // wrong spaces here.
                    structureRoom.spaceId = step->mapping.at(index).second;
                    trial.rooms.append(structureRoom);
                }
                // The result is thrown away; what matters is whether the merge accepts the
                // structure. A FormatException means that the target cannot take it, while other
                // errors pass on unchanged.
                try {
                    (void)applyViewerStructure(package, trial);
                } catch (const FormatException &) {
                    refuse(ViewerTarnelBridgeFailure::targetIncompatible,
                        u"Izbrani projekt ne more varno sprejeti strukture Tarnel ob ohranjenih "
                        u"fotografijah in etažah. Izberi drug projekt ali najprej uredi njegovo "
                        u"strukturo.");
                }

                // Cleared before the explicit dispose, so that a failure in a later step does not
                // release the same package a second time.
                step->flow->setRelease({});
                step->flow->then(package.dispose(), [step] {
                    // Holds what a repeat needs to continue without asking again, plus the
                    // identity fields that prove it belongs to the same account and request.
                    // validateAttempt() reads these keys, so both places must change together.
                    Json attempt = Json::object();
                    attempt["accountId"] = step->accountId().toStdString();
                    attempt["fingerprint"] = step->fingerprint.toStdString();
                    attempt["projectId"] = step->targetId.toStdString();
                    attempt["expectedProjectId"] = step->expectedProjectId().toStdString();
                    attempt["expectedConnectionId"] = step->expectedConnectionId().toStdString();
                    attempt["expectedControlEpoch"] = step->controlEpoch;
                    // Pins the revision that passed the trial. The switch sends this key even if
                    // the target has gained a newer revision by then.
                    attempt["expectedTargetRevisionKey"] =
                        step->confirmed->latestBackup.revisionKey.toStdString();
                    attempt["roomMappings"] = mappingObject(step->mapping);
                    // Checked once more right before the write, so that an account change during
                    // the release leaves no attempt behind.
                    step->guard();
                    // The work gets its own copies of the store, the id and the attempt, and so
                    // shares no state with the step while it runs.
                    const ViewerTarnelBridgeStore store = step->service().store();
                    const QString operationId = step->request().requestId;
                    step->flow->then(runWork<void>([store, operationId, attempt] {
                        store.saveRetargetAttempt(operationId, attempt);
                    }),
                        [step, attempt] {
                            // A new attempt passes through the same validation as one read from
                            // the store, which keeps a single path to the switch. The save must
                            // have finished first: an interrupted switch can then be repeated with
                            // the same target.
                            step->attempt = attempt;
                            validateAttempt(step);
                        });
                });
            });
    });
}

// Steps 5.1 to 5.7: the link's health, the user's choice and the target's confirmation.
void prepare(const Step &step)
{
    // Looks at the current project alone, as no target is known yet; checkBothIdle() covers the
    // pair later.
    if (step->service().isProjectBusy(step->expectedProjectId())) {
        refuse(ViewerTarnelBridgeFailure::busy,
            u"Pred spremembo povezave shrani odprto urejanje projekta.");
    }
    // Tested together before the first call, so that the user is not asked to choose a project
    // that could then not be downloaded or opened.
    if (!step->cloud.connection || !step->cloud.listProjects || !step->cloud.downloadLatest
        || !step->cloud.openPackage) {
        throw StateFailure(QStringLiteral("The retarget's cloud operations are not available."));
    }
    const ViewerTarnelRequest &request = step->request();
    step->flow->then(step->cloud.connection(QStringLiteral("connection_health"), request.companyId,
                         step->accountId(), step->expectedProjectId(), request.sourceProjectId, {}),
        [step](const std::optional<KorvaneStructureHealth> &health) {
            step->guard();
            const std::optional<qint64> epoch = controlEpochOf(health);
            if (!epoch) {
                refuse(ViewerTarnelBridgeFailure::ownerConnectionRequired,
                    u"Cloud ni potrdil aktivne obstoječe povezave. Sprememba je ustavljena.");
            }
            // Remembered from before the user's choice, which may take long. The switch passes it
            // on as the expected epoch, so the backend is told which state of the link the
            // decision was based on.
            step->controlEpoch = *epoch;
            step->flow->then(
                step->cloud.listProjects(), [step](const QList<ViewerCloudProject> &all) {
                    step->guard();
                    // Offers projects whose latest backup belongs to this account, leaving out the
                    // one already linked. With own projects P1 (linked) and P2 and a foreign P3,
                    // the list is just P2. It may be empty.
                    QList<ViewerCloudProject> offered;
                    for (const ViewerCloudProject &project : all) {
                        if (project.latestBackup.userId == step->accountId()
                            && project.projectId != step->expectedProjectId()) {
                            offered.append(project);
                        }
                    }
                    step->flow->then(step->service().chooseConnection(step->request(), offered),
                        [step, offered](const std::optional<ViewerTarnelConnectionChoice> &choice) {
                            step->guard();
                            // No choice at all means that the user cancelled, which is reported
                            // apart from a choice that is not valid.
                            if (!choice) {
                                refuse(ViewerTarnelBridgeFailure::cancelled,
                                    u"Sprememba povezave je preklicana.");
                            }
                            // The answer is checked against the list that was offered and not
                            // taken on its word. A choice without a project id fails here too, so
                            // the dereference below is covered.
                            const bool isOffered = choice->projectId
                                && std::any_of(offered.cbegin(), offered.cend(),
                                    [&](const ViewerCloudProject &project) {
                                        return project.projectId == *choice->projectId;
                                    });
                            if (!isOffered) {
                                refuse(ViewerTarnelBridgeFailure::invalidProject,
                                    u"Izberi drug obstoječi lastni projekt Korvane.");
                            }
                            step->targetId = *choice->projectId;
                            confirmTarget(step, [step](const ViewerCloudProject &target) {
                                prepareOnTarget(step, target);
                            });
                        });
                });
        });
}

// Step 6: the stored (or new) attempt must be this request's, of this account, and sound.
void validateAttempt(const Step &step)
{
    const Json &attempt = step->attempt;
    const ViewerTarnelRequest &request = step->request();
    // Looked up before the object check below, which works because find() on a JSON value that is
    // not an object gives end().
    const auto epoch = attempt.find("expectedControlEpoch");
    const auto key = attempt.find("expectedTargetRevisionKey");
    const auto mappings = attempt.find("roomMappings");
    // The order matters: each iterator is compared with end() before it is read. The fingerprint
    // ties the attempt to the request's content, so the same request id with, say, a renamed room
    // is refused instead of being switched with an outdated mapping.
    const bool fits = attempt.is_object() && isText(attempt, "accountId", step->accountId())
        && isText(attempt, "fingerprint", step->fingerprint)
        && isText(attempt, "expectedProjectId", step->expectedProjectId())
        && isText(attempt, "expectedConnectionId", step->expectedConnectionId())
        && epoch != attempt.end() && epoch->is_number_integer()
        && (epoch->is_number_unsigned() ? epoch->get<std::uint64_t>() > 0
                                        : epoch->get<std::int64_t>() > 0)
        && key != attempt.end() && key->is_string() && mappings != attempt.end()
        && mappings->is_object();
    if (!fits) {
        refuse(ViewerTarnelBridgeFailure::invalidRequest,
            u"Potrjene zahteve za spremembo ni dovoljeno spreminjati. Za nov cilj začni novo "
            u"spremembo v Tarnelu.");
    }
    const auto project = attempt.find("projectId");
    // A missing project id is handed over as JSON null, so absent and malformed ids go through the
    // same conversion.
    step->targetId = tarnelDestinationId(project != attempt.end() ? *project : Json());

    QSet<QString> roomIds;
    for (const ViewerTarnelRoom &room : request.rooms) {
        roomIds.insert(room.id);
    }
    // Equal counts plus known keys mean that the rooms are covered exactly, as an object cannot
    // repeat a key. For rooms A and B, {A: x} fails on the count, {A: x, C: y} on the unknown C
    // and {A: x, B: x} on the repeated space.
    bool coversRooms = step->targetId != step->expectedProjectId()
        && qsizetype(mappings->size()) == request.rooms.size();
    std::vector<Json> values;
    for (const auto &[room, space] : mappings->items()) {
        coversRooms = coversRooms && roomIds.contains(QString::fromStdString(room))
            && std::find(values.cbegin(), values.cend(), space) == values.cend();
        values.push_back(space);
    }
    if (!coversRooms) {
        refuse(ViewerTarnelBridgeFailure::invalidRequest,
            u"Potrjene ciljne povezave prostorov niso veljavne.");
    }
    // Emptied first because a new run arrives with the mapping from its preparation still in
    // place; appending to it would list each room twice.
    step->mapping.clear();
    for (const auto &[room, space] : mappings->items()) {
        step->mapping.append({ QString::fromStdString(room), tarnelDestinationId(space) });
    }
    // Capped like the epoch in controlEpochOf(). The check above has already ruled out zero and
    // negatives.
    step->controlEpoch = epoch->is_number_unsigned()
        ? qint64(std::min<std::uint64_t>(epoch->get<std::uint64_t>(), INT64_MAX))
        : epoch->get<std::int64_t>();
    // Taken from the attempt and not from the confirmation that follows, whose project is ignored:
    // it proves that the target still exists and is owned, not that its revision is unchanged.
    step->revisionKey = qStringFromJson(*key);

    // Step 7 and 8: the target confirmed again on every run.
    confirmTarget(step, [step](const ViewerCloudProject &) {
        checkBothIdle(step);
        switchLink(step);
    });
}

// Builds the answer for the sibling. The connection id and health come from the backend's result,
// the remaining ids from the request and the validated attempt.
Json receiptOf(const Step &step, const ViewerStructureRetargetResult &result)
{
    const ViewerTarnelRequest &request = step->request();
    Json members = Json::object();
    members["status"] = "retargeted";
    members["operationId"] = request.requestId.toStdString();
    members["expectedProjectId"] = step->expectedProjectId().toStdString();
    members["expectedConnectionId"] = step->expectedConnectionId().toStdString();
    members["connectionId"] = result.connectionId.toStdString();
    members["korvaneProjectId"] = step->targetId.toStdString();
    members["companyId"] = request.companyId.toStdString();
    members["sourceProjectId"] = request.sourceProjectId.toStdString();
    members["readOnly"] = false;
    members["liveSync"] = result.health.receiverEnabled;
    members["health"] = result.health.record;
    // Written as a list of id pairs, unlike the connection record and the attempt, which store the
    // same mapping as an object keyed by room id.
    members["roomMappings"] = Json::array();
    for (const auto &[room, space] : step->mapping) {
        Json entry = Json::object();
        entry["sourceRoomId"] = room.toStdString();
        entry["korvaneSpaceId"] = space.toStdString();
        members["roomMappings"].push_back(std::move(entry));
    }
    members["message"] = "Povezani projekt Korvane je spremenjen. Fotografije in meritve "
                         "ostanejo ohranjene v svojih projektih.";
    return members;
}

// Steps 9 to 12: the backend's switch, the new connection record and the receipt.
void switchLink(const Step &step)
{
    if (!step->cloud.retarget) {
        throw StateFailure(QStringLiteral("The link cannot be retargeted."));
    }
    const ViewerTarnelRequest &request = step->request();
    ViewerStructureRetargetRequest sent;
    // An absent attestation is sent as empty text, which leaves the decision about it to the
    // backend.
    sent.attestation = request.sourceAttestation.value_or(QString());
    sent.expectedCompanyId = request.companyId;
    sent.expectedConnectionId = step->expectedConnectionId();
    sent.expectedControlEpoch = step->controlEpoch;
    sent.expectedProjectId = step->expectedProjectId();
    sent.expectedTargetRevisionKey = step->revisionKey;
    // The request's id doubles as the operation's id, so a repeat asks for the same operation
    // again. The answer must return it as the new connection's id.
    sent.operationId = request.requestId;
    sent.ownerId = step->accountId();
    sent.projectId = step->targetId;
    for (const auto &[room, space] : step->mapping) {
        sent.roomMappings.insert(room, space);
    }
    sent.sourceProjectId = request.sourceProjectId;

    // Receives the finished future itself instead of its value, so the account can be checked
    // before result() is called, which is where an error of the call would be raised.
    whenFinished(&step->service(), step->cloud.retarget(sent),
        [step, sent](QFuture<std::optional<ViewerStructureRetargetResult>> done) {
            step->flow->run([&] {
                // An account change outranks what the call answered or raised.
                step->guard();
                std::optional<ViewerStructureRetargetResult> result;
                try {
                    result = done.result();
                } catch (const ViewerStructureRetargetException &refused) {
                    // The backend's refusal reaches the sibling with its code and message.
                    if (refused.code() == u"retarget_conflict") {
                        throw ViewerTarnelBridgeException(
                            ViewerTarnelBridgeFailure::retargetConflict, refused.message());
                    }
                    if (refused.code() == u"source_authority_required") {
                        throw ViewerTarnelBridgeException(
                            ViewerTarnelBridgeFailure::sourceAuthorityRequired, refused.message());
                    }
                    throw;
                }
                // The switch counts as confirmed when the result exists, names this operation, has
                // its receiver on and repeats the mapping that was sent. Otherwise no record or
                // receipt is written, and the stored attempt lets the same request continue from
                // validation.
                if (!result || result->connectionId != sent.operationId
                    || !result->health.receiverEnabled
                    || result->roomMappings != sent.roomMappings) {
                    refuse(ViewerTarnelBridgeFailure::retargetUnconfirmed,
                        u"Cloud spremembe povezave še ni potrdil. Ponovi isto zahtevo v Tarnelu.");
                }

                const ViewerTarnelRequest &request = step->request();
                QList<Json> &records = step->run->records();
                // Removes the old connection's record and one that may already exist for the new
                // connection, so the append below cannot leave two. Records of other accounts,
                // companies or source projects stay.
                records.removeIf([&](const Json &record) {
                    return isText(record, "accountId", step->accountId())
                        && isText(record, "companyId", request.companyId)
                        && isText(record, "sourceProjectId", request.sourceProjectId)
                        && (isText(record, "connectionId", step->expectedConnectionId())
                            || isText(record, "connectionId", result->connectionId));
                });
                // Carries no "readOnly" key, which isTrue() reads as false, so the check at the
                // start of a later retarget accepts it as the owner's record.
                Json record = Json::object();
                record["connectionId"] = result->connectionId.toStdString();
                record["companyId"] = request.companyId.toStdString();
                record["sourceProjectId"] = request.sourceProjectId.toStdString();
                record["accountId"] = step->accountId().toStdString();
                record["korvaneProjectId"] = step->targetId.toStdString();
                record["roomMappings"] = mappingObject(step->mapping);
                record["initialNameMatching"] = false;
                record["liveSync"] = result->health.receiverEnabled;
                record["health"] = result->health.record;
                records.append(std::move(record));
                const Json receipt = receiptOf(step, *result);
                // The record is saved before the receipt is written, so the sibling is not told of
                // a switch that the local records do not hold yet. The receipt is built beforehand
                // and captured by value.
                step->flow->then(step->service().saveGrants(records), [step, receipt] {
                    step->guard();
                    step->flow->then(step->service().writeReceipt(step->run->envelope(), receipt),
                        [step] { step->flow->finish(); });
                });
            });
        });
}

} // namespace retarget_steps

ViewerTarnelRetarget::ViewerTarnelRetarget(ViewerTarnelLinkServices cloud)
    : m_cloud(std::move(cloud))
{
}

QFuture<void> ViewerTarnelRetarget::retarget(
    ViewerTarnelBridgeService &service, std::shared_ptr<ViewerTarnelBridgeRun> run)
{
    using namespace retarget_steps;
    // Owned jointly by the pending continuations, so it outlives this call, which returns while
    // the work is still under way.
    auto step = std::make_shared<Retargeting>();
    step->flow = std::make_shared<ViewerTarnelActionFlow>(service);
    step->run = std::move(run);
    step->cloud = m_cloud;
    QFuture<void> result = step->flow->future();
    step->flow->run([&] {
        step->guard();
        const ViewerTarnelRequest &request = step->request();
        // Having no local record does not stop the request. One that exists must belong to this
        // account, not be read-only and point to the project that the request expects to leave.
        if (const Json *record = step->run->matchingRecord()) {
            if (!retarget_steps::isText(*record, "accountId", step->accountId())
                || retarget_steps::isTrue(*record, "readOnly")
                || !retarget_steps::isText(
                    *record, "korvaneProjectId", step->expectedProjectId())) {
                retarget_steps::refuse(ViewerTarnelBridgeFailure::ownerConnectionRequired,
                    u"Obstoječa povezava ne ustreza prijavljenemu lastniku in pričakovanemu "
                    u"projektu.");
            }
        }
        // Needed before the store is read, because both the validation of a stored attempt and the
        // building of a new one use it.
        step->fingerprint = fingerprint(request);
        const ViewerTarnelBridgeStore store = service.store();
        const QString operationId = request.requestId;
        step->flow->then(runWork<std::optional<Json>>(
                             [store, operationId] { return store.retargetAttempt(operationId); }),
            [step](const std::optional<Json> &stored) {
                step->guard();
                // A stored attempt fixes the target and the mapping, so the user is not asked
                // again and the structure is not tried a second time.
                if (stored) {
                    step->attempt = *stored;
                    validateAttempt(step);
                } else {
                    prepare(step);
                }
            });
    });
    return result;
}

QString ViewerTarnelRetarget::fingerprint(const ViewerTarnelRequest &request)
{
    using namespace retarget_steps;
    // The request's id and attestation are left out: the id is already the key of the attempt, and
    // a repeat may carry another attestation without counting as changed. Adding, renaming or
    // dropping a key here changes the hash, and attempts stored before that would be refused.
    Json object = Json::object();
    object["companyId"] = request.companyId.toStdString();
    object["sourceProjectId"] = request.sourceProjectId.toStdString();
    object["expectedProjectId"] = optionalText(request.expectedProjectId);
    object["expectedConnectionId"] = optionalText(request.expectedConnectionId);
    object["tarnelBindingMarkerId"] = optionalText(request.tarnelBindingMarkerId);
    object["projectName"] = request.projectName.toStdString();
    // Reduced to two values, so versions 0 and 2 hash alike while version 1 differs from both.
    object["structureVersion"] = request.structureVersion == 1 ? 1 : 0;
    object["floors"] = Json::array();
    for (const KorvaneFloorLevel &floor : request.floors) {
        Json entry = Json::object();
        entry["id"] = floor.id.toStdString();
        entry["name"] = floor.name.toStdString();
        entry["sortOrder"] = floor.sortOrder;
        object["floors"].push_back(std::move(entry));
    }
    // Rooms are hashed in the order given, as are the floors, so the same rooms in another order
    // count as a changed request.
    object["rooms"] = Json::array();
    for (const ViewerTarnelRoom &room : request.rooms) {
        Json entry = Json::object();
        entry["id"] = room.id.toStdString();
        entry["name"] = room.name.toStdString();
        entry["sortOrder"] = room.sortOrder;
        entry["floorLevelId"] = optionalText(room.floorLevelId);
        entry["floorName"] = optionalText(room.floorName);
        entry["floorSortOrder"] = room.floorSortOrder;
        entry["iconKey"] = optionalText(room.iconKey);
        entry["iconSvg"] = optionalText(room.iconSvg);
        object["rooms"].push_back(std::move(entry));
    }
    return sha256Hex(writeJsonBytes(object));
}

// Reuses a space when the name is unique among the rooms and among the free spaces; otherwise it
// makes up an id. Take rooms r1 "Hall", r2 "Bath" and r3 "Bath", and spaces s1 "Hall" and s2
// "Bath": r1 gets s1, while r2 and r3 get tarnel-r2 and tarnel-r3, since nothing tells which of
// them s2 would be.
ViewerTarnelRetarget::RoomMapping ViewerTarnelRetarget::mapRooms(
    const ViewerTarnelRequest &request, const QList<KorvaneSpace> &targetSpaces)
{
    using namespace retarget_steps;
    QSet<QString> spaceIds;
    for (const KorvaneSpace &space : targetSpaces) {
        spaceIds.insert(space.id);
    }
    RoomMapping mapping;
    QSet<QString> taken;
    for (const ViewerTarnelRoom &room : request.rooms) {
        const auto sameName = [&](const ViewerTarnelRoom &other) {
            return other.name == room.name;
        };
        // The count includes the room itself, so 1 means that no other room bears the name. The
        // comparison is exact, including case.
        const bool uniqueRoomName =
            std::count_if(request.rooms.cbegin(), request.rooms.cend(), sameName) == 1;
        std::optional<QString> spaceId;
        if (uniqueRoomName) {
            const KorvaneSpace *match = nullptr;
            int matches = 0;
            for (const KorvaneSpace &space : targetSpaces) {
                if (!taken.contains(space.id) && space.name == room.name) {
                    match = &space;
                    ++matches;
                }
            }
            // Two free spaces with the same name are as ambiguous as none, so neither is picked
            // and the room gets a generated id.
            if (matches == 1) {
                spaceId = match->id;
            }
        }
        bool generated = false;
        if (!spaceId) {
            generated = true;
            spaceId = QStringLiteral("tarnel-") + room.id;
            // The short id may already be in the target under another name. For request q1 and
            // room r7, an existing tarnel-r7 leads to tarnel-q1-r7.
            if (spaceIds.contains(*spaceId)) {
                spaceId = QStringLiteral("tarnel-") + request.requestId + u'-' + room.id;
            }
        }
        // A matched space is in spaceIds by nature, so that test applies to generated ids alone.
        // It catches a longer id that exists as well, and the first test catches an id already
        // given to an earlier room.
        if (taken.contains(*spaceId) || (generated && spaceIds.contains(*spaceId))) {
            retarget_steps::refuse(ViewerTarnelBridgeFailure::mappingConflict,
                u"Ciljnih identitet prostorov ni mogoče varno pripraviti.");
        }
        taken.insert(*spaceId);
        mapping.append({ room.id, *spaceId });
    }
    return mapping;
}

// Lists just the rooms that depart from the prefix rule, which keeps the text short. With r1 on
// tarnel-r1 and r2 on s9, the exceptions hold r2 with s9 and r1 is left to the rule.
std::string ViewerTarnelRetarget::bindingMarker(
    const ViewerTarnelRequest &request, const QString &targetId, const RoomMapping &mapping)
{
    using namespace retarget_steps;
    Json exceptions = Json::object();
    for (const auto &[room, space] : mapping) {
        if (space != QStringLiteral("tarnel-") + room) {
            exceptions[room.toStdString()] = space.toStdString();
        }
    }
    Json target = Json::object();
    target["korvaneProjectId"] = targetId.toStdString();
    target["mappingRule"] = "tarnel_prefix_v1";
    target["exceptions"] = std::move(exceptions);
    Json marker = Json::object();
    marker["tarnel_korvane_link_version"] = "v1";
    marker["tarnel_company_id"] = request.companyId.toStdString();
    marker["tarnel_project_id"] = request.sourceProjectId.toStdString();
    marker["target"] = std::move(target);
    marker["retarget_operation_id"] = request.requestId.toStdString();
    marker["retarget_previous_item_id"] = optionalText(request.tarnelBindingMarkerId);
    // The indentation counts towards the size that checkMarkerSize() measures, so another style
    // would shift which mappings fit.
    return writeJson(marker, JsonStyle::IndentedOneSpace);
}

void ViewerTarnelRetarget::checkMarkerSize(
    const ViewerTarnelRequest &request, const QString &targetId, const RoomMapping &mapping)
{
    using namespace retarget_steps;
    // A request that names no marker has no size to respect, so its mapping is accepted at any
    // length.
    if (!request.tarnelBindingMarkerId) {
        return;
    }
    // Measures the full text in UTF-8 bytes, not characters; a marker of exactly the limit still
    // passes. Rooms matched by name add to the length, as do ids with the request's id in them, so
    // a target with many such rooms is the likeliest to be refused.
    if (qsizetype(bindingMarker(request, targetId, mapping).size()) > kMaxMarkerBytes) {
        retarget_steps::refuse(ViewerTarnelBridgeFailure::sharedBindingLimit,
            u"Povezave izbranih prostorov presegajo omejitev skupne povezave Tarnel. Izberi drug "
            u"projekt ali najprej poenostavi povezave prostorov.");
    }
}

} // namespace korvane
