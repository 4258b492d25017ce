#include "review/review_rows.h"

#include "review/review_validation.h"

namespace korvane {

namespace V = ReviewValidation;

namespace {

constexpr qsizetype kMaxCaptureIdLength = 160;
constexpr qsizetype kMaxLayerIdLength = 80;
constexpr qsizetype kMaxBodyLength = 4000;
constexpr qsizetype kMaxNoteLength = 2000;
constexpr qsizetype kMaxAuthorNameLength = 120;

ReviewScope checkedScope(const ReviewScope &scope)
{
    return ReviewScope(scope.ownerId(), scope.projectId(), scope.revisionKey(), scope.teamId());
}

// Shared by both kinds of row: scope, pin, author and times.
template <typename Fields>
void checkRowFields(Fields &f)
{
    f.id = V::uuid(f.id);
    f.scope = checkedScope(f.scope);
    f.captureId = V::token(f.captureId, kMaxCaptureIdLength);
    f.sourceSha256 = V::sha(f.sourceSha256);
    f.layerId = V::token(f.layerId, kMaxLayerIdLength);
    f.authorId = V::uuid(f.authorId);
    f.authorName = V::text(f.authorName, kMaxAuthorNameLength);
    f.createdAt = f.createdAt.toUtc();
    f.updatedAt = f.updatedAt.toUtc();
    if (f.updatedAt.microsecondsSinceEpoch < f.createdAt.microsecondsSinceEpoch) {
        V::invalid();
    }
    f.version = V::version(f.version);
}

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

void writeScopeKeys(Json &json, const ReviewScope &scope)
{
    const Json scopeJson = scope.toJson();
    for (auto it = scopeJson.begin(); it != scopeJson.end(); ++it) {
        json[it.key()] = it.value();
    }
}

} // namespace

QString reviewRequestStatusName(ReviewRequestStatus status)
{
    switch (status) {
    case ReviewRequestStatus::open: return QStringLiteral("open");
    case ReviewRequestStatus::adopted: return QStringLiteral("adopted");
    case ReviewRequestStatus::resolved: return QStringLiteral("resolved");
    case ReviewRequestStatus::withdrawn: return QStringLiteral("withdrawn");
    }
    return QString();
}

QString reviewCommentStatusName(ReviewCommentStatus status)
{
    return status == ReviewCommentStatus::active ? QStringLiteral("active") : QStringLiteral("withdrawn");
}

ReviewComment::ReviewComment(ReviewCommentFields fields)
    : m(std::move(fields))
{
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
        if (const Json &presentation = V::field(object, "presentation"); !presentation.is_null()) {
            f.presentation = ReviewCommentPresentation::fromJson(presentation);
        }
        f.status = enumValue(V::field(object, "status"),
                             std::array{ReviewCommentStatus::active, ReviewCommentStatus::withdrawn},
                             &reviewCommentStatusName);
        return ReviewComment(std::move(f));
    });
}

Json ReviewComment::toJson() const
{
    Json json;
    writeScopeKeys(json, m.scope);
    json["id"] = jsonString(m.id);
    json["capture_id"] = jsonString(m.captureId);
    json["source_sha256"] = jsonString(m.sourceSha256);
    json["layer_id"] = jsonString(m.layerId);
    json["body"] = jsonString(m.body);
    if (m.presentation) {
        json["presentation"] = m.presentation->toJson();
    }
    json["author_id"] = jsonString(m.authorId);
    json["author_name"] = jsonString(m.authorName);
    json["created_at"] = jsonString(formatIso8601Utc(m.createdAt));
    json["updated_at"] = jsonString(formatIso8601Utc(m.updatedAt));
    json["version"] = static_cast<std::int64_t>(m.version);
    json["status"] = jsonString(reviewCommentStatusName(m.status));
    return json;
}

MissingMeasurementRequest::MissingMeasurementRequest(MissingMeasurementRequestFields fields)
    : m(std::move(fields))
{
    checkRowFields(m);
    m.geometry = ReviewLineGeometry(m.geometry.start(), m.geometry.end());
    m.note = V::text(m.note, kMaxNoteLength, true);
    m.resolution = V::text(m.resolution, kMaxNoteLength, true);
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
        f.status = enumValue(V::field(object, "status"),
                             std::array{ReviewRequestStatus::open, ReviewRequestStatus::adopted,
                                        ReviewRequestStatus::resolved, ReviewRequestStatus::withdrawn},
                             &reviewRequestStatusName);
        return MissingMeasurementRequest(std::move(f));
    });
}

Json MissingMeasurementRequest::toJson() const
{
    Json json;
    writeScopeKeys(json, m.scope);
    json["id"] = jsonString(m.id);
    json["capture_id"] = jsonString(m.captureId);
    json["source_sha256"] = jsonString(m.sourceSha256);
    json["layer_id"] = jsonString(m.layerId);
    json["geometry"] = m.geometry.toJson();
    json["note"] = jsonString(m.note);
    json["resolution"] = jsonString(m.resolution);
    json["author_id"] = jsonString(m.authorId);
    json["author_name"] = jsonString(m.authorName);
    json["created_at"] = jsonString(formatIso8601Utc(m.createdAt));
    json["updated_at"] = jsonString(formatIso8601Utc(m.updatedAt));
    json["version"] = static_cast<std::int64_t>(m.version);
    json["status"] = jsonString(reviewRequestStatusName(m.status));
    return json;
}

} // namespace korvane
