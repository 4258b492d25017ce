#pragma once

#include "model/normalized_point.h"
#include "review/review_rows.h"

#include <QString>

#include <optional>

namespace korvane {

class CanvasToolHost;
class CommentPlacementTool;
class ReviewLineTool;
struct CanvasPointerEvent;

// The review menu a secondary press opens on the photo: a comment or a missing measurement
// where nothing was hit, editing, moving or deleting the reviewer's own comment, deleting
// their own open request, and moving the photo to another measurement. A choice counts only
// for the capture, reviewer and photo the menu was opened on, and only while the item it was
// opened for is unchanged. "Komentar" and "Dodaj manjkajočo mero" start the comment and line
// tools at the right-click.
class CanvasReviewMenu
{
public:
    CanvasReviewMenu(
        CanvasToolHost &host, ReviewLineTool &reviewLine, CommentPlacementTool &comment)
        : m_host(host)
        , m_reviewLine(reviewLine)
        , m_comment(comment)
    {
    }

    // Opens the menu for the press; nothing off the photo or without entries.
    void open(const CanvasPointerEvent &press);

private:
    void choose(const QString &value, const NormalizedPoint &point,
        const std::optional<ReviewComment> &hitComment,
        const std::optional<MissingMeasurementRequest> &hitRequest);

    CanvasToolHost &m_host;
    ReviewLineTool &m_reviewLine;
    CommentPlacementTool &m_comment;
};

} // namespace korvane
