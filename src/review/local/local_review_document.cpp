/*
 * Holds a guest's review as one validated value and converts it to and from JSON. Decoding and
 * each further generation end in the same constructor, which checks the fields and builds the
 * capture index. A change edits a copy of the fields and builds a new document from it, leaving
 * the old one untouched. Reading a snapshot filters the stored rows against the current pins, so
 * rows that no longer fit are kept but not shown.
 */
#include "review/local/local_review_document.h"

#include "review/review_validation.h"

#include <QSet>

namespace korvane {

namespace V = ReviewValidation;

namespace {

// toJson writes this and the schema version, and fromJson requires both unchanged, so a new value
// here makes documents already stored unreadable.
constexpr const char *kStorageKind = "local_guest_only";
constexpr int kSchemaVersion = 1;

// Ids must be unique within one list; requests and comments are checked by separate calls, so a
// request and a comment may share an id. Rows are held to the project, not to the whole scope,
// which lets rows of earlier revisions stay.
template <typename Row>
void requireGuestRows(const QList<Row> &rows, const ReviewScope &scope, const QString &actorId)
{
    QSet<QString> ids;
    for (const Row &row : rows) {
        if (ids.contains(row.id()) || !row.scope().sameProject(scope)
            || row.scope().teamId().has_value() || row.authorId() != actorId) {
            V::invalid();
        }
        ids.insert(row.id());
    }
}

template <typename Row>
Json rowsJson(const QList<Row> &rows)
{
    Json list = Json::array();
    for (const Row &row : rows) {
        list.push_back(row.toJson());
    }
    return list;
}

} // namespace

LocalReviewDocument::LocalReviewDocument(LocalReviewDocumentFields fields)
    : m(std::move(fields))
{
    m.generation = V::version(m.generation);
    // The bound itself is allowed: a document may hold 9999999999999999, but next() cannot go past
    // it.
    if (m.generation > kLastGeneration) {
        V::invalid();
    }
    m.localActorId = V::uuid(m.localActorId);
    m.guestName = V::text(m.guestName, LocalReviewDocument::kMaxGuestNameLength);
    m.scope = ReviewScope(
        m.scope.ownerId(), m.scope.projectId(), m.scope.revisionKey(), m.scope.teamId());
    // The guest owns the scope, so the owner id must equal the actor id.
    if (m.scope.ownerId() != m.localActorId || m.scope.teamId()) {
        V::invalid();
    }
    if (m.contexts.size() > V::kMaxContexts || m.requests.size() > LocalReviewDocument::kMaxRows
        || m.comments.size() > LocalReviewDocument::kMaxRows) {
        V::invalid();
    }
    for (qsizetype i = 0; i < m.contexts.size(); ++i) {
        if (m_contextIndex.contains(m.contexts[i].captureId())) {
            V::invalid();
        }
        m_contextIndex.insert(m.contexts[i].captureId(), i);
    }
    // Runs last because it compares the rows with the scope and actor id as they stand after the
    // checks above.
    requireGuestRows(m.requests, m.scope, m.localActorId);
    requireGuestRows(m.comments, m.scope, m.localActorId);
}

const ReviewCaptureContext *LocalReviewDocument::contextFor(const QString &captureId) const
{
    // The pointer leads into this document's own list, so it must not outlive the document.
    const auto found = m_contextIndex.constFind(captureId);
    return found == m_contextIndex.constEnd() ? nullptr : &m.contexts[*found];
}

LocalReviewDocument LocalReviewDocument::next(
    const std::function<void(LocalReviewDocumentFields &fields)> &change) const
{
    // Refused before the change runs: from 9999999999999998 one more step succeeds, from
    // 9999999999999999 none does.
    if (m.generation >= kLastGeneration) {
        V::invalid(ReviewFailure::conflict);
    }
    LocalReviewDocumentFields fields = m;
    if (change) {
        change(fields);
    }
    // Set after the change, so whatever it did to the generation or the actor id is overwritten.
    // An empty change only moves the generation on.
    fields.generation = m.generation + 1;
    fields.localActorId = m.localActorId;
    return LocalReviewDocument(std::move(fields));
}

// A row is current when its capture has a pin, the pin has the same source hash and the row's
// layer is among those the pin allows. A new hash for a capture thus hides its older rows without
// deleting them.
template <typename Row>
bool LocalReviewDocument::isCurrent(const Row &row, const std::optional<QString> &captureId) const
{
    if (captureId && row.captureId() != *captureId) {
        return false;
    }
    const ReviewCaptureContext *context = contextFor(row.captureId());
    return context && context->sourceSha256() == row.sourceSha256()
        && context->allowedLayerIds().contains(row.layerId());
}

ReviewSnapshot LocalReviewDocument::toCurrentSnapshot(const std::optional<QString> &captureId) const
{
    ReviewSnapshotFields f;
    f.scope = m.scope;
    f.actorId = m.localActorId;
    f.canResolve = true;
    if (captureId) {
        const QString capture = V::token(*captureId, V::kMaxCaptureIdLength);
        // A capture without a pin is no error: no context is added, and its rows fail isCurrent
        // for want of that pin.
        if (const ReviewCaptureContext *context = contextFor(capture)) {
            f.contexts.append(*context);
        }
    } else {
        f.contexts = m.contexts;
    }
    for (const MissingMeasurementRequest &request : m.requests) {
        if (isCurrent(request, captureId)) {
            f.requests.append(request);
        }
    }
    for (const ReviewComment &comment : m.comments) {
        if (isCurrent(comment, captureId)) {
            f.comments.append(comment);
        }
    }
    return ReviewSnapshot(std::move(f));
}

LocalReviewDocument LocalReviewDocument::fromJson(const Json &value)
{
    return V::decode([&] {
        const Json object = V::object(value);
        // Checked before the other fields are read, so a document of schema version 2 is refused
        // as a whole.
        if (V::field(object, "schema_version") != Json(kSchemaVersion)
            || V::field(object, "storage_kind") != Json(kStorageKind)) {
            V::invalid(ReviewFailure::invalidData);
        }
        LocalReviewDocumentFields f;
        f.generation = V::version(V::field(object, "generation"));
        f.localActorId = V::uuid(V::field(object, "local_actor_id"));
        f.guestName =
            V::text(V::field(object, "guest_name"), LocalReviewDocument::kMaxGuestNameLength);
        f.scope = ReviewScope::fromJson(V::field(object, "scope"));
        for (const Json &context : V::list(V::field(object, "contexts"), V::kMaxContexts)) {
            f.contexts.append(ReviewCaptureContext::fromJson(context));
        }
        for (const Json &row :
            V::list(V::field(object, "requests"), LocalReviewDocument::kMaxRows)) {
            f.requests.append(MissingMeasurementRequest::fromJson(row));
        }
        for (const Json &row :
            V::list(V::field(object, "comments"), LocalReviewDocument::kMaxRows)) {
            f.comments.append(ReviewComment::fromJson(row));
        }
        // The constructor checks what a row cannot show by itself, such as a duplicate id, another
        // author or a second pin for one capture.
        return LocalReviewDocument(std::move(f));
    });
}

Json LocalReviewDocument::toJson() const
{
    Json contexts = Json::array();
    for (const ReviewCaptureContext &context : m.contexts) {
        contexts.push_back(context.toJson());
    }
    Json json;
    json["schema_version"] = kSchemaVersion;
    json["storage_kind"] = kStorageKind;
    json["generation"] = static_cast<std::int64_t>(m.generation);
    json["local_actor_id"] = jsonString(m.localActorId);
    json["guest_name"] = jsonString(m.guestName);
    json["scope"] = m.scope.toJson();
    json["contexts"] = std::move(contexts);
    json["requests"] = rowsJson(m.requests);
    json["comments"] = rowsJson(m.comments);
    return json;
}

bool LocalReviewDocument::operator==(const LocalReviewDocument &other) const
{
    // Compares the stored form, so the order of rows and pins counts, and so does the generation:
    // a document differs from its own next() even when nothing else changed.
    return toJson() == other.toJson();
}

} // namespace korvane
