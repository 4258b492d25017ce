/*
 * Turns a draft's scope into a folder key and a JSON object.
 */
#include "editing/drafts/viewer_draft_scope.h"

#include "base/sha256.h"

namespace korvane {

QString ViewerDraftScope::key() const
{
    // An array keeps the field borders: "a", "bc" and "ab", "c" would join to the same string but
    // give different keys here.
    const Json fields = Json::array(
        { jsonString(ownerId), jsonString(projectId), jsonString(origin), jsonString(writerId) });
    return sha256Hex(writeJsonBytes(fields));
}

Json ViewerDraftScope::toJson() const
{
    Json json = Json::object();
    json["ownerId"] = jsonString(ownerId);
    json["projectId"] = jsonString(projectId);
    json["origin"] = jsonString(origin);
    json["writerId"] = jsonString(writerId);
    return json;
}

} // namespace korvane
