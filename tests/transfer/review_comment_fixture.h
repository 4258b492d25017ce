#pragma once

#include "review/review_rows.h"

namespace korvane::testing {

// A comment of `authorId` on the first allowed layer of a pinned capture of `scope`.
inline ReviewComment reviewCommentOn(
    const ReviewScope &scope, const ReviewCaptureContext &pinned, const QString &authorId)
{
    ReviewCommentFields comment;
    comment.id = QStringLiteral("00000000-0000-4000-8000-000000000001");
    comment.scope = scope;
    comment.captureId = pinned.captureId();
    comment.sourceSha256 = pinned.sourceSha256();
    comment.layerId = pinned.allowedLayerIds().constFirst();
    comment.body = QStringLiteral("Preveri višino");
    comment.authorId = authorId;
    comment.authorName = QStringLiteral("Ana");
    comment.createdAt = Instant::fromMilliseconds(1735689600000);
    comment.updatedAt = comment.createdAt;
    return ReviewComment(comment);
}

} // namespace korvane::testing
