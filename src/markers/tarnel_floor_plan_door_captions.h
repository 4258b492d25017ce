#pragma once

#include <QMap>
#include <QPointF>
#include <QRectF>

#include <optional>
#include <span>

namespace korvane {

// A marker whose caption badge is to be placed: its glyph's centre and its scale (1 for a
// marker drawn 60 units wide), in the caller's coordinates.
struct TarnelFloorPlanDoorCaptionAnchor
{
    int index = 0; // the marker's place in the caller's list; unique within one layout
    QPointF center;
    double scale = 1;

    bool operator==(const TarnelFloorPlanDoorCaptionAnchor &) const = default;

    // The glyph's square, 56 * scale on a side.
    QRectF glyphRect() const;
    // Where the badge sits when nothing is in its way: just below the glyph.
    QRectF defaultCaptionRect() const;
};

// Where one marker's badge went, and the leader back to the marker when it had to move.
struct TarnelFloorPlanDoorCaptionPlacement
{
    QRectF rect;
    bool moved = false;
    std::optional<QPointF> leaderStart; // where the line leaves the glyph's square
    std::optional<QPointF> leaderEnd; // where it enters the badge

    bool operator==(const TarnelFloorPlanDoorCaptionPlacement &) const = default;

    static TarnelFloorPlanDoorCaptionPlacement forRect(
        const TarnelFloorPlanDoorCaptionAnchor &anchor, const QRectF &rect);
};

// Places every marker's badge inside `bounds`, keeping badges off glyphs and off each other
// as far as it can, markers taken by index. Throws ArgumentFailure for an anchor that is not
// finite or repeats an index ("Oznake vrat za razporeditev niso veljavne.") and for bounds
// that are not finite or empty ("Meje prikaza vrat niso veljavne.").
QMap<int, TarnelFloorPlanDoorCaptionPlacement> layoutTarnelFloorPlanDoorCaptions(
    std::span<const TarnelFloorPlanDoorCaptionAnchor> anchors, const QRectF &bounds);

} // namespace korvane
