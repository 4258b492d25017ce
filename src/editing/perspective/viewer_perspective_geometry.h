#pragma once

#include "editing/perspective/homography.h"
#include "editing/perspective/photo_edge_guide.h"
#include "model/normalized_point.h"

#include <QSet>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace korvane {

struct MeasurementDocument;
struct PhotoPerspectiveCorrection;

// The geometry of one perspective correction: the projective maps between the photo and the
// rectified plane, the unit square whose corners are the correction's top-left, top-right,
// bottom-right and bottom-left corners. After the warp the plane's coordinates are the
// corrected photo's normalized coordinates, so the same maps carry the measurement document
// along (correctDocument) or turn its lines to follow the surface without a warp
// (alignKorvanes). Immutable and cheap to make; every failure is a FormatException whose
// message the perspective editor shows.
class ViewerPerspectiveGeometry
{
public:
    // Validates the correction (its FormatException passes unchanged) and solves both maps.
    explicit ViewerPerspectiveGeometry(const PhotoPerspectiveCorrection &correction);

    // Top-left, top-right, bottom-right, bottom-left.
    const std::array<NormalizedPoint, 4> &corners() const { return m_corners; }

    // The point's place on the plane (unchecked), and back.
    NormalizedPoint mapToPlane(const NormalizedPoint &photoPoint) const;
    NormalizedPoint mapToPhoto(const NormalizedPoint &planePoint) const;

    // The document in the corrected photo's coordinates. Lines lose their orthogonal flag and
    // offset anchors (an end that sat apart from its anchor also loses its node, passing a
    // node lock on to the line), areas lose their calibration. Fails when an element would
    // fall outside the chosen surface, and with the document check's message.
    MeasurementDocument correctDocument(const MeasurementDocument &document) const;

    // Makes each eligible line exactly horizontal or vertical on the plane and draws it back
    // into the photo, so it converges like the surface's edges. Measured values stay.
    MeasurementDocument alignKorvanes(const MeasurementDocument &document,
        const QSet<QString> &hiddenLineIds, int imageWidth, int imageHeight,
        const std::optional<QString> &selectedLineId = std::nullopt) const;

    // Turns each eligible line about its midpoint to the direction of the guide of its axis
    // (or the only guide, for a selected line). Needs no correction.
    static MeasurementDocument alignToEdgeGuides(const MeasurementDocument &document,
        const std::vector<PhotoEdgeGuide> &guides, const QSet<QString> &hiddenLineIds,
        int imageWidth, int imageHeight,
        const std::optional<QString> &selectedLineId = std::nullopt);

private:
    NormalizedPoint correctPoint(const NormalizedPoint &photoPoint) const;

    std::array<NormalizedPoint, 4> m_corners;
    Homography m_toPlane;
    Homography m_toSource;
};

} // namespace korvane
