#pragma once

#include "base/instant.h"
#include "base/json.h"

#include <QString>

#include <optional>

namespace korvane {

// The GPS position where a capture was taken.
struct KorvaneCaptureLocation
{
    double latitude = 0; // degrees
    double longitude = 0; // degrees
    std::optional<double> horizontalAccuracyMeters;
    std::optional<double> altitudeMeters;
    Instant capturedAt;

    // Equal coordinates and the same moment of capturedAt (local or UTC alike).
    bool operator==(const KorvaneCaptureLocation &other) const;

    // Latitude and longitude with six decimals each, e.g. "46.056946, 14.505751".
    QString coordinateLabel() const;

    // Throws FormatException "Capture latitude is invalid.", "Capture longitude is
    // invalid.", "Capture location accuracy is invalid." or "Capture altitude is invalid.".
    void validate() const;

    // Reads (integers count as reals; the time held in local time), then validates.
    static KorvaneCaptureLocation fromJson(const Json &value);
    Json toJson() const;
};

size_t qHash(const KorvaneCaptureLocation &location, size_t seed = 0);

} // namespace korvane
