/*
 * Holds a review's contexts, requests and comments, and lets a snapshot come into being only if
 * they agree with each other. JSON carries the contexts as flat rows of one layer each;
 * readContextRows folds them into one context per capture and toJson unfolds them again. The
 * constructor checks the parties, indexes the contexts by capture id and then uses that index to
 * check the request and comment rows. validateContextPins compares a caller's own pins with the
 * held ones.
 */
#include "review/review_snapshot.h"

#include "review/review_validation.h"

#include <QSet>

namespace korvane {

namespace V = ReviewValidation;

namespace {

constexpr qsizetype kMaxRows = 10000;
constexpr size_t kMaxContextRows = 165000; // 5,000 captures x 33 allowed layers

template <typename Row>
void requireUniqueIds(const QList<Row> &rows)
{
    QSet<QString> ids;
    for (const Row &row : rows) {
        if (ids.contains(row.id())) {
            V::invalid();
        }
        ids.insert(row.id());
    }
}

struct ContextGroup
{
    QString captureId;
    QString sourceSha256;
    QStringList layerIds;
};

// Rows of one capture need not be adjacent: (c1, a), (c2, a), (c1, b) are grouped as c1 with [a,
// b] and c2 with [a], in order of first appearance.
QList<ReviewCaptureContext> readContextRows(const Json &value)
{
    const Json rows = V::list(value, kMaxContextRows);
    QList<ContextGroup> groups;
    QHash<QString, qsizetype> groupIndex;
    for (const Json &row : rows) {
        const Json object = V::object(row);
        const QString captureId = V::token(V::field(object, "capture_id"), V::kMaxCaptureIdLength);
        const QString sha = V::sha(V::field(object, "source_sha256"));
        const QString layerId = V::token(V::field(object, "layer_id"), V::kMaxLayerIdLength);
        auto found = groupIndex.constFind(captureId);
        if (found == groupIndex.constEnd()) {
            // Stores a position, not a pointer, because append may move the groups in memory.
            found = groupIndex.insert(captureId, groups.size());
            groups.append({ captureId, sha, {} });
        }
        ContextGroup &group = groups[*found];
        // One capture has one digest. A repeated layer is refused here because the context
        // constructor would accept a second review-layer entry.
        if (group.sourceSha256 != sha || group.layerIds.contains(layerId)) {
            V::invalid();
        }
        group.layerIds.append(layerId);
    }
    QList<ReviewCaptureContext> contexts;
    contexts.reserve(groups.size());
    for (const ContextGroup &group : groups) {
        // The context constructor adds the review layer itself, so its absence from the rows has
        // to be caught before that.
        if (!group.layerIds.contains(QString::fromLatin1(kReviewLayerId))) {
            V::invalid();
        }
    }
    for (const ContextGroup &group : groups) {
        contexts.append(ReviewCaptureContext(group.captureId, group.layerIds, group.sourceSha256));
    }
    return contexts;
}

} // namespace

ReviewSnapshot::ReviewSnapshot(ReviewSnapshotFields fields)
    : m(std::move(fields))
{
    // Rebuilding the scope runs its checks again, which refuses a default-constructed one with
    // empty ids.
    m.scope = ReviewScope(
        m.scope.ownerId(), m.scope.projectId(), m.scope.revisionKey(), m.scope.teamId());
    // Lower-cased like the owner id, or the comparison below would miss a match that differs in
    // case.
    m.actorId = V::uuid(m.actorId);
    if (!m.contextRegistered
        && (!m.contexts.isEmpty() || !m.requests.isEmpty() || !m.comments.isEmpty())) {
        V::invalid();
    }
    const bool isOwner = m.actorId == m.scope.ownerId();
    // An owner must be able to resolve and have no team; another actor must not resolve and must
    // have a team. An owner with a team gives true == true and is refused.
    if (m.canResolve != isOwner || isOwner == m.scope.teamId().has_value()) {
        V::invalid();
    }
    if (m.contexts.size() > V::kMaxContexts || m.requests.size() > kMaxRows
        || m.comments.size() > kMaxRows) {
        V::invalid();
    }
    for (qsizetype i = 0; i < m.contexts.size(); ++i) {
        if (m_contextIndex.contains(m.contexts[i].captureId())) {
            V::invalid();
        }
        m_contextIndex.insert(m.contexts[i].captureId(), i);
    }
    requireUniqueIds(m.requests);
    requireUniqueIds(m.comments);
    for (const auto &request : m.requests) {
        validateRow(request);
    }
    for (const auto &comment : m.comments) {
        validateRow(comment);
    }
}

// The row's revision and team are not compared, so a row from another revision passes if its
// capture still has the same digest and allows its layer.
template <typename Row>
void ReviewSnapshot::validateRow(const Row &row) const
{
    if (!row.scope().sameProject(m.scope)) {
        V::invalid();
    }
    const ReviewCaptureContext *context = contextFor(row.captureId());
    if (!context || context->sourceSha256() != row.sourceSha256()
        || !context->allowedLayerIds().contains(row.layerId())) {
        V::invalid(ReviewFailure::contextPinMismatch);
    }
}

// Points into this snapshot's list, so the result must not outlive the snapshot; null means an
// unknown capture.
const ReviewCaptureContext *ReviewSnapshot::contextFor(const QString &captureId) const
{
    const auto found = m_contextIndex.constFind(captureId);
    return found == m_contextIndex.constEnd() ? nullptr : &m.contexts[*found];
}

void ReviewSnapshot::validateContextPins(
    const QList<ReviewCaptureContext> &expected, bool complete) const
{
    if (!m.contextRegistered) {
        V::invalid(ReviewFailure::contextPinMismatch);
    }
    QSet<QString> seen;
    for (const auto &context : expected) {
        if (seen.contains(context.captureId())) {
            V::invalid(ReviewFailure::invalidData);
        }
        seen.insert(context.captureId());
    }
    // Neither side repeats a capture, so equal counts plus the lookups below prove that both hold
    // the same captures. Without complete, held captures missing from expected are tolerated.
    if (complete && expected.size() != m.contexts.size()) {
        V::invalid(ReviewFailure::invalidData);
    }
    for (const auto &context : expected) {
        const ReviewCaptureContext *held = contextFor(context.captureId());
        if (!held || !held->matches(context)) {
            V::invalid(ReviewFailure::contextPinMismatch);
        }
    }
}

ReviewSnapshot ReviewSnapshot::fromJson(const Json &value)
{
    return V::decode([&] {
        const Json object = V::object(value);
        ReviewSnapshotFields f;
        f.contexts = readContextRows(V::field(object, "contexts"));
        f.scope = ReviewScope::fromJson(V::field(object, "scope"));
        f.actorId = V::uuid(V::field(object, "actor_id"));
        f.canResolve = V::boolean(V::field(object, "can_resolve"));
        f.contextRegistered = V::boolean(V::field(object, "context_registered"));
        for (const Json &row : V::list(V::field(object, "requests"), kMaxRows)) {
            f.requests.append(MissingMeasurementRequest::fromJson(row));
        }
        for (const Json &row : V::list(V::field(object, "comments"), kMaxRows)) {
            f.comments.append(ReviewComment::fromJson(row));
        }
        return ReviewSnapshot(std::move(f));
    });
}

Json ReviewSnapshot::toJson() const
{
    // Starts as an array so that an empty list is written as [], because V::list refuses null.
    Json contexts = Json::array();
    for (const auto &context : m.contexts) {
        // The review layer gets its own row, which readContextRows requires: layers a and b make
        // three rows.
        for (const QString &layerId : context.allowedLayerIds()) {
            Json row;
            row["capture_id"] = jsonString(context.captureId());
            row["source_sha256"] = jsonString(context.sourceSha256());
            row["layer_id"] = jsonString(layerId);
            contexts.push_back(std::move(row));
        }
    }
    Json requests = Json::array();
    for (const auto &request : m.requests) {
        requests.push_back(request.toJson());
    }
    Json comments = Json::array();
    for (const auto &comment : m.comments) {
        comments.push_back(comment.toJson());
    }
    Json json;
    json["scope"] = m.scope.toJson();
    json["actor_id"] = jsonString(m.actorId);
    json["can_resolve"] = m.canResolve;
    json["context_registered"] = m.contextRegistered;
    json["contexts"] = std::move(contexts);
    json["requests"] = std::move(requests);
    json["comments"] = std::move(comments);
    return json;
}

} // namespace korvane
