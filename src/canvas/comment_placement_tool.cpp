/*
 * Places a comment in two steps: one press fixes the anchor, hovering moves the bubble, and the
 * next press hands a finished presentation to a workspace callback. The optional members are the
 * whole state: a set m_anchor means a bubble is being positioned, and m_movingComment on top of it
 * turns the placement into a move. Changes to that state are reported through
 * m_host.toolChanged(), and addReviewDrafts draws the draft from the same members.
 */
#include "canvas/comment_placement_tool.h"

#include "canvas/canvas_hit_test.h"
#include "canvas/canvas_tool_host.h"
#include "canvas/viewer_canvas_inputs.h"
#include "review/review_painter.h"

namespace korvane {

void CommentPlacementTool::startAt(const NormalizedPoint &point)
{
    m_anchor = reviewPointOf(point);
    m_label = m_anchor;
    // A move left unfinished must be dropped here, or the next press would report this point
    // through onMoveComment.
    m_movingComment.reset();
    m_host.toolChanged();
}

void CommentPlacementTool::startMove(const ReviewComment &comment)
{
    m_movingComment = comment;
    // The presentation is dereferenced unchecked, so the caller must pass a comment that has one.
    m_anchor = comment.presentation()->anchor();
    m_label = comment.presentation()->label();
    m_host.toolChanged();
}

void CommentPlacementTool::clear()
{
    m_anchor.reset();
    m_label.reset();
    m_movingComment.reset();
    m_host.toolChanged();
}

bool CommentPlacementTool::takesPress(const CanvasPointerEvent &press) const
{
    const KorvaneViewerCanvasInputs &inputs = m_host.inputs();
    return (inputs.placingComment || m_anchor) && inputs.onPlaceComment && press.point;
}

bool CommentPlacementTool::isPending() const
{
    return m_anchor || m_host.inputs().placingComment;
}

void CommentPlacementTool::addReviewDrafts(ViewerReviewPainter &review) const
{
    if (m_movingComment) {
        // Removed by id so that the comment does not show both at its old place and as the draft.
        review.comments.removeIf(
            [&](const ReviewComment &comment) { return comment.id() == m_movingComment->id(); });
    }
    if (m_anchor && m_label) {
        const KorvaneViewerCanvasInputs &inputs = m_host.inputs();
        const auto &moved = m_movingComment ? m_movingComment->presentation() : std::nullopt;
        review.draftComment = ReviewCommentPresentation(*m_anchor, *m_label,
            moved ? moved->fontSize() : inputs.commentFontSize,
            moved ? moved->color() : inputs.commentColor);
        if (m_movingComment) {
            review.draftBody = m_movingComment->body();
        }
    }
}

void CommentPlacementTool::pointerDown(const CanvasPointerEvent &press)
{
    if (!press.point) {
        return;
    }
    const ReviewPoint at = reviewPointOf(*press.point);
    if (!m_anchor) {
        // The anchor is set; the bubble follows the mouse until the next press.
        m_anchor = at;
        m_label = at;
        m_host.toolChanged();
        return;
    }
    const KorvaneViewerCanvasInputs &inputs = m_host.inputs();
    // Copied, and the presentation built, before clear() empties the members they come from.
    // Clearing first also means the callback finds no placement under way.
    const std::optional<ReviewComment> moved = m_movingComment;
    const auto &movedPresentation = moved ? moved->presentation() : std::nullopt;
    const ReviewCommentPresentation presentation(*m_anchor, at,
        movedPresentation ? movedPresentation->fontSize() : inputs.commentFontSize,
        movedPresentation ? movedPresentation->color() : inputs.commentColor);
    clear();
    if (moved) {
        invokeCallback(inputs.onMoveComment, *moved, presentation);
    } else {
        invokeCallback(inputs.onPlaceComment, presentation);
    }
}

void CommentPlacementTool::hover(const CanvasPointerEvent &event)
{
    if (m_anchor && event.point) {
        m_label = reviewPointOf(*event.point);
        m_host.toolChanged();
    }
}

void CommentPlacementTool::inputsChanged(const KorvaneViewerCanvasInputs &previous)
{
    const KorvaneViewerCanvasInputs &inputs = m_host.inputs();
    // The host must already hold the new inputs when this runs. Only a change of placingComment
    // from true to false ends the placement, so one begun by startAt while the flag was off
    // survives other input changes.
    if (previous.captureId != inputs.captureId || previous.reviewActorId != inputs.reviewActorId
        || (previous.placingComment && !inputs.placingComment)) {
        clear();
    }
}

std::optional<Qt::CursorShape> CommentPlacementTool::cursor() const
{
    return m_anchor ? std::optional<Qt::CursorShape>(Qt::CrossCursor) : std::nullopt;
}

} // namespace korvane
