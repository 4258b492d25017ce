/*
 * Switches a live link on or off, or asks for its health, with one backend call and one receipt.
 * prepare() first settles the project and the room mappings or refuses, so a refused request sends
 * nothing. liveLink() then makes the call, checks that the account is still the one the run
 * started with, brings the matching record up to date, saves it and only then writes the receipt.
 * A LiveLinkStep, shared by the callbacks, carries the project, the mappings and whether a record
 * matched from one stage to the next.
 */
#include "bridge/service/viewer_tarnel_live_link.h"

#include "base/service_failures.h"
#include "base/when_finished.h"
#include "bridge/requests/viewer_tarnel_bridge_exception.h"
#include "bridge/service/viewer_tarnel_bridge_run.h"
#include "bridge/service/viewer_tarnel_bridge_service.h"
#include "bridge/service/viewer_tarnel_room_structure.h"

#include <QPromise>

namespace korvane {

namespace {

[[noreturn]] void refuseLink(ViewerTarnelBridgeFailure kind, const char16_t *message)
{
    throw ViewerTarnelBridgeException(kind, QString::fromUtf16(message));
}

// Compares JSON values, so a missing key or a value that is not a string is simply no match and
// raises nothing.
bool isText(const Json &record, const char *key, const QString &text)
{
    const auto found = record.find(key);
    return found != record.end() && *found == jsonString(text);
}

// The project the request names, else the matching record's; none when neither has one.
std::optional<QString> projectIdOf(const ViewerTarnelBridgeRun &run, const Json *record)
{
    // The request's id wins even when the record holds another one; prepare() then finds that the
    // record does not match and goes on only for the project made for the source.
    if (run.request().korvaneProjectId) {
        return run.request().korvaneProjectId;
    }
    if (record) {
        const auto found = record->find("korvaneProjectId");
        if (found != record->end() && found->is_string()) {
            return qStringFromJson(*found);
        }
    }
    return std::nullopt;
}

// Actions other than unbind and health are sent as "bind", and statusOf() groups them the same
// way.
QString backendAction(ViewerTarnelAction action)
{
    switch (action) {
    case ViewerTarnelAction::unbind:
        return QStringLiteral("disconnect");
    case ViewerTarnelAction::health:
        return QStringLiteral("connection_health");
    default:
        return QStringLiteral("bind");
    }
}

// Needed after each wait, since the user can sign in to another account while the backend or the
// disk is busy.
void checkAccountAfterCall(const ViewerTarnelBridgeRun &run)
{
    if (!run.accountGuard()) {
        refuseLink(ViewerTarnelBridgeFailure::accountMismatch, u"Račun Korvane se je spremenil.");
    }
}

// An accepted call is not yet a finished switch: unbind stays "pending" until the health says
// disconnected, and bind until no control is pending and the source is enabled. With
// controlPending false but sourceEnabled false, bind still reports "pending". A health request
// that got an answer is "synced" whatever the answer says.
QString statusOf(ViewerTarnelAction action, const KorvaneStructureHealth &health)
{
    switch (action) {
    case ViewerTarnelAction::unbind:
        return health.disconnected() ? QStringLiteral("synced") : QStringLiteral("pending");
    case ViewerTarnelAction::health:
        return QStringLiteral("synced");
    default:
        return !health.controlPending && health.sourceEnabled ? QStringLiteral("synced")
                                                              : QStringLiteral("pending");
    }
}

// What one live-link request keeps between its steps.
struct LiveLinkStep
{
    std::shared_ptr<ViewerTarnelBridgeRun> run;
    QString projectId;
    // True only when the record names both the start account and projectId. Where it is true,
    // matchingRecord() is dereferenced without a further check.
    bool matches = false;
    // Stored pairs first, then the request's new ones, then the defaults for rooms still without a
    // space.
    TarnelRoomMappings mappings;
};

Json receiptOf(const LiveLinkStep &step, const KorvaneStructureHealth &health)
{
    const ViewerTarnelRequest &request = step.run->request();
    const QString status = statusOf(request.action, health);
    // Without a matching record the link is reported as read-only. With one, only a stored true
    // counts, so a record that lacks the key is reported as writable.
    bool readOnly = !step.matches;
    if (step.matches) {
        const Json &record = *step.run->matchingRecord();
        const auto found = record.find("readOnly");
        readOnly = found != record.end() && *found == true;
    }
    Json members = Json::object();
    members["status"] = status.toStdString();
    members["connectionId"] = request.connectionId.value_or(QString()).toStdString();
    members["korvaneProjectId"] = step.projectId.toStdString();
    members["readOnly"] = readOnly;
    members["liveSync"] = health.receiverEnabled;
    members["health"] = health.record;
    if (request.action == ViewerTarnelAction::unbind && status == u"pending") {
        members["code"] = "disconnect_pending";
    }
    // The receipt lists the mappings as an array of pairs, while the connection record keeps them
    // as one object from room id to space id.
    members["roomMappings"] = Json::array();
    for (const auto &[room, space] : step.mappings) {
        Json mapping = Json::object();
        mapping["sourceRoomId"] = room.toStdString();
        mapping["korvaneSpaceId"] = space.toStdString();
        members["roomMappings"].push_back(std::move(mapping));
    }
    members["message"] = health.message().toStdString();
    return members;
}

// Steps 1 to 7: what is sent, or the refusal.
LiveLinkStep prepare(const std::shared_ptr<ViewerTarnelBridgeRun> &run)
{
    const ViewerTarnelRequest &request = run->request();
    const Json *record = run->matchingRecord();
    LiveLinkStep step{ run, {}, false, {} };
    const std::optional<QString> projectId = projectIdOf(*run, record);
    // Only bind needs the source attestation; unbind and health do with a project id.
    if (!projectId || (request.action == ViewerTarnelAction::bind && !request.sourceAttestation)) {
        refuseLink(ViewerTarnelBridgeFailure::sourceAuthorityRequired,
            u"Za samodejno povezavo je potrebna potrjena povezava s projektom Tarnel.");
    }
    step.projectId = *projectId;
    step.matches = record && isText(*record, "accountId", run->startAccount().id)
        && isText(*record, "korvaneProjectId", step.projectId);
    // For source project "p7" the project "tarnel-p7" passes without a record. Any other project
    // needs a record of this account and project, so that nobody links an existing project without
    // its owner's connection.
    const bool createdForTheSource =
        step.projectId == QStringLiteral("tarnel-") + request.sourceProjectId;
    if (!createdForTheSource && !step.matches) {
        refuseLink(ViewerTarnelBridgeFailure::ownerConnectionRequired,
            u"Samodejno povezavo obstoječega projekta naj potrdi lastnik povezave.");
    }
    if (step.matches) {
        step.mappings = tarnelMappingsOf(*record);
    }
    // The whole request is compared before anything is added. With r1 stored as s1, a request for
    // r1 as s2 is refused, r1 as s1 passes, and an unknown r2 is left for the next loop.
    for (const ViewerTarnelRoomMapping &mapping : request.roomMappings) {
        const QString *stored = tarnelMappedSpace(step.mappings, mapping.sourceRoomId);
        if (stored && *stored != mapping.korvaneSpaceId) {
            refuseLink(ViewerTarnelBridgeFailure::mappingConflict,
                u"Povezane oznake prostorov so se spremenile. Obstoječe izmere so ohranjene.");
        }
    }
    for (const ViewerTarnelRoomMapping &mapping : request.roomMappings) {
        if (!tarnelMappedSpace(step.mappings, mapping.sourceRoomId)) {
            step.mappings.append({ mapping.sourceRoomId, mapping.korvaneSpaceId });
        }
    }
    // A room that neither the record nor the request maps gets a space id derived from its own:
    // room "r3" becomes "tarnel-r3".
    for (const ViewerTarnelRoom &room : request.rooms) {
        if (!tarnelMappedSpace(step.mappings, room.id)) {
            step.mappings.append({ room.id, QStringLiteral("tarnel-") + room.id });
        }
    }
    return step;
}

} // namespace

ViewerTarnelLiveLinkActions::ViewerTarnelLiveLinkActions(Connection connection)
    : m_connection(std::move(connection))
{
}

QFuture<void> ViewerTarnelLiveLinkActions::liveLink(
    ViewerTarnelBridgeService &service, std::shared_ptr<ViewerTarnelBridgeRun> run)
{
    // Runs before the connection is looked at, so a refusal is thrown straight out of this call
    // and comes ahead of the failure for an absent connection.
    auto step = std::make_shared<LiveLinkStep>(prepare(run));
    if (!m_connection) {
        return QtFuture::makeExceptionalFuture(std::make_exception_ptr(
            StateFailure(QStringLiteral("This action of the link is not available."))));
    }
    const ViewerTarnelRequest &request = run->request();
    ViewerStructureConnectionOptions options;
    options.attestation = request.sourceAttestation;
    for (const auto &[room, space] : step->mappings) {
        options.roomMappings.insert(room, space);
    }
    QFuture<std::optional<KorvaneStructureHealth>> called =
        m_connection(backendAction(request.action), request.companyId, run->startAccount().id,
            step->projectId, request.sourceProjectId, options);

    // Shared because a QPromise cannot be copied, while several callbacks must be able to end the
    // same future.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> result = promise->future();
    const auto failed = [promise](std::exception_ptr failure) {
        promise->setException(failure);
        promise->finish();
    };
    // Writes the receipt and ends the run's future with it.
    const auto answer = [&service, promise, failed](
                            const LiveLinkStep &done, const KorvaneStructureHealth &health) {
        whenSucceeded(
            &service, service.writeReceipt(done.run->envelope(), receiptOf(done, health)),
            [promise] { promise->finish(); }, failed);
    };
    // Waits for the end of the call, not just its success, so that a failed call also passes the
    // account check.
    whenFinished(&service, called,
        [&service, step, failed, answer](QFuture<std::optional<KorvaneStructureHealth>> done) {
            try {
                // An account change outranks what the call answered or raised.
                checkAccountAfterCall(*step->run);
                // Rethrows what the call raised; the catch below passes it on to the run's future.
                const std::optional<KorvaneStructureHealth> health = done.result();
                if (!health) {
                    refuseLink(ViewerTarnelBridgeFailure::liveUnavailable,
                        u"Samodejna povezava trenutno ni na voljo. Obstoječi projekt je ohranjen.");
                }
                if (!step->matches) {
                    answer(*step, *health); // no record of this account and project: none made
                    return;
                }
                // Changed in place in the run's records, which saveGrants() then writes as a
                // whole.
                Json &record = *step->run->matchingRecord();
                Json mappings = Json::object();
                for (const auto &[room, space] : step->mappings) {
                    mappings[room.toStdString()] = space.toStdString();
                }
                // Replacing the object loses no stored room, because the step's mappings started
                // out from the stored ones.
                record["roomMappings"] = std::move(mappings);
                record["liveSync"] = health->receiverEnabled;
                record["health"] = health->record;
                // The receipt waits for the save, so it does not report a link state that the
                // records failed to keep.
                whenSucceeded(
                    &service, service.saveGrants(step->run->records()),
                    [step, health, answer] {
                        checkAccountAfterCall(*step->run);
                        answer(*step, *health);
                    },
                    failed);
            } catch (...) {
                // Refusals thrown above would otherwise leave the future unfinished and its caller
                // waiting.
                failed(std::current_exception());
            }
        });
    return result;
}

} // namespace korvane
