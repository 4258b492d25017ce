/*
 * Turns a retarget request into the JSON body that is sent, and accepts a reply only when it
 * repeats that request. The decoder compares the identifying strings first, then the room
 * mappings, then hands the health part to its own reader, and last requires the new link to be
 * enabled. The first check that fails throws, so a caller holds either a complete result or none.
 */
#include "cloud/viewer_structure_retarget.h"

namespace korvane {

namespace {

[[noreturn]] void refuseRetargetReply(const char *message)
{
    throw FormatException(QString::fromUtf8(message));
}

const char *const kNotConfirmed = "Sprememba povezave ni bila potrjena.";

// A missing key and a value that is not a string both count as a mismatch, so an incomplete reply
// ends in the caller's refusal and not in a JSON type error.
bool hasText(const Json &reply, const char *key, const QString &expected)
{
    const auto found = reply.find(key);
    return found != reply.end() && found->is_string() && qStringFromJson(*found) == expected;
}

// The confirmed mappings: exactly the ones sent.
QMap<QString, QString> confirmedMappings(const Json &reply, const QMap<QString, QString> &sent)
{
    const auto found = reply.find("roomMappings");
    if (found == reply.end() || !found->is_object()) {
        refuseRetargetReply(kNotConfirmed);
    }
    QMap<QString, QString> confirmed;
    for (const auto &[key, value] : found->items()) {
        if (!value.is_string()) {
            refuseRetargetReply(kNotConfirmed);
        }
        confirmed.insert(QString::fromStdString(key), qStringFromJson(value));
    }
    // The size comes from the JSON object and not from the map, so keys that became equal in the
    // conversion to QString would still be counted.
    if (qsizetype(found->size()) != sent.size() || confirmed != sent) {
        refuseRetargetReply("Potrditev vsebuje drugo povezavo prostorov.");
    }
    return confirmed;
}

} // namespace

Json roomMappingsJson(const QMap<QString, QString> &mappings)
{
    // Starting from an object makes an empty map go out as {} and not as null.
    Json object = Json::object();
    for (auto entry = mappings.begin(); entry != mappings.end(); ++entry) {
        object[entry.key().toStdString()] = jsonString(entry.value());
    }
    return object;
}

// ownerId is the one member that stays out of the body.
Json ViewerStructureRetargetRequest::toBody() const
{
    return Json{ { "action", "retarget" }, { "operationId", jsonString(operationId) },
        { "projectId", jsonString(projectId) },
        { "expectedProjectId", jsonString(expectedProjectId) },
        { "expectedConnectionId", jsonString(expectedConnectionId) },
        { "expectedControlEpoch", expectedControlEpoch },
        { "expectedTargetRevisionKey", jsonString(expectedTargetRevisionKey) },
        { "expectedCompanyId", jsonString(expectedCompanyId) },
        { "sourceProjectId", jsonString(sourceProjectId) },
        { "attestation", jsonString(attestation) },
        { "roomMappings", roomMappingsJson(roomMappings) } };
}

ViewerStructureRetargetResult ViewerStructureRetargetResult::decode(
    const Json &reply, const ViewerStructureRetargetRequest &sent)
{
    // The operation's id is checked twice because the new connection takes it over: after sending
    // "op-7", both operationId and connectionId must read "op-7".
    const bool confirmed = reply.is_object()
        && hasText(reply, "status", QStringLiteral("retargeted"))
        && hasText(reply, "operationId", sent.operationId)
        && hasText(reply, "connectionId", sent.operationId)
        && hasText(reply, "projectId", sent.projectId)
        && hasText(reply, "expectedProjectId", sent.expectedProjectId)
        && hasText(reply, "expectedConnectionId", sent.expectedConnectionId)
        && hasText(reply, "companyId", sent.expectedCompanyId)
        && hasText(reply, "sourceProjectId", sent.sourceProjectId);
    if (!confirmed) {
        refuseRetargetReply(kNotConfirmed);
    }
    QMap<QString, QString> mappings = confirmedMappings(reply, sent.roomMappings);
    // A reply without health passes a null value on, which leaves the verdict to the health
    // reader.
    const auto health = reply.find("health");
    KorvaneStructureHealth decoded =
        KorvaneStructureHealth::decode(health == reply.end() ? Json() : *health,
            sent.expectedCompanyId, sent.projectId, sent.sourceProjectId);
    if (!decoded.receiverEnabled) {
        refuseRetargetReply("Nova povezava Korvane ni omogočena.");
    }
    return { sent.operationId, std::move(mappings), std::move(decoded) };
}

} // namespace korvane
