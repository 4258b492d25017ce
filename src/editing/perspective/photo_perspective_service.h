#pragma once

#include "base/background_outcome.h"
#include "editing/perspective/photo_warp.h"

#include <QByteArray>
#include <QFuture>

#include <optional>

namespace korvane {

struct PhotoPerspectiveCorrection;

// Produces the perspective-corrected photo: the correction's quadrilateral cut out of the
// photo (EXIF orientation applied) and stretched into an upright rectangle, top-left corner
// to top-left pixel, as PNG. Stateless; one instance serves the whole app. The dialog asks
// for a preview limited by `maximumSide` and for the full resolution when applying.
class PhotoPerspectiveService
{
public:
    // Fails (as the outcome) with PhotoPerspectiveException for empty bytes, a longest side
    // that is not positive or an output beyond the limits, with the correction's
    // FormatException, or with "Fotografije ni mogoče prebrati.". Decoding, sampling and
    // encoding run on a background worker.
    QFuture<BackgroundOutcome<PhotoPerspectiveRenderResult>> correct(
        const PhotoPerspectiveCorrection &correction, const QByteArray &photoBytes,
        std::optional<int> maximumSide = std::nullopt) const;

    // The same on the calling thread; throws.
    static PhotoPerspectiveRenderResult correctNow(const PhotoPerspectiveCorrection &correction,
        const QByteArray &photoBytes, std::optional<int> maximumSide = std::nullopt);

private:
    static PerspectiveCorners checkedCorners(const PhotoPerspectiveCorrection &correction,
        const QByteArray &photoBytes, std::optional<int> maximumSide);
};

} // namespace korvane
