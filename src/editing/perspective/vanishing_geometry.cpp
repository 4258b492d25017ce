/*
 * Turns weighted lines a·x + b·y + c = 0, in image pixels, into suggested photo corners and scores
 * for them. One route estimates a vanishing point per line family from pairwise meeting points,
 * and rectifiedCrop takes two such points, builds the view that straightens them and maps an
 * upright box back to the photo. The other, surfaceQuadrilateral, picks four bounding lines and
 * intersects them. Both end in normalizedValidCorners, which clamps, normalizes and checks the
 * shape. Nothing is kept between calls, and degenerate geometry comes back as an empty optional or
 * as a low-confidence direction.
 */
#include "editing/perspective/vanishing_geometry.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// Meeting points beyond 20 image sizes, or 14 diagonals from the centre, are noise.
constexpr double kCandidateReach = 20;
constexpr double kFiniteReach = 14;
// A finite vanishing point must lie 8 % beyond the photo along its family's axis.
constexpr double kOutsideMargin = 0.08;
// A fraction of the shorter photo side: at 1000 x 800 the inset is 36 pixels, or 60 with the
// ultra-wide value below.
constexpr double kRectifiedInset = 0.045;
constexpr double kUltraWideRectifiedInset = 0.075;
constexpr double kBoxShrink = 0.008;
// Limits for normalized corners, so a finished corner never lies exactly on the photo's border.
constexpr double kCornerMinimum = 0.005;
constexpr double kCornerMaximum = 0.995;
constexpr double kMinimumQuadArea = 0.08;

double distanceToCentre(QPointF point, int width, int height)
{
    return std::hypot(point.x() - width / 2.0, point.y() - height / 2.0);
}

// There is no division by the length of (a, b), so the result is a distance in pixels only for
// lines whose normal has unit length.
double residual(const DetectedLine &line, QPointF point)
{
    return std::abs(line.a * point.x() + line.b * point.y() + line.c);
}

// A corner outside the photo is pulled in rather than refused: x = -30 at width 1000 becomes
// 0.005. The shape check has to follow the clamping, because moving corners can flatten or shrink
// the quadrilateral.
std::optional<NormalizedCorners> normalizedValidCorners(
    const std::array<QPointF, 4> &pixels, int width, int height)
{
    NormalizedCorners corners;
    for (int i = 0; i < 4; ++i) {
        corners[i] = QPointF(std::clamp(pixels[i].x() / width, kCornerMinimum, kCornerMaximum),
            std::clamp(pixels[i].y() / height, kCornerMinimum, kCornerMaximum));
    }
    if (!isValidQuad(corners)) {
        return std::nullopt;
    }
    return corners;
}

// Averages the line directions by weight and returns a point with z = 0. Confidence grows with the
// number of lines: four give 0.62, and seven or more reach the cap of 0.78.
VanishingDirection directionAtInfinity(const std::vector<DetectedLine> &lines, bool vertical)
{
    double dx = 0;
    double dy = 0;
    double weights = 0;
    for (const DetectedLine &line : lines) {
        double lx = -line.b;
        double ly = line.a;
        // A line has no preferred sense, so (-b, a) may point either way. Turning vertical lines
        // downwards and horizontal ones to the right keeps two nearly parallel lines from
        // cancelling out in the sum.
        if ((vertical && ly < 0) || (!vertical && lx < 0)) {
            lx = -lx;
            ly = -ly;
        }
        dx += lx * line.weight;
        dy += ly * line.weight;
        weights += line.weight;
    }
    if (weights > 0) {
        const double length = std::hypot(dx, dy);
        if (length > 0) {
            return { { dx / length, dy / length, 0 },
                std::min(0.4 + 0.055 * double(lines.size()), 0.78) };
        }
    }
    // Reached for an empty list or when the weighted sum vanishes: the exact image axis, with a
    // confidence of 0.2.
    return { vertical ? HomogeneousPoint{ 0, 1, 0 } : HomogeneousPoint{ 1, 0, 0 }, 0.2 };
}

} // namespace

HomogeneousPoint HomogeneousPoint::cross(const HomogeneousPoint &o) const
{
    return { y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x };
}

HomogeneousPoint HomogeneousPoint::scaled(double factor) const
{
    return { x * factor, y * factor, z * factor };
}

std::optional<QPointF> ProjectiveMatrix::map(QPointF point) const
{
    const HomogeneousPoint p{ point.x(), point.y(), 1 };
    const double den = rows[2].dot(p);
    // A denominator near zero means the matrix sends this point to infinity, so it has no finite
    // image.
    if (den == 0 || std::abs(den) < 1e-9) {
        return std::nullopt;
    }
    return QPointF(rows[0].dot(p) / den, rows[1].dot(p) / den);
}

std::optional<ProjectiveMatrix> ProjectiveMatrix::inverse() const
{
    const auto &[r0, r1, r2] = rows;
    // The columns of the adjugate's transpose are the cross products of the rows.
    const HomogeneousPoint c0 = r1.cross(r2);
    const HomogeneousPoint c1 = r2.cross(r0);
    const HomogeneousPoint c2 = r0.cross(r1);
    const double determinant = r0.dot(c0);
    if (determinant == 0 || std::abs(determinant) < 1e-12) {
        return std::nullopt;
    }
    const double f = 1 / determinant;
    return ProjectiveMatrix{ { HomogeneousPoint{ c0.x * f, c1.x * f, c2.x * f },
        HomogeneousPoint{ c0.y * f, c1.y * f, c2.y * f },
        HomogeneousPoint{ c0.z * f, c1.z * f, c2.z * f } } };
}

// Cramer's rule on the two line equations. For x = 2 as (1, 0, -2) and y = 3 as (0, 1, -3), det is
// 1 and the result is (2, 3). Nearly parallel lines have a det close to zero and give none.
std::optional<QPointF> lineIntersection(const DetectedLine &l1, const DetectedLine &l2)
{
    const double det = l1.a * l2.b - l2.a * l1.b;
    if (det == 0 || std::abs(det) < 1e-5) {
        return std::nullopt;
    }
    return QPointF((l1.b * l2.c - l2.b * l1.c) / det, (l1.c * l2.a - l2.c * l1.a) / det);
}

// Solves the 2 x 2 normal equations for the point with the smallest weighted sum of squared
// residuals. An empty list or parallel lines leave the determinant near zero and give none.
std::optional<QPointF> leastSquaresIntersection(const std::vector<DetectedLine> &lines)
{
    double saa = 0, sab = 0, sbb = 0, sac = 0, sbc = 0;
    for (const DetectedLine &line : lines) {
        // The square root dampens strong lines: weight 100 pulls ten times as hard as weight 1,
        // not a hundred times.
        const double s = std::sqrt(line.weight);
        saa += s * line.a * line.a;
        sab += s * line.a * line.b;
        sbb += s * line.b * line.b;
        sac += s * line.a * line.c;
        sbc += s * line.b * line.c;
    }
    const double det = saa * sbb - sab * sab;
    if (det == 0 || std::abs(det) < 1e-6) {
        return std::nullopt;
    }
    return QPointF((sab * sbc - sbb * sac) / det, (sab * sac - saa * sbc) / det);
}

// Tries the meeting point of every pair of lines, keeps the one whose nearby lines carry the most
// weight, then refines it on those lines. The work grows with the cube of the number of lines, so
// the lists should stay short.
VanishingDirection estimateVanishingDirection(
    const std::vector<DetectedLine> &lines, int width, int height, bool vertical)
{
    const double diagonal = std::hypot(double(width), double(height));
    std::optional<QPointF> best;
    double bestScore = 0;
    std::vector<DetectedLine> bestInliers;
    for (size_t i = 0; i < lines.size(); ++i) {
        for (size_t j = i + 1; j < lines.size(); ++j) {
            const std::optional<QPointF> candidate = lineIntersection(lines[i], lines[j]);
            if (!candidate || !std::isfinite(candidate->x()) || !std::isfinite(candidate->y())
                || std::abs(candidate->x()) > kCandidateReach * width
                || std::abs(candidate->y()) > kCandidateReach * height) {
                continue;
            }
            // The allowed residual grows with the candidate's distance from the centre. With a
            // diagonal of 1000 pixels, a candidate 2000 away allows 11.2 pixels, and the cap at
            // eight diagonals limits it to 35.2.
            const double tolerance =
                std::min(8 * diagonal, distanceToCentre(*candidate, width, height)) * 0.004 + 3.2;
            std::vector<DetectedLine> inliers;
            double score = 0;
            for (const DetectedLine &line : lines) {
                if (residual(line, *candidate) <= tolerance) {
                    inliers.push_back(line);
                    score += line.weight;
                }
            }
            // The strict comparison keeps the earlier pair on a tie, so the order of the lines can
            // decide the result.
            if (!best || score > bestScore) {
                best = candidate;
                bestScore = score;
                bestInliers = std::move(inliers);
            }
        }
    }

    double total = 0;
    for (const DetectedLine &line : lines) {
        total += line.weight;
    }
    if (best && bestInliers.size() >= 2) {
        const QPointF point = leastSquaresIntersection(bestInliers).value_or(*best);
        double residualSum = 0;
        for (const DetectedLine &line : bestInliers) {
            residualSum += residual(line, point);
        }
        const double meanResidual = residualSum / double(bestInliers.size());
        // Blends the share of weight that agrees, the closeness of fit and the number of agreeing
        // lines. Half the weight, a mean residual of 9 pixels and three lines give 0.26 + 0.14 +
        // 0.1 = 0.5.
        const double confidence = std::clamp(0.52 * bestScore / std::max(total, 0.001)
                + 0.28 * std::clamp(1 - meanResidual / 18, 0.0, 1.0)
                + 0.2 * std::clamp(double(bestInliers.size()) / 6, 0.0, 1.0),
            0.16, 0.98);
        // For a height of 1000 a vertical family's point needs y below -80 or above 1080. A point
        // that fails this or the reach test is dropped with its confidence, and the direction is
        // then averaged over all lines, not just the agreeing ones.
        const bool outside = vertical
            ? (point.y() < -kOutsideMargin * height || point.y() > (1 + kOutsideMargin) * height)
            : (point.x() < -kOutsideMargin * width || point.x() > (1 + kOutsideMargin) * width);
        if (outside && distanceToCentre(point, width, height) <= kFiniteReach * diagonal) {
            return { { point.x(), point.y(), 1 }, confidence };
        }
    }
    return directionAtInfinity(lines, vertical);
}

std::optional<NormalizedCorners> rectifiedCrop(const HomogeneousPoint &horizontal,
    const HomogeneousPoint &vertical, int width, int height, bool ultraWide)
{
    const HomogeneousPoint centre{ width / 2.0, height / 2.0, 1 };
    // The cross product of two points is the line through them, here the line that the view sends
    // to infinity. If it passes through the photo centre, the centre has no finite image and there
    // is no crop.
    HomogeneousPoint horizon = horizontal.cross(vertical);
    const double e = horizon.dot(centre);
    if (e == 0 || std::abs(e) < 1e-9) {
        return std::nullopt;
    }
    if (e < 0) {
        horizon = horizon.scaled(-1);
    }
    const HomogeneousPoint g = horizon.scaled(1 / horizon.dot(centre));
    // The first row is zero on the line from the centre to the vertical vanishing point, the
    // second on the line to the horizontal one. The centre therefore maps to (0, 0), and each
    // vanishing point goes to infinity along its own axis.
    ProjectiveMatrix toView{ { vertical.cross(centre), horizontal.cross(centre), g } };

    // Scale the view at the centre so that right stays right and down stays down.
    const QPointF c(centre.x, centre.y);
    const auto p0 = toView.map(c);
    const auto px = toView.map(c + QPointF(0.01 * width, 0));
    const auto py = toView.map(c + QPointF(0, 0.01 * height));
    if (!p0 || !px || !py) {
        return std::nullopt;
    }
    const double dx = px->x() - p0->x();
    const double dy = py->y() - p0->y();
    if (dx == 0 || std::abs(dx) < 1e-9 || dy == 0 || std::abs(dy) < 1e-9) {
        return std::nullopt;
    }
    // Dividing by the signed step also undoes mirroring. For plain axis directions dy starts
    // negative, and after scaling the photo spans -0.5 to 0.5 both ways. The inverse must be taken
    // after this, since the box is measured in the scaled view.
    toView.rows[0] = toView.rows[0].scaled(0.01 / dx);
    toView.rows[1] = toView.rows[1].scaled(0.01 / dy);
    const std::optional<ProjectiveMatrix> toPhoto = toView.inverse();
    if (!toPhoto) {
        return std::nullopt;
    }

    const double inset =
        (ultraWide ? kUltraWideRectifiedInset : kRectifiedInset) * std::min(width, height);
    const auto a = toView.map(QPointF(inset, inset));
    const auto b = toView.map(QPointF(width - inset, inset));
    const auto cc = toView.map(QPointF(width - inset, height - inset));
    const auto d = toView.map(QPointF(inset, height - inset));
    if (!a || !b || !cc || !d) {
        return std::nullopt;
    }
    // Each side takes the inner one of its two mapped corners. If the sides then meet or cross, no
    // upright box is left.
    const double left = std::max(a->x(), d->x());
    const double right = std::min(b->x(), cc->x());
    const double top = std::max(a->y(), b->y());
    const double bottom = std::min(d->y(), cc->y());
    if (!(left < right && top < bottom)) {
        return std::nullopt;
    }
    const double mx = kBoxShrink * (right - left);
    const double my = kBoxShrink * (bottom - top);
    const QPointF box[4] = { QPointF(left + mx, top + my), QPointF(right - mx, top + my),
        QPointF(right - mx, bottom - my), QPointF(left + mx, bottom - my) };
    std::array<QPointF, 4> pixels;
    for (int i = 0; i < 4; ++i) {
        const auto mapped = toPhoto->map(box[i]);
        if (!mapped) {
            return std::nullopt;
        }
        pixels[i] = *mapped;
    }
    return normalizedValidCorners(pixels, width, height);
}

std::optional<NormalizedCorners> surfaceQuadrilateral(const std::vector<DetectedLine> &verticals,
    const std::vector<DetectedLine> &horizontals, int width, int height)
{
    if (verticals.size() < 2 || horizontals.size() < 2) {
        return std::nullopt;
    }
    // Keeps the best line offered so far as a pointer into the caller's vector, so it must not
    // outlive that vector. A score has to exceed zero to be picked, and the first line wins a tie.
    struct Pick
    {
        const DetectedLine *line = nullptr;
        double score = 0;
        void offer(const DetectedLine &candidate, double candidateScore)
        {
            if (candidateScore > score) {
                line = &candidate;
                score = candidateScore;
            }
        }
    };
    // The centre counts in full, the border and anything beyond it 0.55. Halfway between them the
    // factor is 0.775, so a heavy line far out can still beat a light one near the centre.
    auto centredScore = [](const DetectedLine &line, double position, double half) {
        const double m = std::clamp(std::abs(position - half) / half, 0.0, 1.0);
        return line.weight * (0.55 + 0.45 * (1 - m));
    };
    Pick left, right, top, bottom;
    for (const DetectedLine &line : verticals) {
        if (std::abs(line.a) < 1e-6) {
            continue;
        }
        // Where the line crosses mid-height. The check above keeps out lines that are almost
        // level, which would divide by nearly zero.
        const double x = -(line.b * height / 2.0 + line.c) / line.a;
        const double score = centredScore(line, x, width / 2.0);
        // Lines between 48 % and 52 % of the width belong to neither side, so left and right can
        // never be the same line.
        if (x < 0.48 * width) {
            left.offer(line, score);
        }
        if (x > 0.52 * width) {
            right.offer(line, score);
        }
    }
    for (const DetectedLine &line : horizontals) {
        if (std::abs(line.b) < 1e-6) {
            continue;
        }
        const double y = -(line.a * width / 2.0 + line.c) / line.b;
        const double score = centredScore(line, y, height / 2.0);
        if (y < 0.48 * height) {
            top.offer(line, score);
        }
        if (y > 0.52 * height) {
            bottom.offer(line, score);
        }
    }
    if (!left.line || !right.line || !top.line || !bottom.line) {
        return std::nullopt;
    }
    const auto topLeft = lineIntersection(*left.line, *top.line);
    const auto topRight = lineIntersection(*right.line, *top.line);
    const auto bottomRight = lineIntersection(*right.line, *bottom.line);
    const auto bottomLeft = lineIntersection(*left.line, *bottom.line);
    if (!topLeft || !topRight || !bottomRight || !bottomLeft) {
        return std::nullopt;
    }
    return normalizedValidCorners(
        { *topLeft, *topRight, *bottomRight, *bottomLeft }, width, height);
}

// Shoelace formula. The absolute value makes the winding irrelevant, and the full photo has area
// 1.
double quadArea(const NormalizedCorners &corners)
{
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
        const QPointF &p = corners[i];
        const QPointF &q = corners[(i + 1) % 4];
        sum += p.x() * q.y() - q.x() * p.y();
    }
    return std::abs(sum) / 2;
}

bool isValidQuad(const NormalizedCorners &corners)
{
    if (quadArea(corners) < kMinimumQuadArea) {
        return false;
    }
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const QPointF first = corners[(i + 1) % 4] - corners[i];
        const QPointF second = corners[(i + 2) % 4] - corners[(i + 1) % 4];
        const double cross = first.x() * second.y() - first.y() * second.x();
        // A turn this small means three corners almost in a row or two that coincide. Either
        // winding is accepted as long as all four turns share it, which rules out dents and
        // crossed edges.
        if (cross == 0 || std::abs(cross) < 1e-5) {
            return false;
        }
        const int crossSign = cross > 0 ? 1 : -1;
        if (sign != 0 && crossSign != sign) {
            return false;
        }
        sign = crossSign;
    }
    return true;
}

// Area counts in full from 0.62 and the line count from 14. An area of 0.31 with seven lines gives
// 0.31 + 0.19 = 0.5, and the result stays within 0.25 to 0.96.
double surfaceScore(const NormalizedCorners &corners, int lineCount)
{
    return std::clamp(0.62 * std::clamp(quadArea(corners) / 0.62, 0.0, 1.0)
            + 0.38 * std::clamp(lineCount / 14.0, 0.0, 1.0),
        0.25, 0.96);
}

} // namespace korvane
