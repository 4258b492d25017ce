/*
 * Holds review comments and missing-measurement requests as checked values. A caller fills a plain
 * fields struct, which may hold anything, and passes it to the row's constructor, which checks it
 * and keeps it privately. Rows have no setters, so a change means copying fields(), editing the
 * copy and constructing a new row, which runs the checks again. JSON reading takes the same path.
 */
#pragma once

#include "base/instant.h"
#include "review/review_geometry.h"
#include "review/review_scope.h"

#include <optional>

namespace korvane {

// The order has no meaning for JSON, where statuses travel by name.
enum class ReviewRequestStatus { open, adopted, resolved, withdrawn };
enum class ReviewCommentStatus { active, withdrawn };
enum class ReviewRequestAction { withdraw };

// Only an open request can still be withdrawn by its author.
inline bool allowsAction(ReviewRequestStatus status)
{
    return status == ReviewRequestStatus::open;
}

// These names are the JSON form of the statuses: toJson writes them and fromJson matches against
// them, so renaming one makes rows stored under the old name unreadable.
QString reviewRequestStatusName(ReviewRequestStatus status);
QString reviewCommentStatusName(ReviewCommentStatus status);

// The arguments of a comment, named as its fields; the constructor checks them.
struct ReviewCommentFields
{
    QString id;
    ReviewScope scope;
    QString captureId;
    QString sourceSha256;
    QString layerId;
    QString body;
    // None for a comment that has no place on the photo.
    std::optional<ReviewCommentPresentation> presentation;
    QString authorId;
    QString authorName;
    Instant createdAt;
    // Must not be earlier than createdAt; the constructor converts both to UTC and refuses the row
    // otherwise.
    Instant updatedAt;
    qint64 version = 1;
    ReviewCommentStatus status = ReviewCommentStatus::active;
};

// A comment on one layer of one capture.
class ReviewComment
{
public:
    // Takes the fields by value, so a caller that no longer needs them can move them in.
    explicit ReviewComment(ReviewCommentFields fields); // throws ReviewException(invalidInput)

    const QString &id() const { return m.id; }
    const ReviewScope &scope() const { return m.scope; }
    const QString &captureId() const { return m.captureId; }
    const QString &sourceSha256() const { return m.sourceSha256; }
    const QString &layerId() const { return m.layerId; }
    const QString &body() const { return m.body; }
    const std::optional<ReviewCommentPresentation> &presentation() const { return m.presentation; }
    const QString &authorId() const { return m.authorId; }
    const QString &authorName() const { return m.authorName; }
    const Instant &createdAt() const { return m.createdAt; }
    const Instant &updatedAt() const { return m.updatedAt; }
    qint64 version() const { return m.version; }
    ReviewCommentStatus status() const { return m.status; }
    // Refers into the row, so it must not outlive it; copy the struct to keep or edit it.
    const ReviewCommentFields &fields() const { return m; }

    static ReviewComment fromJson(const Json &value);
    Json toJson() const;

private:
    // Not const, so a whole row can still be assigned over another; single fields cannot be
    // changed from outside.
    ReviewCommentFields m;
};

struct MissingMeasurementRequestFields
{
    QString id;
    ReviewScope scope;
    QString captureId;
    QString sourceSha256;
    // Requests start on the review layer, whereas a comment's layer starts empty and has to be
    // filled in.
    QString layerId = QString::fromLatin1(kReviewLayerId);
    // ReviewLineGeometry has no default constructor, so a placeholder is needed. The photo's
    // diagonal serves, since its two points differ as the class demands; a caller that forgets to
    // replace it gets that line.
    ReviewLineGeometry geometry{ ReviewPoint(0, 0), ReviewPoint(1, 1) };
    QString note;
    // Must stay empty while the status is open. Like the note it is limited to 2000.
    QString resolution;
    QString authorId;
    QString authorName;
    Instant createdAt;
    Instant updatedAt;
    qint64 version = 1;
    ReviewRequestStatus status = ReviewRequestStatus::open;
};

// A request that a measurement be added, drawn as a line on the photo.
class MissingMeasurementRequest
{
public:
    // Besides the checks shared with comments, this rebuilds the geometry and refuses an open
    // request that already has a resolution.
    explicit MissingMeasurementRequest(MissingMeasurementRequestFields fields);

    const QString &id() const { return m.id; }
    const ReviewScope &scope() const { return m.scope; }
    const QString &captureId() const { return m.captureId; }
    const QString &sourceSha256() const { return m.sourceSha256; }
    const QString &layerId() const { return m.layerId; }
    const ReviewLineGeometry &geometry() const { return m.geometry; }
    const QString &note() const { return m.note; }
    const QString &resolution() const { return m.resolution; }
    const QString &authorId() const { return m.authorId; }
    const QString &authorName() const { return m.authorName; }
    const Instant &createdAt() const { return m.createdAt; }
    const Instant &updatedAt() const { return m.updatedAt; }
    qint64 version() const { return m.version; }
    ReviewRequestStatus status() const { return m.status; }
    const MissingMeasurementRequestFields &fields() const { return m; }

    static MissingMeasurementRequest fromJson(const Json &value);
    Json toJson() const;

private:
    MissingMeasurementRequestFields m;
};

} // namespace korvane
