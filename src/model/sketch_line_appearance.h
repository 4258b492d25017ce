#pragma once

#include "base/json.h"
#include "model/measurement_enums.h"

#include <optional>

namespace korvane {

// Per-line overrides of the drawing. An absent optional falls back to the document's
// setting (presets, extension settings) or to the line's own field (pattern).
struct SketchLineAppearance
{
    std::optional<SketchLineVisualStyle> lineVisualStyle;
    std::optional<SketchLineVisualStyle> endpointStyle; // end marks of another preset
    double endpointScale = 1; // 0.2..2
    double widthScale = 1; // 0.05..2
    std::optional<SketchLinePattern> pattern;
    std::optional<SketchLinePattern> extensionPattern;
    std::optional<double> extensionWidthScale; // 0.05..1.5
    std::optional<double> extensionOpacity; // 0.1..1
    std::optional<double> extensionGap; // 0..24
    std::optional<double> extensionOvershoot; // 0..24
    SketchManualLineDecoration manualDecoration = SketchManualLineDecoration::hatch;
    double manualDecorationScale = 1; // 0.3..2

    bool operator==(const SketchLineAppearance &) const = default;

    void validate() const;

    static SketchLineAppearance fromJson(const Json &value);
    Json toJson() const;
};

} // namespace korvane
