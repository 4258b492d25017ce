#pragma once

#include "canvas/canvas_review_tool.h"
#include "review/review_rows.h"

namespace korvane {

class CanvasToolHost;

// Placing a comment: first its anchor (the first primary press while the review panel asks
// for a comment, or the right-click of the menu's "Komentar"), then its bubble, which follows
// the mouse until the next primary press sets it and hands the presentation to the
// workspace. Moving the bubble of an own comment works the same from where it lies now.
class CommentPlacementTool : public CanvasReviewTool
{
public:
    explicit CommentPlacementTool(CanvasToolHost &host)
        : m_host(host)
    {
    }

    // A new comment pointing at `point`; the next press sets its bubble.
    void startAt(const NormalizedPoint &point);
    // Moves the bubble of `comment`, which has a presentation.
    void startMove(const ReviewComment &comment);
    const std::optional<ReviewPoint> &anchor() const { return m_anchor; }
    const std::optional<ReviewPoint> &label() const { return m_label; }

    bool takesPress(const CanvasPointerEvent &press) const override;
    bool isPending() const override;
    void cancel() override { clear(); }
    // The moved comment is drawn as the draft until its bubble is set.
    void addReviewDrafts(ViewerReviewPainter &review) const override;

    void pointerDown(const CanvasPointerEvent &press) override;
    void hover(const CanvasPointerEvent &event) override;
    // Another capture or reviewer ends the placement, and so does the workspace switching its
    // request for a comment off.
    void inputsChanged(const KorvaneViewerCanvasInputs &previous) override;
    std::optional<Qt::CursorShape> cursor() const override;

private:
    void clear();

    CanvasToolHost &m_host;
    std::optional<ReviewPoint> m_anchor;
    std::optional<ReviewPoint> m_label; // where the bubble sits
    std::optional<ReviewComment> m_movingComment;
};

} // namespace korvane
