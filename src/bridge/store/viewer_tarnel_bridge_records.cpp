// The store's own records in the bridge root: the connections file and the retarget records.
#include "base/failure.h"
#include "bridge/requests/tarnel_identifiers.h"
#include "bridge/requests/viewer_tarnel_bridge_exception.h"
#include "bridge/store/viewer_tarnel_bridge_store.h"

namespace korvane {

namespace {

constexpr char16_t kConnectionsFile[] = u"connections-v1.json";
constexpr char16_t kInvalidConnections[] = u"Lokalna evidenca povezave Tarnel ni veljavna.";
constexpr char16_t kInvalidRetarget[] = u"Evidenca spremembe povezave ni veljavna.";

[[noreturn]] void refuseRecord(const char16_t *message)
{
    throw ViewerTarnelBridgeException(
        ViewerTarnelBridgeFailure::invalidStore, QString::fromUtf16(message));
}

QString retargetFileName(const QString &operationId)
{
    return QStringLiteral("retarget-") + operationId + QStringLiteral(".json");
}

// The integer test comes first because a JSON 1.0 would compare equal to 1; only a whole number 1
// passes, neither 1.0 nor "1".
bool isFirstVersion(const Json &object)
{
    const auto version = object.find("schemaVersion");
    return version != object.end() && version->is_number_integer() && *version == 1;
}

} // namespace

// A missing file means no connections yet and gives an empty list. A file that is there but has
// the wrong shape raises, so that damage is not mistaken for an empty store and then saved over.
QList<Json> ViewerTarnelBridgeStore::grants() const
{
    const std::optional<std::string> text =
        readRecordFile(m_paths.join({ m_root, QString::fromUtf16(kConnectionsFile) }),
            QString::fromUtf16(kInvalidConnections));
    if (!text) {
        return {};
    }
    const Json file = parseJson(std::string_view(*text));
    if (!file.is_object() || !isFirstVersion(file) || !file.contains("connections")
        || !file.at("connections").is_array()) {
        refuseRecord(kInvalidConnections);
    }
    QList<Json> records;
    for (const Json &entry : file.at("connections")) {
        // One bad entry fails the whole read. Skipping it would drop it from the file at the next
        // `saveGrants`.
        if (!entry.is_object()) {
            throw FormatException(QStringLiteral("A connection record is not an object."));
        }
        records.append(entry);
    }
    return records;
}

// Replaces the whole file, so `records` must be the complete list: a record left out is gone. The
// order is kept, which matters to callers that address a record by its index.
void ViewerTarnelBridgeStore::saveGrants(const QList<Json> &records) const
{
    Json file = Json::object();
    file["schemaVersion"] = 1;
    file["connections"] = Json::array();
    for (const Json &record : records) {
        file["connections"].push_back(record);
    }
    write(m_paths.join({ m_root, QString::fromUtf16(kConnectionsFile) }), file);
}

std::optional<Json> ViewerTarnelBridgeStore::retargetAttempt(const QString &operationId) const
{
    initialize();
    // The file name and the comparison below both use what `tarnelUuid` gives back, not the
    // caller's text. `saveRetargetAttempt` does the same, so both arrive at one file.
    const QString id = tarnelUuid(jsonString(operationId));
    const std::optional<std::string> text = readRecordFile(
        m_paths.join({ m_root, retargetFileName(id) }), QString::fromUtf16(kInvalidRetarget));
    if (!text) {
        return std::nullopt;
    }
    Json record = parseJson(std::string_view(*text));
    // The id inside must match the id in the file name, so a record copied under another
    // operation's name is refused.
    if (!record.is_object() || !isFirstVersion(record) || !record.contains("operationId")
        || record.at("operationId") != jsonString(id)) {
        refuseRecord(kInvalidRetarget);
    }
    return record;
}

void ViewerTarnelBridgeStore::saveRetargetAttempt(
    const QString &operationId, const Json &members) const
{
    const QString id = tarnelUuid(jsonString(operationId));
    Json record = Json::object();
    record["schemaVersion"] = 1;
    record["operationId"] = id.toStdString();
    for (const auto &[key, value] : members.items()) {
        // The two fixed members cannot be overridden: members of {"operationId": "other", "step":
        // 2} change only "step". A record from `retargetAttempt` can thus be passed back in as it
        // is.
        if (key != "schemaVersion" && key != "operationId") {
            record[key] = value;
        }
    }
    write(m_paths.join({ m_root, retargetFileName(id) }), record);
}

} // namespace korvane
