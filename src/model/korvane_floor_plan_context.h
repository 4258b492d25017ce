#pragma once

#include "base/json.h"
#include "model/normalized_point.h"

#include <QString>

#include <optional>

namespace korvane {

// Where a photo lies on a floor-plan capture, and the room anchor it belongs to.
struct KorvaneFloorPlanContext
{
    QString floorPlanCaptureId; // not blank, at most 120 characters
    NormalizedPoint position; // on the floor plan
    std::optional<QString> anchorId; // 1..120 characters when present
    std::optional<QString> label; // at most 80 characters when present

    bool operator==(const KorvaneFloorPlanContext &) const = default;

    // Throws FormatException "Invalid floor-plan photo context." (or the point's message).
    void validate() const;

    // Checks the form (schema 1, source "linkedMeasurement"), reads, then validates.
    static KorvaneFloorPlanContext fromJson(const Json &value);
    // Validates first, so an invalid context is never written.
    Json toJson() const;
};

} // namespace korvane
