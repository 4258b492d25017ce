/*
 * Checks, compares, hashes and converts the position of a capture. Reading from JSON ends with the
 * range check, so a location that comes from fromJson is within range, while one filled in by hand
 * is checked only when its owner calls validate(). Equality and hashing both go by the moment of
 * the time stamp.
 */
#include "model/korvane_capture_location.h"

#include "base/failure.h"
#include "base/numbers.h"
#include "model/record_json_p.h"

#include <QHashFunctions>

#include <cmath>

namespace korvane {

using namespace recordjson;

namespace {

// Both ends are included. The finite check rejects NaN and infinities, so a bound of INFINITY
// means no upper limit: accuracy 0 or 5000 passes, infinity does not.
bool within(double value, double min, double max)
{
    return std::isfinite(value) && value >= min && value <= max;
}

} // namespace

// Numbers are compared exactly, without tolerance, and an empty accuracy or altitude equals only
// another empty one.
bool KorvaneCaptureLocation::operator==(const KorvaneCaptureLocation &other) const
{
    return latitude == other.latitude && longitude == other.longitude
        && horizontalAccuracyMeters == other.horizontalAccuracyMeters
        && altitudeMeters == other.altitudeMeters && capturedAt.isSameMoment(other.capturedAt);
}

QString KorvaneCaptureLocation::coordinateLabel() const
{
    return formatFixed(latitude, 6) + QStringLiteral(", ") + formatFixed(longitude, 6);
}

void KorvaneCaptureLocation::validate() const
{
    if (!within(latitude, -90, 90)) {
        throw FormatException(QStringLiteral("Capture latitude is invalid."));
    }
    if (!within(longitude, -180, 180)) {
        throw FormatException(QStringLiteral("Capture longitude is invalid."));
    }
    if (horizontalAccuracyMeters && !within(*horizontalAccuracyMeters, 0, INFINITY)) {
        throw FormatException(QStringLiteral("Capture location accuracy is invalid."));
    }
    if (altitudeMeters && !std::isfinite(*altitudeMeters)) {
        throw FormatException(QStringLiteral("Capture altitude is invalid."));
    }
}

KorvaneCaptureLocation KorvaneCaptureLocation::fromJson(const Json &value)
{
    const Json &object = requireObject(value, "A capture location");
    // Braced initialisers run left to right, so a faulty latitude is reported before a faulty
    // longitude; their order must follow the field declarations.
    KorvaneCaptureLocation location{ requiredNumber(object, "latitude"),
        requiredNumber(object, "longitude"), optionalNumber(object, "horizontalAccuracyMeters"),
        optionalNumber(object, "altitudeMeters"), requiredTime(object, "capturedAt").toLocal() };
    location.validate();
    return location;
}

Json KorvaneCaptureLocation::toJson() const
{
    // A list of pairs that each start with a string becomes a JSON object, not an array.
    Json json = { { "latitude", latitude }, { "longitude", longitude } };
    if (horizontalAccuracyMeters) {
        json["horizontalAccuracyMeters"] = *horizontalAccuracyMeters;
    }
    if (altitudeMeters) {
        json["altitudeMeters"] = *altitudeMeters;
    }
    json["capturedAt"] = timeJson(capturedAt);
    return json;
}

size_t qHash(const KorvaneCaptureLocation &location, size_t seed)
{
    // Must use only what operator== compares, so that equal locations hash alike. NaN marks an
    // empty optional, keeping a missing altitude apart from an altitude of 0.
    return qHashMulti(seed, location.latitude, location.longitude,
        location.horizontalAccuracyMeters.value_or(NAN), location.altitudeMeters.value_or(NAN),
        location.capturedAt.microsecondsSinceEpoch);
}

} // namespace korvane
