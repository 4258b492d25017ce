#pragma once

#include "base/background_outcome.h"
#include "editing/perspective/perspective_analysis.h"
#include "model/photo_perspective_correction.h"

#include <QByteArray>
#include <QFuture>

#include <optional>

namespace korvane {

// How far a suggestion can be trusted; the dialog adopts only high ones by itself.
enum class PhotoPerspectiveConfidence {
    high,
    medium,
    low,
};

// At least 0.76 is high, at least 0.5 medium, anything lower low (score clamped into 0..1).
PhotoPerspectiveConfidence photoPerspectiveConfidenceForScore(double score);

struct PhotoPerspectiveSuggestion
{
    PhotoPerspectiveCorrection correction; // appliedAt: local time of the detection
    PhotoPerspectiveConfidence confidence = PhotoPerspectiveConfidence::low;

    bool operator==(const PhotoPerspectiveSuggestion &) const = default;
};

// Proposes the corners of a perspective correction for a photo, or nothing.
class PhotoPerspectiveAutoDetector
{
public:
    virtual ~PhotoPerspectiveAutoDetector() = default;

    // None when the photo has too few straight edges, is under 64 px on a side or its
    // geometry is unusable. Fails with "Fotografije ni mogoče prebrati." when the photo's
    // header does not decode, or with the check of the suggested corners.
    virtual QFuture<BackgroundOutcome<std::optional<PhotoPerspectiveSuggestion>>> detect(
        PhotoPerspectiveAutoMode mode, const QByteArray &photoBytes, bool ultraWideHint) const = 0;
};

// Analyses a copy of the photo at most 840 px on its longer side on a background worker:
// straight edges, then corners from their vanishing directions or the surface they frame.
class LocalPhotoPerspectiveAutoDetector : public PhotoPerspectiveAutoDetector
{
public:
    int analysisSize() const { return kPerspectiveAnalysisLongerSide; }

    QFuture<BackgroundOutcome<std::optional<PhotoPerspectiveSuggestion>>> detect(
        PhotoPerspectiveAutoMode mode, const QByteArray &photoBytes,
        bool ultraWideHint) const override;

    // What the worker runs; throws.
    static std::optional<PhotoPerspectiveSuggestion> detectNow(
        PhotoPerspectiveAutoMode mode, const QByteArray &photoBytes, bool ultraWideHint);
};

} // namespace korvane
