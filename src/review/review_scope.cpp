/*
 * Builds the two records that say what a review is attached to and turns them into and out of
 * JSON. The constructors do the checking and both fromJson readers end in them, so parsed input
 * meets the same rules as input from code. Only the error differs: a constructor called directly
 * throws invalidInput, while V::decode reports the same fault as invalidData.
 */
#include "review/review_scope.h"

#include "review/review_validation.h"

namespace korvane {

namespace V = ReviewValidation;

namespace {
// Review-layer entries count here but not towards the 32 below, so 32 other layers still leave
// room for two of them.
constexpr int kMaxLayerEntries = 34;
constexpr int kMaxDistinctLayers = 32;
} // namespace

// The UUIDs and the revision key are stored in lower case, so scopes that differ only in that
// compare equal; the project id keeps its case.
ReviewScope::ReviewScope(const QString &ownerId, const QString &projectId,
    const QString &revisionKey, const std::optional<QString> &teamId)
    : m_ownerId(V::uuid(ownerId))
    , m_projectId(V::projectId(projectId))
    , m_revisionKey(V::sha(revisionKey))
    , m_teamId(teamId ? std::optional<QString>(V::uuid(*teamId)) : std::nullopt)
{
}

ReviewScope ReviewScope::fromJson(const Json &value)
{
    return V::decode([&] {
        const Json object = V::object(value);
        // A missing team_id reads as null and means no team; the other three keys are required,
        // since V::string refuses null.
        const Json &team = V::field(object, "team_id");
        return ReviewScope(V::string(V::field(object, "owner_id")),
            V::string(V::field(object, "project_id")), V::string(V::field(object, "revision_key")),
            team.is_null() ? std::nullopt : std::optional<QString>(V::string(team)));
    });
}

Json ReviewScope::toJson() const
{
    Json json;
    json["owner_id"] = jsonString(m_ownerId);
    json["project_id"] = jsonString(m_projectId);
    json["revision_key"] = jsonString(m_revisionKey);
    json["team_id"] = m_teamId ? jsonString(*m_teamId) : Json(nullptr);
    return json;
}

Json ReviewScope::toRpcParameters() const
{
    Json json;
    json["p_owner_id"] = jsonString(m_ownerId);
    json["p_project_id"] = jsonString(m_projectId);
    json["p_revision_key"] = jsonString(m_revisionKey);
    json["p_team_id"] = m_teamId ? jsonString(*m_teamId) : Json(nullptr);
    return json;
}

ReviewCaptureContext::ReviewCaptureContext(
    const QString &captureId, const QStringList &layerIds, const QString &sourceSha256)
{
    const QString reviewLayer = QString::fromLatin1(kReviewLayerId);
    int entries = 0;
    for (const QString &layerId : layerIds) {
        if (++entries > kMaxLayerEntries) {
            V::invalid();
        }
        V::token(layerId, V::kMaxLayerIdLength);
        // Skipped before the duplicate test, so the review layer may occur twice, while a second
        // "a" is refused.
        if (layerId == reviewLayer) {
            continue;
        }
        if (m_layerIds.contains(layerId) || m_layerIds.size() >= kMaxDistinctLayers) {
            V::invalid();
        }
        m_layerIds.append(layerId);
    }
    m_captureId = V::token(captureId, V::kMaxCaptureIdLength);
    m_sourceSha256 = V::sha(sourceSha256);
    m_allowedLayerIds = m_layerIds;
    m_allowedLayerIds.append(reviewLayer);
}

// Ignores the order of layers, unlike operator==: [a, b] matches [b, a]. Neither list holds
// duplicates, so equal sizes and one-way containment prove the sets equal.
bool ReviewCaptureContext::matches(const ReviewCaptureContext &other) const
{
    if (m_captureId != other.m_captureId || m_sourceSha256 != other.m_sourceSha256
        || m_allowedLayerIds.size() != other.m_allowedLayerIds.size()) {
        return false;
    }
    for (const QString &layerId : m_allowedLayerIds) {
        if (!other.m_allowedLayerIds.contains(layerId)) {
            return false;
        }
    }
    return true;
}

ReviewCaptureContext ReviewCaptureContext::fromJson(const Json &value)
{
    return V::decode([&] {
        const Json object = V::object(value);
        const Json layers = V::list(V::field(object, "layer_ids"), kMaxLayerEntries);
        QStringList layerIds;
        for (const Json &layer : layers) {
            layerIds.append(V::string(layer));
        }
        return ReviewCaptureContext(V::string(V::field(object, "capture_id")), layerIds,
            V::string(V::field(object, "source_sha256")));
    });
}

// Leaves the review layer out, since the constructor appends it again on reading.
Json ReviewCaptureContext::toJson() const
{
    Json layers = Json::array();
    for (const QString &layerId : m_layerIds) {
        layers.push_back(jsonString(layerId));
    }
    Json json;
    json["capture_id"] = jsonString(m_captureId);
    json["source_sha256"] = jsonString(m_sourceSha256);
    json["layer_ids"] = std::move(layers);
    return json;
}

} // namespace korvane
