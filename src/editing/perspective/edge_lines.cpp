/*
 * Turns an image into weighted straight lines. Grey levels are blurred and differentiated into
 * edge pixels, a threshold taken from the image's own magnitude histogram keeps the strong ones,
 * and these vote for lines in an angle and distance grid. Peaks of that grid are then checked
 * against the same strong pixels, which decide whether a line has enough support and length, and
 * near copies are dropped. Callers run strongEdgePixels first and pass its pixels to houghLines
 * with the same image size; no state is kept between calls.
 */
#include "editing/perspective/edge_lines.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numbers>

namespace korvane {

namespace {

// Edge pixels: magnitude floor, minimum counts and the percentile of the threshold.
constexpr int kEdgeMagnitudeFloor = 24;
constexpr int kMinimumEdgePixels = 120;
constexpr int kMinimumStrongPixels = 90;
constexpr double kThresholdFraction = 0.8;
constexpr double kUltraWideThresholdFraction = 0.83;
constexpr int kThresholdMinimum = 38;
constexpr int kThresholdMaximum = 150;

// Hough transform: 2-degree angle bins, 4-pixel distance bins.
constexpr int kAngleBins = 90;
constexpr int kDistanceStep = 4;
constexpr int kMinimumPeakVotes = 30;
constexpr int kMaximumPeaks = 90;
// Turns a magnitude into votes: 38 gives 1, 150 gives 5 and 255 gives 9.
constexpr double kVoteDivisor = 28;
// Support of a candidate line: pixels within 2.4 px, at least 18 of them, spanning 17 % of
// the image across the line's direction.
constexpr double kSupportDistance = 2.4;
constexpr int kMinimumSupport = 18;
constexpr double kMinimumSpanFraction = 0.17;
// Two lines closer than 2.8 degrees and 11 px are one line.
constexpr double kDuplicateAngle = 0.048869219055841226;
constexpr double kDuplicateOffset = 11;
constexpr int kMaximumLines = 48;

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = 180.0 / kPi;

// The weights add up to 256, so the shift by 8 keeps the result in 0..255. The caller must make
// sure the byte array holds width * height * 4 bytes, as nothing is checked here.
std::vector<int> greyLevels(const AnalysisImage &image)
{
    const int count = image.width * image.height;
    std::vector<int> grey(size_t(count), 0);
    const auto *bytes = reinterpret_cast<const uchar *>(image.rgba.constData());
    for (int k = 0; k < count; ++k) {
        const uchar *pixel = bytes + 4 * qsizetype(k);
        grey[size_t(k)] = (77 * pixel[0] + 150 * pixel[1] + 29 * pixel[2]) >> 8;
    }
    return grey;
}

// 1 2 1 / 2 4 2 / 1 2 1, border pixels left at 0.
std::vector<int> boxBlur(const std::vector<int> &grey, int width, int height)
{
    std::vector<int> blurred(grey.size(), 0);
    for (int y = 1; y <= height - 2; ++y) {
        for (int x = 1; x <= width - 2; ++x) {
            const int *above = &grey[size_t((y - 1) * width + x)];
            const int *row = &grey[size_t(y * width + x)];
            const int *below = &grey[size_t((y + 1) * width + x)];
            const int sum = above[-1] + 2 * above[0] + above[1] + 2 * row[-1] + 4 * row[0]
                + 2 * row[1] + below[-1] + 2 * below[0] + below[1];
            blurred[size_t(y * width + x)] = sum >> 4;
        }
    }
    return blurred;
}

// A local maximum of the accumulator, held as its two bin numbers; houghLines turns them back into
// a line.
struct HoughPeak
{
    int angleBin = 0;
    int distanceBin = 0;
    int votes = 0;
};

} // namespace

double DetectedLine::verticalDistanceDegrees() const
{
    return std::abs(angle - kPi / 2) * kDegree;
}

// Directions wrap at pi, so both ends of the range are near horizontal: 178 degrees is 2 away,
// just like 2 degrees.
double DetectedLine::horizontalDistanceDegrees() const
{
    return std::min(angle, kPi - angle) * kDegree;
}

// The two candidate ranges do not meet: a line at 45 degrees is 45 from both axes and belongs to
// neither family.
bool DetectedLine::isVerticalCandidate() const
{
    return verticalDistanceDegrees() <= 38;
}

bool DetectedLine::isHorizontalCandidate() const
{
    return horizontalDistanceDegrees() <= 34;
}

// Directions of 178 and 1 degrees differ by 177, and the smaller way round gives 3.
double angleDistance(double first, double second)
{
    const double d = std::fmod(std::abs(first - second), kPi);
    return std::min(d, kPi - d);
}

EdgePixels findEdgePixels(const AnalysisImage &image)
{
    const int width = image.width;
    const int height = image.height;
    const std::vector<int> smooth = boxBlur(greyLevels(image), width, height);
    EdgePixels result;
    result.histogram.assign(256, 0);
    // The gradient reads one pixel to each side, and the blur leaves the outermost pixels at 0.
    // Starting at 2 keeps those zeros out; otherwise the image frame itself would appear as a
    // strong edge.
    for (int y = 2; y <= height - 3; ++y) {
        for (int x = 2; x <= width - 3; ++x) {
            auto at = [&](int dx, int dy) { return smooth[size_t((y + dy) * width + x + dx)]; };
            const int gx =
                (at(1, -1) + 2 * at(1, 0) + at(1, 1)) - (at(-1, -1) + 2 * at(-1, 0) + at(-1, 1));
            const int gy =
                (at(-1, 1) + 2 * at(0, 1) + at(1, 1)) - (at(-1, -1) + 2 * at(0, -1) + at(1, -1));
            // Each gradient alone reaches at most 4 * 255, but their sum can be twice that, hence
            // the cap at 255, the last histogram bin. For example, gx = 400 and gy = -200 give 600
            // / 4 = 150.
            const int magnitude = std::min((std::abs(gx) + std::abs(gy)) / 4, 255);
            // Flat pixels are left out of the histogram, so large even areas do not pull the
            // percentile down.
            if (magnitude > 0) {
                ++result.histogram[size_t(magnitude)];
            }
            if (magnitude >= kEdgeMagnitudeFloor) {
                result.all.push_back({ x, y, gx, gy, magnitude });
            }
        }
    }
    return result;
}

int percentileThreshold(const std::vector<int> &histogram, double fraction)
{
    qint64 total = 0;
    for (const int count : histogram) {
        total += count;
    }
    const auto target = qint64(std::llround(double(total) * fraction));
    // Stays at 255, and is then clamped to 150, if no bin reaches the target. An empty histogram
    // has a target of 0, which bin 1 meets at once, so the result is the minimum of 38.
    int threshold = 255;
    qint64 sum = 0;
    for (int bin = 1; bin < int(histogram.size()); ++bin) {
        sum += histogram[size_t(bin)];
        if (sum >= target) {
            threshold = bin;
            break;
        }
    }
    return std::clamp(threshold, kThresholdMinimum, kThresholdMaximum);
}

std::optional<std::vector<EdgePixel>> strongEdgePixels(const AnalysisImage &image, bool ultraWide)
{
    const EdgePixels edges = findEdgePixels(image);
    if (int(edges.all.size()) < kMinimumEdgePixels) {
        return std::nullopt;
    }
    // The threshold is at least 38, above the floor of 24 used to collect the pixels, so no pixel
    // that would pass it is absent from the list.
    const int threshold = percentileThreshold(
        edges.histogram, ultraWide ? kUltraWideThresholdFraction : kThresholdFraction);
    std::vector<EdgePixel> strong;
    std::copy_if(edges.all.begin(), edges.all.end(), std::back_inserter(strong),
        [threshold](const EdgePixel &pixel) { return pixel.magnitude >= threshold; });
    if (int(strong.size()) < kMinimumStrongPixels) {
        return std::nullopt;
    }
    return strong;
}

// Each pixel votes only near the angle of its own gradient, not at all angles, which keeps the
// grid sparse and the peaks sharp. Peaks are handled in order of votes, while the returned order
// follows the weight computed from the supporting pixels.
std::vector<DetectedLine> houghLines(
    const std::vector<EdgePixel> &strong, int width, int height, bool ultraWide)
{
    const int diag = int(std::ceil(std::sqrt(double(width) * width + double(height) * height)));
    // Distances from the origin run from -diag to diag and are shifted by diag to give bins from
    // 0. An image of 840 by 630 has diag = 1050, rhoCount = 525 and 528 bins; the spare bins let
    // the peak search read two places beyond rhoCount.
    const int rhoCount = (2 * diag) / kDistanceStep;
    const int distanceBins = rhoCount + 3;
    std::vector<qint32> accumulator(size_t(kAngleBins) * size_t(distanceBins), 0);
    auto counter = [&](int k, int r) -> qint32 & {
        return accumulator[size_t(k) * size_t(distanceBins) + size_t(r)];
    };
    double cosines[kAngleBins];
    double sines[kAngleBins];
    for (int k = 0; k < kAngleBins; ++k) {
        cosines[k] = std::cos(k * kPi / kAngleBins);
        sines[k] = std::sin(k * kPi / kAngleBins);
    }

    const double halfWidth = width / 2.0;
    const double halfHeight = height / 2.0;
    for (const EdgePixel &pixel : strong) {
        // The gradient is perpendicular to the edge, so this is the angle of the line's normal. It
        // is folded into half a turn because dark-to-light and light-to-dark edges lie on the same
        // line.
        double gradientAngle = std::atan2(double(pixel.gy), double(pixel.gx));
        if (gradientAngle < 0) {
            gradientAngle += kPi;
        } else if (gradientAngle >= kPi) {
            gradientAngle -= kPi;
        }
        // Rounding can give bin 90, for instance from 179.5 degrees; the remainder brings it back
        // to bin 0.
        const int centreBin = int(std::lround(gradientAngle / (kPi / kAngleBins))) % kAngleBins;
        double weight = 1;
        if (ultraWide) {
            // Wide lenses bend lines towards the corners: edges out there count less.
            const double rx = (pixel.x - halfWidth) / halfWidth;
            const double ry = (pixel.y - halfHeight) / halfHeight;
            const double radius = std::sqrt(rx * rx + ry * ry);
            // Full weight up to a radius of 0.55; at a corner, radius 1.41, about 0.72 is left.
            weight = std::clamp(1 - 0.32 * std::max(0.0, radius - 0.55), 0.52, 1.0);
        }
        const int vote = std::max(1, int(std::lround(pixel.magnitude * weight / kVoteDivisor)));
        // The neighbouring angle bins get half the votes, to absorb the error of the gradient
        // angle. The distance is computed anew for each bin with that bin's own normal, since it
        // changes with the angle.
        for (int offset = -1; offset <= 1; ++offset) {
            const int k = (centreBin + offset + kAngleBins) % kAngleBins;
            const int r = int(
                std::lround((cosines[k] * pixel.x + sines[k] * pixel.y + diag) / kDistanceStep));
            if (r >= 0 && r < distanceBins) {
                counter(k, r) += offset == 0 ? 2 * vote : vote;
            }
        }
    }

    std::vector<HoughPeak> peaks;
    for (int k = 0; k < kAngleBins; ++k) {
        // Starts at 2 and ends at rhoCount so that r - 2 and r + 2 stay inside the row of bins.
        for (int r = 2; r <= rhoCount; ++r) {
            const int votes = counter(k, r);
            if (votes < kMinimumPeakVotes) {
                continue;
            }
            bool isPeak = true;
            for (int dk = -1; dk <= 1 && isPeak; ++dk) {
                const int neighbourK = (k + dk + kAngleBins) % kAngleBins;
                for (int dr = -2; dr <= 2; ++dr) {
                    // Only a higher neighbour rules a cell out, so equal neighbours can all become
                    // peaks; the duplicate check further down merges those that describe one line.
                    if (counter(neighbourK, r + dr) > votes) {
                        isPeak = false;
                        break;
                    }
                }
            }
            if (isPeak) {
                peaks.push_back({ k, r, votes });
            }
        }
    }
    std::stable_sort(peaks.begin(), peaks.end(),
        [](const HoughPeak &first, const HoughPeak &second) { return first.votes > second.votes; });
    if (int(peaks.size()) > kMaximumPeaks) {
        peaks.resize(kMaximumPeaks);
    }

    const double longerSide = std::max(width, height);
    std::vector<DetectedLine> accepted;
    for (const HoughPeak &peak : peaks) {
        const double theta = peak.angleBin * kPi / kAngleBins;
        DetectedLine line;
        line.a = cosines[peak.angleBin];
        line.b = sines[peak.angleBin];
        // Reverses the binning above: with diag = 1050, bin 300 is a distance of 1200 - 1050 =
        // 150, so c = -150.
        line.c = -(double(kDistanceStep) * peak.distanceBin - diag);
        int support = 0;
        double magnitudeSum = 0;
        double least = std::numeric_limits<double>::infinity();
        double greatest = -std::numeric_limits<double>::infinity();
        for (const EdgePixel &pixel : strong) {
            if (std::abs(line.a * pixel.x + line.b * pixel.y + line.c) > kSupportDistance) {
                continue;
            }
            ++support;
            magnitudeSum += pixel.magnitude;
            // Position along the line's direction (-b, a); the extremes give the length covered,
            // gaps included.
            const double along = -line.b * pixel.x + line.a * pixel.y;
            least = std::min(least, along);
            greatest = std::max(greatest, along);
        }
        if (support < kMinimumSupport) {
            continue;
        }
        // Direction is the normal turned by 90 degrees: a normal at 0 gives a vertical line. It
        // must be set before the two distance methods below, which read it.
        line.angle = std::fmod(theta + kPi / 2, kPi);
        const bool nearerHorizontal =
            line.verticalDistanceDegrees() >= line.horizontalDistanceDegrees();
        const double span = greatest - least;
        // In an image of 840 by 630 a line nearer to horizontal must span 142.8 px, one nearer to
        // vertical 107.1 px.
        if (span < kMinimumSpanFraction * (nearerHorizontal ? width : height)) {
            continue;
        }
        // Long lines keep more of their votes: 200 votes over a quarter of the longer side count
        // 100, and a magnitude sum of 5100 adds 20, giving 120.
        line.weight = peak.votes * std::sqrt(span / longerSide) + magnitudeSum / 255;
        const bool duplicate =
            std::any_of(accepted.begin(), accepted.end(), [&](const DetectedLine &other) {
                // Across the wrap from 178 to 0 degrees the normals of two nearly equal lines
                // point opposite ways, so their offsets are compared with the normals aligned;
                // otherwise every near-vertical edge comes out twice.
                const double otherOffset =
                    other.a * line.a + other.b * line.b < 0 ? -other.c : other.c;
                return angleDistance(other.angle, line.angle) < kDuplicateAngle
                    && std::abs(otherOffset - line.c) < kDuplicateOffset;
            });
        if (duplicate) {
            continue;
        }
        accepted.push_back(line);
        // The limit is met in order of votes, before the sort by weight, so a line left out here
        // may have had a higher weight than one that was kept.
        if (int(accepted.size()) >= kMaximumLines) {
            break;
        }
    }
    std::stable_sort(accepted.begin(), accepted.end(),
        [](const DetectedLine &first, const DetectedLine &second) {
            return first.weight > second.weight;
        });
    return accepted;
}

} // namespace korvane
