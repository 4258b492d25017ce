/*
 * Moves a segment onto the straight edge next to it in three stages that feed each other. Stations
 * along the guide are scanned sideways for the offset with the best grey contrast, which gives (t,
 * s) samples in the guide's own frame. Lines through pairs of samples compete for the largest set
 * of inliers, and a least-squares line through the winning set gives the offsets of the two ends.
 * Work is done in pixels, and the result is converted back to normalized coordinates; a stage with
 * too little evidence ends with no result.
 */
#include "editing/perspective/edge_guide_fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace korvane {

namespace {

constexpr int kMinimumImageSide = 32;
constexpr double kMinimumGuidePixels = 35;
// The band reaches 3.5 % of the shorter side, at most 28 px, to either side of the guide.
constexpr double kBandFraction = 0.035;
constexpr double kBandMaximum = 28;
// Stations run from t = 0.04 to t = 0.96, so the very ends of the guide are not sampled.
constexpr int kStations = 80;
constexpr double kFirstStation = 0.04;
constexpr double kStationRange = 0.92;
constexpr double kOffsetStep = 0.75;
constexpr double kContrastReach = 2; // grey levels compared this far to either side
constexpr double kNearGuidePreference = 0.35;
constexpr double kMinimumContrast = 10;
constexpr int kImageMargin = 3;
constexpr int kMinimumSamples = 48;
// Lines are tried through every third sample and partners at least 8 samples on.
constexpr int kSampleStride = 3;
constexpr int kMinimumPairGap = 8;
constexpr double kSteepestAngle = 0.20943951023931953; // 12 degrees
constexpr double kInlierDistance = 2.5;
// Compared with a whole number of samples, so 47 is the least that passes.
constexpr double kMinimumInliers = 46.4;
constexpr double kMinimumInlierSpan = 0.7;

// A contrast find in the guide's frame: t is the fraction of the way from start to end, s the
// signed offset in pixels along the normal.
struct Sample
{
    double t = 0;
    double s = 0;
};

// Keeps a reference to the image and a pointer into its bytes, so the image must outlive it and
// stay unchanged.
class GreyImage
{
public:
    explicit GreyImage(const AnalysisImage &image)
        : m_image(image)
        , m_bytes(reinterpret_cast<const uchar *>(image.rgba.constData()))
    {
    }
    // The nearest pixel's grey level.
    double at(QPointF position) const
    {
        const int x = std::clamp(int(std::lround(position.x())), 0, m_image.width - 1);
        const int y = std::clamp(int(std::lround(position.y())), 0, m_image.height - 1);
        const uchar *pixel = m_bytes + 4 * (qsizetype(y) * m_image.width + x);
        return (77.0 * pixel[0] + 150.0 * pixel[1] + 29.0 * pixel[2]) / 256;
    }

private:
    const AnalysisImage &m_image;
    const uchar *m_bytes;
};

} // namespace

std::optional<NormalizedSegment> fitEdgeGuide(
    const AnalysisImage &image, const NormalizedSegment &guide)
{
    const int w = image.width;
    const int h = image.height;
    if (w < kMinimumImageSide || h < kMinimumImageSide
        || image.rgba.size() < qsizetype(w) * h * 4) {
        return std::nullopt;
    }
    const QPointF start(guide.start.x() * (w - 1), guide.start.y() * (h - 1));
    const QPointF end(guide.end.x() * (w - 1), guide.end.y() * (h - 1));
    const QPointF along = end - start;
    const double length = std::hypot(along.x(), along.y());
    // Also keeps the division by length below away from zero.
    if (length < kMinimumGuidePixels) {
        return std::nullopt;
    }
    // An image 1200 by 600 gets a band of 0.035 * 600 = 21 px; from 800 px on the shorter side the
    // cap of 28 holds.
    const double band = std::min(kBandFraction * std::min(w, h), kBandMaximum);
    const QPointF normal(-along.y() / length, along.x() / length);
    const GreyImage grey(image);

    std::vector<Sample> samples;
    for (int i = 0; i < kStations; ++i) {
        const double t = kFirstStation + i * kStationRange / (kStations - 1);
        const QPointF station = start + t * along;
        double bestScore = -1;
        double bestOffset = 0;
        double bestContrast = 0;
        for (int step = 0; - band + step * kOffsetStep <= band; ++step) {
            const double s = -band + step * kOffsetStep;
            const QPointF q = station + s * normal;
            // Written as a negated "inside" test so that a NaN position is skipped as well. The
            // margin of 3 exceeds the contrast reach of 2, so both grey reads stay within the
            // image.
            if (!(q.x() >= kImageMargin && q.x() < w - kImageMargin && q.y() >= kImageMargin
                    && q.y() < h - kImageMargin)) {
                continue;
            }
            const double contrast = std::abs(
                grey.at(q + kContrastReach * normal) - grey.at(q - kContrastReach * normal));
            // The factor falls from 1 on the guide to 0.65 at the band's rim: a contrast of 100 at
            // the rim scores 65 and loses to a contrast of 70 on the guide.
            const double score = contrast * (1 - kNearGuidePreference * std::abs(s / band));
            if (score > bestScore) {
                bestScore = score;
                bestOffset = s;
                bestContrast = contrast;
            }
        }
        // The floor applies to the raw contrast, not to the score lowered by distance. A score
        // still at -1 means every offset of this station was outside the margin.
        if (bestScore >= 0 && bestContrast >= kMinimumContrast) {
            samples.push_back({ t, bestOffset });
        }
    }
    const int count = int(samples.size());
    if (count < kMinimumSamples) {
        return std::nullopt;
    }

    // Slopes are pixels of offset per whole guide length, so the angle limit scales with the
    // length: 400 px allow about 85.
    const double steepest = length * std::tan(kSteepestAngle);
    auto inliersOf = [&](double slope, double intercept) {
        std::vector<Sample> inliers;
        for (const Sample &sample : samples) {
            if (std::abs(sample.s - intercept - slope * sample.t) <= kInlierDistance) {
                inliers.push_back(sample);
            }
        }
        return inliers;
    };
    std::vector<Sample> best;
    for (int i = 0; i < count - 1; i += kSampleStride) {
        // Samples are in station order with rising t, so the gap keeps the divisor of the slope
        // above zero and stops close neighbours from setting a wild direction.
        for (int j = i + kMinimumPairGap; j < count; j += kSampleStride) {
            const double slope = (samples[j].s - samples[i].s) / (samples[j].t - samples[i].t);
            if (std::abs(slope) > steepest) {
                continue;
            }
            std::vector<Sample> inliers = inliersOf(slope, samples[i].s - slope * samples[i].t);
            if (inliers.size() > best.size()) {
                best = std::move(inliers);
            }
        }
    }
    // The size test must come first: it keeps front() and back() from being called on an empty
    // vector. Inliers keep the order of t, so last minus first is their span.
    if (double(best.size()) < kMinimumInliers
        || best.back().t - best.front().t < kMinimumInlierSpan) {
        return std::nullopt;
    }

    const double m = double(best.size());
    double sumT = 0, sumS = 0, sumTS = 0, sumTT = 0;
    for (const Sample &sample : best) {
        sumT += sample.t;
        sumS += sample.s;
        sumTS += sample.t * sample.s;
        sumTT += sample.t * sample.t;
    }
    // The inliers span at least 0.7 in t, so the denominator cannot vanish.
    const double slope = (m * sumTS - sumT * sumS) / (m * sumTT - sumT * sumT);
    const double intercept = (sumS - slope * sumT) / m;
    // The fitted line is read at t = 0 and t = 1, the guide's own ends, which lie outside the
    // sampled range.
    const double startOffset = intercept;
    const double endOffset = intercept + slope;
    if (!std::isfinite(startOffset) || !std::isfinite(endOffset) || std::abs(startOffset) > band
        || std::abs(endOffset) > band) {
        return std::nullopt;
    }
    const QPointF snappedStart = start + startOffset * normal;
    const QPointF snappedEnd = end + endOffset * normal;
    return NormalizedSegment{ QPointF(snappedStart.x() / (w - 1), snappedStart.y() / (h - 1)),
        QPointF(snappedEnd.x() / (w - 1), snappedEnd.y() / (h - 1)) };
}

} // namespace korvane
