/*
 * Solves for the projective map that carries four points onto four others, and applies such a map
 * to single points. The coefficients found by between are those that map reads; both refuse values
 * too close to zero to divide by, by throwing.
 */
#include "editing/perspective/homography.h"

#include "base/failure.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace korvane {

namespace {

// Below this a pivot or a projective denominator counts as zero.
constexpr double kSingularLimit = 1e-12;

} // namespace

Homography Homography::between(const std::array<QPointF, 4> &from, const std::array<QPointF, 4> &to)
{
    // Eight equations in h0..h7, augmented with the right-hand side in column 8.
    double rows[8][9];
    // Multiplying u = (h0 x + h1 y + h2) / w by w = h6 x + h7 y + 1 makes it linear in the
    // coefficients, with u alone on the right; v gives the second row.
    for (int i = 0; i < 4; ++i) {
        const double x = from[i].x();
        const double y = from[i].y();
        const double u = to[i].x();
        const double v = to[i].y();
        const double first[9] = { x, y, 1, 0, 0, 0, -u * x, -u * y, u };
        const double second[9] = { 0, 0, 0, x, y, 1, -v * x, -v * y, v };
        std::copy(std::begin(first), std::end(first), rows[2 * i]);
        std::copy(std::begin(second), std::end(second), rows[2 * i + 1]);
    }

    for (int column = 0; column < 8; ++column) {
        int pivotRow = column;
        // The swap is needed even for ordinary input: a first point at x = 0 puts a zero on the
        // first diagonal place.
        for (int row = column + 1; row < 8; ++row) {
            if (std::abs(rows[row][column]) > std::abs(rows[pivotRow][column])) {
                pivotRow = row;
            }
        }
        if (pivotRow != column) {
            std::swap(rows[pivotRow], rows[column]);
        }
        const double pivot = rows[column][column];
        if (std::abs(pivot) < kSingularLimit) {
            throw FormatException(QStringLiteral("Ravnina ni veljavna."));
        }
        for (int k = column; k < 9; ++k) {
            rows[column][k] /= pivot;
        }
        // Rows above the pivot are cleared too, so column 8 ends up holding the solution without
        // back substitution.
        for (int row = 0; row < 8; ++row) {
            if (row == column) {
                continue;
            }
            const double factor = rows[row][column];
            for (int k = column; k < 9; ++k) {
                rows[row][k] -= factor * rows[column][k];
            }
        }
    }

    Homography result;
    for (int i = 0; i < 8; ++i) {
        result.m_h[i] = rows[i][8];
    }
    return result;
}

QPointF Homography::map(QPointF point) const
{
    const double x = point.x();
    const double y = point.y();
    // A negative w passes the check, so points on the far side of the map's horizon are still
    // mapped.
    const double w = m_h[6] * x + m_h[7] * y + 1;
    if (w == 0 || std::abs(w) < kSingularLimit) {
        throw FormatException(QStringLiteral("Ravnina je preveč popačena."));
    }
    return QPointF((m_h[0] * x + m_h[1] * y + m_h[2]) / w, (m_h[3] * x + m_h[4] * y + m_h[5]) / w);
}

} // namespace korvane
