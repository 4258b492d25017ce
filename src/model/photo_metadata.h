#pragma once

#include "base/instant.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace korvane {

// What a JPEG photo says about itself in its EXIF block, for the photo information panel
// and the photo pages of reports. Every field is absent when the photo does not carry it.
struct ViewerPhotoMetadata
{
    std::optional<Instant> capturedAt;
    std::optional<QString> cameraMake;
    std::optional<QString> cameraModel;
    std::optional<QString> lensMake;
    std::optional<QString> lensModel;
    std::optional<QString> software;
    std::optional<double> latitude; // degrees, south negative
    std::optional<double> longitude; // degrees, west negative
    std::optional<double> altitudeMeters;
    std::optional<double> exposureTimeSeconds;
    std::optional<double> fNumber;
    std::optional<qint64> isoSpeed;
    std::optional<double> focalLengthMm;
    std::optional<qint64> orientation;

    bool operator==(const ViewerPhotoMetadata &) const = default;

    bool isEmpty() const { return *this == ViewerPhotoMetadata{}; }

    // Make and model joined by a blank; the model is left out when it equals the make
    // ignoring case.
    std::optional<QString> deviceLabel() const;
    std::optional<QString> lensLabel() const;

    // Never fails: anything but a JPEG (by media type, ignoring case), a missing or damaged
    // EXIF block gives the empty metadata; a single unreadable value leaves its field absent.
    static ViewerPhotoMetadata fromImageBytes(QByteArrayView bytes, const QString &mediaType);
};

} // namespace korvane
