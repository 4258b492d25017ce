#pragma once

#include "base/json.h"
#include "model/measurement_enums.h"
#include "model/measurement_schema.h"
#include "model/normalized_point.h"

#include <QString>

#include <optional>
#include <vector>

namespace korvane {

// The area, marker and text-note records of a measurement document. Copies never check;
// the document check catches a copy that breaks a rule.

struct SketchAreaChanges
{
    std::optional<QString> label{};
    std::optional<std::vector<NormalizedPoint>> points{};
    std::optional<QString> layerId{};
    bool clearCalibration = false; // scale and reference line
};

// A polygon on the photo, optionally calibrated from a measured line.
struct SketchArea
{
    QString id;
    QString label;
    std::vector<NormalizedPoint> points; // corners in order, 3..50
    std::optional<double> scaleMmPerNormalizedUnit;
    std::optional<QString> referenceLineId; // set exactly when the scale is
    QString layerId;

    bool operator==(const SketchArea &) const = default;

    SketchArea copyWith(const SketchAreaChanges &changes) const;
    void validate() const;

    // Perimeter and area of the closed polygon in normalized units, and in millimetres
    // through the calibration (absent without one).
    double normalizedPerimeter() const;
    double normalizedArea() const;
    std::optional<double> perimeterMm() const;
    std::optional<double> areaMm2() const;

    static SketchArea fromJson(
        const Json &value, MeasurementSchemaFlags flags = MeasurementSchemaFlags());
    Json toJson() const;
};

struct SketchMarkerChanges
{
    std::optional<NormalizedPoint> position{};
    std::optional<QString> label{};
    std::optional<QString> note{};
    std::optional<SketchMarkerKind> kind{};
    std::optional<SketchMarkerSymbol> symbol{};
    std::optional<QString> targetCaptureId{};
    std::optional<QString> layerId{};
    bool clearTargetCaptureId = false;
};

struct SketchMarker
{
    QString id;
    NormalizedPoint position;
    QString label; // may be empty
    QString note; // may be empty, except for the symbol note
    SketchMarkerKind kind = SketchMarkerKind::point;
    SketchMarkerSymbol symbol = SketchMarkerSymbol::pin;
    std::optional<QString> targetCaptureId; // set exactly for the symbol photoLink
    QString layerId;

    bool operator==(const SketchMarker &) const = default;

    SketchMarker copyWith(const SketchMarkerChanges &changes) const;
    void validate() const;

    static SketchMarker fromJson(
        const Json &value, MeasurementSchemaFlags flags = MeasurementSchemaFlags());
    Json toJson() const;
};

struct SketchTextNoteChanges
{
    std::optional<NormalizedPoint> position{};
    std::optional<QString> text{};
    std::optional<QString> layerId{};
};

struct SketchTextNote
{
    QString id;
    NormalizedPoint position;
    QString text;
    QString layerId;

    bool operator==(const SketchTextNote &) const = default;

    SketchTextNote copyWith(const SketchTextNoteChanges &changes) const;
    void validate() const;

    static SketchTextNote fromJson(
        const Json &value, MeasurementSchemaFlags flags = MeasurementSchemaFlags());
    Json toJson() const;
};

} // namespace korvane
