/*
 * Snaps a hand-drawn guide to a nearby photo edge: the guide is checked, the photo decoded at a
 * reduced size, the edge fitted on its pixels, and the result checked again. Guide points stay
 * normalized throughout, so nothing has to be scaled back from the analysis size.
 */
#include "editing/perspective/photo_edge_guide_detector.h"

#include "base/async.h"
#include "base/failure.h"
#include "editing/perspective/edge_guide_fit.h"
#include "editing/perspective/photo_decoder.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

constexpr int kAnalysisLongerSide = 1200;

} // namespace

QFuture<BackgroundOutcome<std::optional<PhotoEdgeGuide>>> LocalPhotoEdgeGuideDetector::detect(
    const PhotoEdgeGuide &guide, const QByteArray &photoBytes) const
{
    // Captured by value, since the worker may run after the caller's arguments are gone.
    return runInBackground([guide, photoBytes] {
        return BackgroundOutcome<std::optional<PhotoEdgeGuide>>::capture(
            [&] { return detectNow(guide, photoBytes); });
    });
}

std::optional<PhotoEdgeGuide> LocalPhotoEdgeGuideDetector::detectNow(
    const PhotoEdgeGuide &guide, const QByteArray &photoBytes)
{
    // Checked first, so an invalid guide fails before any decoding.
    guide.validate();
    PhotoDecoder decoder(photoBytes);
    const QSize photoSize = decoder.displayedSize();
    if (!photoSize.isValid() || photoSize.isEmpty()) {
        throw FormatException(QStringLiteral("Fotografije ni mogoče prebrati."));
    }
    // Capped at 1, so small photos are not enlarged: 4000 by 3000 gives 0.3 and 1200 by 900, while
    // 800 by 600 stays as it is.
    const double scale = std::min(
        double(kAnalysisLongerSide) / std::max(photoSize.width(), photoSize.height()), 1.0);
    // The lower bound of 1 matters for extreme shapes: 6000 by 2 scales to a height of 0.4, which
    // rounds to 0.
    const QSize analysisSize(std::max(int(std::lround(photoSize.width() * scale)), 1),
        std::max(int(std::lround(photoSize.height() * scale)), 1));
    const QImage image = decoder.read(analysisSize);
    // A readable header with undecodable pixels yields no suggestion instead of a failure.
    if (image.isNull()) {
        return std::nullopt;
    }
    const AnalysisImage analysis{ image.width(), image.height(), packedRgbaBytes(image) };
    const std::optional<NormalizedSegment> fitted = fitEdgeGuide(
        analysis, { QPointF(guide.start.x, guide.start.y), QPointF(guide.end.x, guide.end.y) });
    if (!fitted) {
        return std::nullopt;
    }
    const PhotoEdgeGuide snapped{ guide.axis,
        NormalizedPoint{ fitted->start.x(), fitted->start.y() },
        NormalizedPoint{ fitted->end.x(), fitted->end.y() } };
    try {
        snapped.validate();
    } catch (const FormatException &) {
        return std::nullopt; // snapped off the photo or too short: the drawn guide stays
    }
    return snapped;
}

} // namespace korvane
