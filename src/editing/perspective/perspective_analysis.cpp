/*
 * Runs the automatic perspective correction from photo bytes to four corners and a score. The
 * photo is decoded at a reduced size and packed into a request; the strong edges of that image
 * become lines, which are split into near-vertical and near-horizontal families. Surface mode
 * first looks for a quadrilateral among them; otherwise, or when none is found, two vanishing
 * directions lead to a rectified crop. Too little evidence gives an empty result, while a photo
 * without a valid size throws.
 */
#include "editing/perspective/perspective_analysis.h"

#include "base/failure.h"
#include "editing/perspective/photo_decoder.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

constexpr int kMinimumAnalysisSide = 32;
// Photos smaller than this on a side are not analysed, and analysis images not made smaller.
constexpr int kMinimumPhotoSide = 64;
// Lines of each family offered to the geometry, strongest first.
constexpr size_t kFamilySize = 18;
// Confidence of the image's own horizontal when the horizontals do not decide.
constexpr double kDefaultHorizontalConfidence = 0.72;

// Relies on houghLines returning the strongest lines first: taking the first 18 matches is then
// enough, and their order is kept.
std::vector<DetectedLine> family(const std::vector<DetectedLine> &lines, bool vertical)
{
    std::vector<DetectedLine> members;
    for (const DetectedLine &line : lines) {
        if (members.size() >= kFamilySize) {
            break;
        }
        if (vertical ? line.isVerticalCandidate() : line.isHorizontalCandidate()) {
            members.push_back(line);
        }
    }
    return members;
}

} // namespace

QString photoPerspectiveAutoModeName(PhotoPerspectiveAutoMode mode)
{
    switch (mode) {
    case PhotoPerspectiveAutoMode::automatic:
        return QStringLiteral("auto");
    case PhotoPerspectiveAutoMode::verticals:
        return QStringLiteral("verticals");
    case PhotoPerspectiveAutoMode::surface:
        return QStringLiteral("surface");
    }
    Q_UNREACHABLE();
}

// Any name other than the two listed, an empty one included, gives automatic, so unknown names do
// not fail.
PhotoPerspectiveAutoMode photoPerspectiveAutoModeFromName(const QString &name)
{
    for (const auto mode :
        { PhotoPerspectiveAutoMode::verticals, PhotoPerspectiveAutoMode::surface }) {
        if (photoPerspectiveAutoModeName(mode) == name) {
            return mode;
        }
    }
    return PhotoPerspectiveAutoMode::automatic;
}

std::optional<QSize> perspectiveAnalysisSize(QSize photoSize)
{
    if (photoSize.width() < kMinimumPhotoSide || photoSize.height() < kMinimumPhotoSide) {
        return std::nullopt;
    }
    // Capped at 1, so the scale itself never enlarges a photo.
    const double scale = std::min(
        double(kPerspectiveAnalysisLongerSide) / std::max(photoSize.width(), photoSize.height()),
        1.0);
    // The sides are raised to the minimum separately, so a very long, narrow photo is analysed
    // with a changed aspect ratio.
    return QSize(std::max(int(std::lround(photoSize.width() * scale)), kMinimumPhotoSide),
        std::max(int(std::lround(photoSize.height() * scale)), kMinimumPhotoSide));
}

std::optional<PerspectiveAnalysisResult> analysePhotoPerspective(
    const QByteArray &photoBytes, PhotoPerspectiveAutoMode mode, bool ultraWideHint)
{
    if (photoBytes.isEmpty()) {
        return std::nullopt;
    }
    PhotoDecoder decoder(photoBytes);
    const QSize photoSize = decoder.displayedSize();
    if (!photoSize.isValid()) {
        throw FormatException(QStringLiteral("Fotografije ni mogoče prebrati."));
    }
    const std::optional<QSize> analysisSize = perspectiveAnalysisSize(photoSize);
    if (!analysisSize) {
        return std::nullopt;
    }
    const QImage image = decoder.read(*analysisSize);
    if (image.isNull()) {
        return std::nullopt; // the header read, the pixels did not: no pixel data to analyse
    }
    PerspectiveAnalysisRequest request;
    // Takes the size from the decoded image rather than from the size asked for, so that the
    // dimensions match the packed bytes.
    request.image = AnalysisImage{ image.width(), image.height(), packedRgbaBytes(image) };
    request.mode = mode;
    request.ultraWideHint = ultraWideHint;
    return analysePerspective(request);
}

// Can be called directly with an image prepared elsewhere, so it checks the size and byte count
// itself before the pixel loops read the data.
std::optional<PerspectiveAnalysisResult> analysePerspective(
    const PerspectiveAnalysisRequest &request)
{
    const AnalysisImage &image = request.image;
    if (image.width < kMinimumAnalysisSide || image.height < kMinimumAnalysisSide
        || image.rgba.size() < qsizetype(image.width) * image.height * 4) {
        return std::nullopt;
    }
    const auto strong = strongEdgePixels(image, request.ultraWideHint);
    if (!strong) {
        return std::nullopt;
    }
    const std::vector<DetectedLine> lines =
        houghLines(*strong, image.width, image.height, request.ultraWideHint);
    const std::vector<DetectedLine> verticals = family(lines, true);
    const std::vector<DetectedLine> horizontals = family(lines, false);
    // The verticals are required in every mode; missing horizontals are made up for below.
    if (verticals.size() < 2) {
        return std::nullopt;
    }
    const int offered = int(verticals.size() + horizontals.size());

    // Without a quadrilateral, surface mode falls through to the vanishing directions and is then
    // treated like automatic.
    if (request.mode == PhotoPerspectiveAutoMode::surface) {
        if (const auto corners =
                surfaceQuadrilateral(verticals, horizontals, image.width, image.height)) {
            return PerspectiveAnalysisResult{ *corners, surfaceScore(*corners, offered),
                int(lines.size()) };
        }
    }

    const VanishingDirection vertical =
        estimateVanishingDirection(verticals, image.width, image.height, true);
    // A single horizontal line cannot fix a direction by crossing another, so the image's own x
    // axis stands in, as it does in verticals mode even when horizontals were found.
    const bool imageHorizontal =
        request.mode == PhotoPerspectiveAutoMode::verticals || horizontals.size() < 2;
    const VanishingDirection horizontal = imageHorizontal
        ? VanishingDirection{ { 1, 0, 0 }, kDefaultHorizontalConfidence }
        : estimateVanishingDirection(horizontals, image.width, image.height, false);
    const auto corners = rectifiedCrop(
        horizontal.point, vertical.point, image.width, image.height, request.ultraWideHint);
    if (!corners) {
        return std::nullopt;
    }
    // Reaches its full value at 16 offered lines; more lines add nothing to the score.
    const double lineFactor = std::min(offered / 16.0, 1.0);
    // The geometric mean lets one weak direction pull the result down. The horizontal has no say
    // in verticals mode, where it is assumed rather than measured.
    const double directionConfidence = request.mode == PhotoPerspectiveAutoMode::verticals
        ? vertical.confidence
        : std::sqrt(vertical.confidence * horizontal.confidence);
    // With confidences 0.8 and 0.72 the mean is about 0.76; 8 offered lines give a factor of 0.5,
    // and the score is about 0.55 + 0.14 = 0.69.
    const double score = std::clamp(0.72 * directionConfidence + 0.28 * lineFactor, 0.18, 0.98);
    // The count reported covers all lines detected, including those that belong to neither family.
    return PerspectiveAnalysisResult{ *corners, score, int(lines.size()) };
}

} // namespace korvane
