/*
 * Keeps the bookkeeping inside connection records, working on raw JSON so that members unknown
 * here survive. One function finds the record a request belongs to, the other notes in a record
 * that a request was applied.
 */
#include "bridge/store/viewer_tarnel_connection_records.h"

#include "bridge/requests/viewer_tarnel_request.h"

namespace korvane {

namespace {

// A missing key or a value that is not text counts as no match.
bool hasText(const Json &record, const char *key, const QString &text)
{
    const auto found = record.find(key);
    return found != record.end() && *found == jsonString(text);
}

} // namespace

void addCompletedTarnelRequest(Json &record, const QString &requestId, const QString &sha256)
{
    // Indexing adds a null member when the key is absent, so the check below covers that case too.
    Json &completed = record["completed"];
    if (!completed.is_object()) {
        completed = Json::object();
    }
    const std::string id = requestId.toStdString();
    completed[id] = sha256.toStdString();
    // With 64 entries a new id makes 65 and the front one goes; a repeated id leaves 64. The front
    // is the oldest only while objects keep insertion order.
    while (qsizetype(completed.size()) > kMaxCompletedTarnelRequests) {
        completed.erase(completed.begin());
    }
}

std::optional<qsizetype> matchingTarnelRecord(
    const QList<Json> &records, const ViewerTarnelRequest &request)
{
    for (qsizetype index = 0; index < records.size(); ++index) {
        const Json &record = records.at(index);
        if (record.is_object() && hasText(record, "companyId", request.companyId)
            && hasText(record, "sourceProjectId", request.sourceProjectId)
            && (!request.connectionId || hasText(record, "connectionId", *request.connectionId))) {
            return index;
        }
    }
    return std::nullopt;
}

} // namespace korvane
