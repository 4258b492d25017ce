#pragma once

#include "editing/perspective/edge_lines.h"
#include "editing/perspective/vanishing_geometry.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

namespace korvane {

// The kind of suggestion wanted from the automatic detection.
enum class PhotoPerspectiveAutoMode {
    automatic, // "auto": perspective from the vertical and the horizontal edges
    verticals, // straighten the verticals only; the horizontal stays the image's
    surface, // the surface framed by the strongest edges, else as automatic
};

QString photoPerspectiveAutoModeName(PhotoPerspectiveAutoMode mode);
// The mode of that name; an unknown name counts as automatic.
PhotoPerspectiveAutoMode photoPerspectiveAutoModeFromName(const QString &name);

// What crosses to the background worker: the analysis image and the settings.
struct PerspectiveAnalysisRequest
{
    AnalysisImage image;
    PhotoPerspectiveAutoMode mode = PhotoPerspectiveAutoMode::automatic;
    bool ultraWideHint = false;
};

struct PerspectiveAnalysisResult
{
    NormalizedCorners corners; // top-left, top-right, bottom-right, bottom-left
    double score = 0; // 0..1
    int lineCount = 0; // straight lines found

    bool operator==(const PerspectiveAnalysisResult &) const = default;
};

// The longer side of the analysis image: enough for room edges, small enough for a quick
// Hough transform.
constexpr int kPerspectiveAnalysisLongerSide = 840;

// The size a photo of `photoSize` (as displayed) is analysed at: at most 840 px on the longer
// side, each side raised to at least 64; none for a photo under 64 px on a side.
std::optional<QSize> perspectiveAnalysisSize(QSize photoSize);

// Decodes `photoBytes` at the analysis size and analyses it. None when the photo is too small
// or has no usable edges or pixels; FormatException "Fotografije ni mogoče prebrati." when not
// even its header can be read.
std::optional<PerspectiveAnalysisResult> analysePhotoPerspective(
    const QByteArray &photoBytes, PhotoPerspectiveAutoMode mode, bool ultraWideHint);

// The whole analysis of an analysis image; none when the photo has too few
// straight edges or the geometry is unusable.
std::optional<PerspectiveAnalysisResult> analysePerspective(
    const PerspectiveAnalysisRequest &request);

} // namespace korvane
