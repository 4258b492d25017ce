#pragma once

namespace korvane {

// The measurement document JSON is written as schema 7 and read from schemas 1 to 7.
inline constexpr int kMeasurementSchemaVersion = 7;
inline constexpr int kOldestMeasurementSchemaVersion = 1;

// What the element readers accept, by the schema version that introduced it.
struct MeasurementSchemaFlags
{
    bool pendingLines = true; // schema 2: lines without a value
    bool lineHistory = true; // schema 3
    bool lineStyle = true; // schema 4
    bool nodeIds = true; // schema 6
    bool layers = true; // schema 7: layers, element layer ids, useLayerColor

    static constexpr MeasurementSchemaFlags forVersion(int version)
    {
        return { version >= 2, version >= 3, version >= 4, version >= 6, version >= 7 };
    }

    bool operator==(const MeasurementSchemaFlags &) const = default;
};

} // namespace korvane
