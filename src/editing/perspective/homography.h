#pragma once

#include <QPointF>

#include <array>

namespace korvane {

// A projective map of the plane with its ninth coefficient fixed at 1:
//   (x, y) -> ((h0 x + h1 y + h2) / w, (h3 x + h4 y + h5) / w),  w = h6 x + h7 y + 1.
// Points are whatever the caller's space is; the perspective geometry uses normalized
// photo coordinates on one side and the rectified unit square on the other.
class Homography
{
public:
    Homography() = default;

    // The map that takes from[i] onto to[i] for i = 0..3 (direct linear transformation,
    // Gauss-Jordan with partial pivoting). Throws FormatException "Ravnina ni veljavna."
    // when the points leave the system singular, e.g. three of them on one line.
    static Homography between(const std::array<QPointF, 4> &from, const std::array<QPointF, 4> &to);

    // The image of a point, neither clamped nor checked. Throws FormatException
    // "Ravnina je preveč popačena." when the point maps to (or near) infinity.
    QPointF map(QPointF point) const;

    const std::array<double, 8> &coefficients() const { return m_h; }

private:
    std::array<double, 8> m_h{ 1, 0, 0, 0, 1, 0, 0, 0 };
};

} // namespace korvane
