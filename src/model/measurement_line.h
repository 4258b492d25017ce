#pragma once

#include "base/json.h"
#include "model/measurement_audit_entry.h"
#include "model/measurement_enums.h"
#include "model/measurement_schema.h"
#include "model/normalized_point.h"
#include "model/sketch_line_appearance.h"

#include <QString>

#include <optional>
#include <vector>

namespace korvane {

// Optional new values for MeasurementLine::copyWith, and the clear flags. A value that is
// not given is taken over from the source line. `id`, `appearance`, `labelOffsetAlong` and
// `isVisible` always stay, node ids can only be cleared and a laser reference only kept or
// cleared.
struct MeasurementLineChanges
{
    std::optional<NormalizedPoint> start{};
    std::optional<NormalizedPoint> end{};
    std::optional<double> valueMm{};
    std::optional<MeasurementUnit> displayUnit{};
    std::optional<MeasurementSource> source{};
    std::optional<std::vector<MeasurementAuditEntry>> history{};
    std::optional<SketchLineColor> color{};
    std::optional<SketchLinePattern> pattern{};
    std::optional<double> strokeWidth{};
    std::optional<double> labelScale{};
    std::optional<bool> isLocked{};
    std::optional<QString> layerId{};
    std::optional<bool> useLayerColor{};
    std::optional<bool> isApproximate{};
    std::optional<bool> isOrthogonalKorvane{};
    std::optional<NormalizedPoint> korvaneStartAnchor{};
    std::optional<NormalizedPoint> korvaneEndAnchor{};
    bool clearMeasurement = false; // value, unit, source, laser reference; not approximate
    bool clearKorvaneAnchors = false;
    bool clearStartNodeId = false;
    bool clearEndNodeId = false;
    bool clearLaserReference = false;
};

// A measured length between two points of the photo, or a line still waiting for its
// measurement (pending: no value, unit or source; measured: all three).
//
// Node ids join lines into polylines: ends of different lines with the same node id are one
// node. An anchored line (both korvane anchors set) measures between its anchors; its node
// ids belong to the anchors. It is orthogonal when `isOrthogonalKorvane` is set (the drawn
// segment is horizontal or vertical) and aligned otherwise (the drawn segment runs parallel
// to the anchors at an offset).
struct MeasurementLine
{
    QString id;
    NormalizedPoint start;
    NormalizedPoint end;
    std::optional<double> valueMm; // > 0
    std::optional<MeasurementUnit> displayUnit;
    std::optional<MeasurementSource> source;
    std::vector<MeasurementAuditEntry> history; // oldest first
    SketchLineColor color = SketchLineColor::amber;
    SketchLinePattern pattern = SketchLinePattern::solid;
    double strokeWidth = 3; // 1..8
    std::optional<SketchLineAppearance> appearance;
    double labelScale = 1; // 0.6..2
    double labelOffsetAlong = 0; // fraction of start->end, -0.42..0.42
    bool isLocked = false;
    bool isVisible = true;
    std::optional<QString> startNodeId;
    std::optional<QString> endNodeId;
    QString layerId;
    bool useLayerColor = true;
    bool isApproximate = false; // measured lines only
    bool isOrthogonalKorvane = false;
    std::optional<NormalizedPoint> korvaneStartAnchor;
    std::optional<NormalizedPoint> korvaneEndAnchor;
    std::optional<MeasurementLaserReference> laserReference; // bluetooth values only

    bool operator==(const MeasurementLine &) const = default;

    bool isMeasured() const { return valueMm.has_value(); }
    bool isAnchored() const { return korvaneStartAnchor && korvaneEndAnchor; }
    bool isAlignedKorvane() const { return isAnchored() && !isOrthogonalKorvane; }

    // Never checks; the document check catches a copy that breaks a rule.
    MeasurementLine copyWith(const MeasurementLineChanges &changes) const;

    void validate() const;

    // Reads a line object of the given schema and checks it.
    static MeasurementLine fromJson(
        const Json &value, MeasurementSchemaFlags flags = MeasurementSchemaFlags());
    Json toJson() const;

    // The value in its unit ("Cca. " first when approximate); "Čaka na meritev" when pending.
    QString formattedValue() const;
    QString formattedValueWithUnits(bool includeUnit) const;

    // Moves one end to `point` (clamped into the photo): a plain line just moves that end and
    // loses its node id; an orthogonal line slides the end along its axis and puts the anchor
    // at the point; an aligned line is re-projected with the point as the new anchor.
    MeasurementLine copyWithMeasurementEndpoint(
        const NormalizedPoint &point, bool isStart, double photoWidth, double photoHeight) const;

    // Places an aligned line between the two anchors, keeping its angle and offset where the
    // photo allows. Plain and orthogonal lines are returned unchanged.
    MeasurementLine reprojectAlignedKorvane(const NormalizedPoint &startAnchor,
        const NormalizedPoint &endAnchor, double photoWidth, double photoHeight) const;
};

} // namespace korvane
