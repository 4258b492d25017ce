/*
 * Builds, checks and serializes the two kinds of review row, comments and missing-measurement
 * requests. The constructors hold the rules, and fromJson collects the fields and ends in the same
 * constructor, so a row read from JSON meets the same rules as one built in code. Templates handle
 * the part the two kinds share, while body, presentation, geometry, note and resolution are
 * treated separately. Statuses are read and written through the same name functions.
 */
#include "review/review_rows.h"

#include "review/review_validation.h"

namespace korvane {

namespace V = ReviewValidation;

namespace {

constexpr qsizetype kMaxBodyLength = 4000;
constexpr qsizetype kMaxNoteLength = 2000;
constexpr qsizetype kMaxAuthorNameLength = 120;

// Builds the scope anew from its four parts, so it goes through the ReviewScope constructor once
// more.
ReviewScope checkedScope(const ReviewScope &scope)
{
    return ReviewScope(scope.ownerId(), scope.projectId(), scope.revisionKey(), scope.teamId());
}

// Shared by both kinds of row: scope, pin, author and times.
template <typename Fields>
void checkRowFields(Fields &f)
{
    // Each result is assigned back, so the row keeps what the check returned and not the raw
    // argument.
    f.id = V::uuid(f.id);
    f.scope = checkedScope(f.scope);
    f.captureId = V::token(f.captureId, V::kMaxCaptureIdLength);
    f.sourceSha256 = V::sha(f.sourceSha256);
    f.layerId = V::token(f.layerId, V::kMaxLayerIdLength);
    f.authorId = V::uuid(f.authorId);
    f.authorName = V::text(f.authorName, kMaxAuthorNameLength);
    f.createdAt = f.createdAt.toUtc();
    f.updatedAt = f.updatedAt.toUtc();
    // Equal times are accepted, as for a row not changed since its creation; an update before the
    // creation is refused.
    if (f.updatedAt.microsecondsSinceEpoch < f.createdAt.microsecondsSinceEpoch) {
        V::invalid();
    }
    f.version = V::version(f.version);
}

// Strings are just fetched here; their lengths and formats are checked by checkRowFields when the
// row is constructed. Timestamps and the version have to be converted, so they are checked at
// once.
template <typename Fields>
void readRowFields(const Json &object, Fields &f)
{
    f.scope = ReviewScope::fromJson(object);
    f.id = V::string(V::field(object, "id"));
    f.captureId = V::string(V::field(object, "capture_id"));
    f.sourceSha256 = V::string(V::field(object, "source_sha256"));
    f.layerId = V::string(V::field(object, "layer_id"));
    f.authorId = V::string(V::field(object, "author_id"));
    f.authorName = V::string(V::field(object, "author_name"));
    f.createdAt = V::timestamp(V::field(object, "created_at"));
    f.updatedAt = V::timestamp(V::field(object, "updated_at"));
    f.version = V::version(V::field(object, "version"));
}

// Finds the value by comparing the text with the name each candidate is written under, so reading
// follows any renaming. A candidate absent from the list passed in cannot be read, and unknown
// text ends in V::invalid.
template <typename Enum, size_t N>
Enum enumValue(const Json &value, const std::array<Enum, N> &values, QString (*name)(Enum))
{
    const QString text = V::string(value);
    for (Enum candidate : values) {
        if (name(candidate) == text) {
            return candidate;
        }
    }
    V::invalid();
}

// The keys both kinds of row write first: the scope's own keys, then id and pin.
template <typename Fields>
void writeRowHead(Json &json, const Fields &f)
{
    const Json scopeJson = f.scope.toJson();
    // The scope's keys are copied to the top level instead of being nested, which matches
    // readRowFields, where the scope is read from the row object itself.
    for (auto it = scopeJson.begin(); it != scopeJson.end(); ++it) {
        json[it.key()] = it.value();
    }
    json["id"] = jsonString(f.id);
    json["capture_id"] = jsonString(f.captureId);
    json["source_sha256"] = jsonString(f.sourceSha256);
    json["layer_id"] = jsonString(f.layerId);
}

// The keys both kinds of row write last: author, times and version, then the status.
template <typename Fields>
void writeRowTail(Json &json, const Fields &f, const QString &status)
{
    json["author_id"] = jsonString(f.authorId);
    json["author_name"] = jsonString(f.authorName);
    json["created_at"] = jsonString(formatIso8601Utc(f.createdAt));
    json["updated_at"] = jsonString(formatIso8601Utc(f.updatedAt));
    // qint64 and std::int64_t can be different types of the same width, so the cast names the type
    // for the JSON integer and loses nothing.
    json["version"] = static_cast<std::int64_t>(f.version);
    json["status"] = jsonString(status);
}

} // namespace

QString reviewRequestStatusName(ReviewRequestStatus status)
{
    // Without a default branch, compilers can warn about an enumerator that has no case. The empty
    // string after the switch is reached just for a value outside the enum.
    switch (status) {
    case ReviewRequestStatus::open:
        return QStringLiteral("open");
    case ReviewRequestStatus::adopted:
        return QStringLiteral("adopted");
    case ReviewRequestStatus::resolved:
        return QStringLiteral("resolved");
    case ReviewRequestStatus::withdrawn:
        return QStringLiteral("withdrawn");
    }
    return QString();
}

QString reviewCommentStatusName(ReviewCommentStatus status)
{
    // Whatever is not active is written as withdrawn, so a further status would need its own
    // branch here.
    return status == ReviewCommentStatus::active ? QStringLiteral("active")
                                                 : QStringLiteral("withdrawn");
}

ReviewComment::ReviewComment(ReviewCommentFields fields)
    : m(std::move(fields))
{
    // Checks run on the member after the move, because the parameter has been emptied by then. A
    // failed check throws out of the constructor, so no invalid comment comes to exist.
    checkRowFields(m);
    m.body = V::text(m.body, kMaxBodyLength);
}

ReviewComment ReviewComment::fromJson(const Json &value)
{
    return V::decode([&] {
        const Json object = V::object(value);
        ReviewCommentFields f;
        readRowFields(object, f);
        f.body = V::string(V::field(object, "body"));
        // A null presentation is valid and leaves the field empty; the painter then draws no
        // callout for the comment.
        if (const Json &presentation = V::field(object, "presentation"); !presentation.is_null()) {
            f.presentation = ReviewCommentPresentation::fromJson(presentation);
        }
        f.status = enumValue(V::field(object, "status"),
            std::array{ ReviewCommentStatus::active, ReviewCommentStatus::withdrawn },
            &reviewCommentStatusName);
        // Constructed inside V::decode, so a failed check is handled like any other decoding
        // failure.
        return ReviewComment(std::move(f));
    });
}

Json ReviewComment::toJson() const
{
    Json json;
    writeRowHead(json, m);
    json["body"] = jsonString(m.body);
    if (m.presentation) {
        json["presentation"] = m.presentation->toJson();
    }
    writeRowTail(json, m, reviewCommentStatusName(m.status));
    return json;
}

MissingMeasurementRequest::MissingMeasurementRequest(MissingMeasurementRequestFields fields)
    : m(std::move(fields))
{
    checkRowFields(m);
    m.geometry = ReviewLineGeometry(m.geometry.start(), m.geometry.end());
    // The last argument lets empty text through, which the resolution of an open request has to
    // be.
    m.note = V::text(m.note, kMaxNoteLength, true);
    m.resolution = V::text(m.resolution, kMaxNoteLength, true);
    // The rule works in one direction: an open request with resolution text is refused, but a
    // resolved, adopted or withdrawn one may have none.
    if (m.status == ReviewRequestStatus::open && !m.resolution.isEmpty()) {
        V::invalid();
    }
}

MissingMeasurementRequest MissingMeasurementRequest::fromJson(const Json &value)
{
    return V::decode([&] {
        const Json object = V::object(value);
        MissingMeasurementRequestFields f;
        readRowFields(object, f);
        f.geometry = ReviewLineGeometry::fromJson(V::field(object, "geometry"));
        f.note = V::string(V::field(object, "note"));
        f.resolution = V::string(V::field(object, "resolution"));
        // A new status has to be added to this list as well as to the name function, or rows that
        // carry it cannot be read.
        f.status = enumValue(V::field(object, "status"),
            std::array{ ReviewRequestStatus::open, ReviewRequestStatus::adopted,
                ReviewRequestStatus::resolved, ReviewRequestStatus::withdrawn },
            &reviewRequestStatusName);
        return MissingMeasurementRequest(std::move(f));
    });
}

Json MissingMeasurementRequest::toJson() const
{
    Json json;
    writeRowHead(json, m);
    json["geometry"] = m.geometry.toJson();
    json["note"] = jsonString(m.note);
    json["resolution"] = jsonString(m.resolution);
    // Goes through the shared tail like a comment, so the status is again the last key set.
    writeRowTail(json, m, reviewRequestStatusName(m.status));
    return json;
}

} // namespace korvane
