#pragma once

#include <QByteArray>

#include <optional>
#include <vector>

namespace korvane {

// Straight-edge detection on a small analysis image (at most 840 pixels a side): grey levels,
// smoothing, Sobel gradients, an adaptive threshold and a Hough transform with peak search,
// support check and duplicate removal. Pixels have their origin at the top-left, y downward.

// An analysis image: tightly packed RGBA rows, at least width * height * 4 bytes.
struct AnalysisImage
{
    int width = 0;
    int height = 0;
    QByteArray rgba;
};

struct EdgePixel
{
    int x = 0;
    int y = 0;
    int gx = 0;
    int gy = 0;
    int magnitude = 0; // 0..255

    bool operator==(const EdgePixel &) const = default;
};

struct EdgePixels
{
    std::vector<EdgePixel> all; // every pixel with a magnitude of at least 24, in scan order
    std::vector<int> histogram; // 256 counters of the magnitudes above 0
};

// A line a*x + b*y + c = 0 with the unit normal (a, b); a*x + b*y + c is the signed
// distance of a pixel from it.
struct DetectedLine
{
    double a = 0;
    double b = 0;
    double c = 0;
    double weight = 0;
    double angle = 0; // direction in [0, pi): 0 horizontal, pi/2 vertical

    double verticalDistanceDegrees() const;
    double horizontalDistanceDegrees() const;
    bool isVerticalCandidate() const; // within 38 degrees of vertical
    bool isHorizontalCandidate() const; // within 34 degrees of horizontal
};

// Edge pixels of the image; every pixel gets a gradient except a two-pixel border.
EdgePixels findEdgePixels(const AnalysisImage &image);

// The adaptive magnitude threshold: the bin where the histogram's running count first reaches
// `fraction` of its total, clamped into 38..150.
int percentileThreshold(const std::vector<int> &histogram, double fraction);

// The strong edge pixels, or none when the image has too few edges to detect lines
// (fewer than 120 edge pixels or fewer than 90 strong ones).
std::optional<std::vector<EdgePixel>> strongEdgePixels(const AnalysisImage &image, bool ultraWide);

// Straight lines through the strong edge pixels, strongest first (at most 48).
std::vector<DetectedLine> houghLines(
    const std::vector<EdgePixel> &strong, int width, int height, bool ultraWide);

// The smaller difference of two directions modulo pi.
double angleDistance(double first, double second);

} // namespace korvane
