#include "canvas/sketch_label_placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane {

namespace {

// Offsets of the candidates across the line, in the order they are tried.
constexpr double kAcrossOffsets[] = { 24, -24, 50, -50, 76, -76, 102, -102, 128, -128, 154, -154 };
// The last four candidates sit this far along the line and this far across it.
constexpr double kBesideAlong = 62;
constexpr double kBesideAcross = 24;
// Side of the grid cells that index placed labels; about the size of a label.
constexpr double kGridCell = 96;
// Buckets per side of the square the grid wraps onto (a power of two): images up to
// 64 × 96 = 6144 pixels wide and high never put two cells of the image in one bucket.
constexpr int kBucketsPerSide = 64;
// Room a bucket makes when it takes its first label: a cell about a label's size seldom
// holds more.
constexpr size_t kBucketCapacity = 8;

struct CellRange
{
    int left, top, right, bottom;
};

int cellOf(double coordinate)
{
    // floor(clamp(coordinate) / kGridCell), written so that it compiles without jumps.
    const double cell = std::min(std::max(coordinate, -1e9), 1e9) / kGridCell;
    const int truncated = int(cell);
    return truncated - int(double(truncated) > cell);
}

CellRange cellsOf(const QRectF &rect)
{
    return CellRange{ cellOf(rect.left()), cellOf(rect.top()), cellOf(rect.right()),
        cellOf(rect.bottom()) };
}

int bucketOf(int cellX, int cellY)
{
    // Two's complement keeps the wrap-around right for cells left of or above the origin.
    return (cellY & (kBucketsPerSide - 1)) * kBucketsPerSide + (cellX & (kBucketsPerSide - 1));
}

QRectF centeredRect(const QPointF &center, const QSizeF &size)
{
    return QRectF(
        center.x() - size.width() / 2, center.y() - size.height() / 2, size.width(), size.height());
}

// QRectF::contains counts the right and bottom edges in; the placement does not.
bool liesIn(const QRectF &rect, const QPointF &point)
{
    return rect.left() <= point.x() && point.x() < rect.right() && rect.top() <= point.y()
        && point.y() < rect.bottom();
}

} // namespace

double sketchDrawingScale(const QSizeF &imageSize, double viewZoom, bool linesOnly)
{
    const double shortSide = std::min(imageSize.width(), imageSize.height());
    if (linesOnly) {
        return std::clamp(shortSide / 256, 0.5, 1.5);
    }
    return std::clamp(shortSide / 800, 1.0, 5.0) / std::clamp(viewZoom, 1.0, 5.0);
}

QPointF fitSketchLabelCenter(const QPointF &center, const QSizeF &size, const QRectF &bounds)
{
    const double w = std::min(size.width(), bounds.width());
    const double h = std::min(size.height(), bounds.height());
    // std::clamp needs low <= high, which an empty or inverted rectangle would break.
    const auto clampBetween = [](double value, double low, double high) {
        return high < low ? (low + high) / 2 : std::clamp(value, low, high);
    };
    return QPointF(clampBetween(center.x(), bounds.left() + w / 2, bounds.right() - w / 2),
        clampBetween(center.y(), bounds.top() + h / 2, bounds.bottom() - h / 2));
}

LineLabelFrame lineLabelFrame(const QPointF &start, const QPointF &end, double labelOffsetAlong)
{
    LineLabelFrame frame;
    const QPointF delta = end - start;
    frame.midpoint = (start + end) / 2 + delta * labelOffsetAlong;
    const double length = std::hypot(delta.x(), delta.y());
    if (length > 0) {
        frame.along = delta / length;
        frame.normal = QPointF(-frame.along.y(), frame.along.x());
    } else {
        frame.along = QPointF(1, 0);
        frame.normal = QPointF(0, -1);
    }
    return frame;
}

std::vector<QPointF> lineLabelCandidates(const LineLabelFrame &frame, double scale)
{
    std::vector<QPointF> candidates;
    candidates.reserve(std::size(kAcrossOffsets) + 4);
    for (double across : kAcrossOffsets) {
        candidates.push_back(frame.midpoint + frame.normal * across * scale);
    }
    const QPointF along = frame.along * kBesideAlong * scale;
    const QPointF across = frame.normal * kBesideAcross * scale;
    candidates.push_back(frame.midpoint + along + across);
    candidates.push_back(frame.midpoint - along + across);
    candidates.push_back(frame.midpoint + along - across);
    candidates.push_back(frame.midpoint - along - across);
    return candidates;
}

QRectF rectCenteredAt(const QPointF &center, const QSizeF &size)
{
    return centeredRect(center, size);
}

PlacedLabels::PlacedLabels(double margin)
    : m_margin(margin)
{
}

void PlacedLabels::add(const QRectF &label)
{
    if (m_buckets.empty()) {
        m_buckets.resize(kBucketsPerSide * kBucketsPerSide);
    }
    m_isEmpty = false;
    const QRectF grown = label.adjusted(-m_margin, -m_margin, m_margin, m_margin);
    const CellRange cells = cellsOf(grown);
    for (int y = cells.top; y <= cells.bottom; ++y) {
        for (int x = cells.left; x <= cells.right; ++x) {
            std::vector<CellEntry> &bucket = m_buckets[size_t(bucketOf(x, y))];
            if (bucket.empty()) {
                bucket.reserve(kBucketCapacity);
            }
            bucket.push_back(CellEntry{ grown.left(), grown.top(), grown.right(), grown.bottom(),
                2 * x + int(x == cells.left), 2 * y + int(y == cells.top) });
        }
    }
}

double PlacedLabels::overlapWith(const QRectF &box, double stopAt) const
{
    if (m_isEmpty) {
        return 0;
    }
    const double boxLeft = box.left();
    const double boxTop = box.top();
    const double boxRight = box.right();
    const double boxBottom = box.bottom();
    // The sum runs over the cells row by row and over each cell's labels in the order they
    // were added, counting a label in the first of the box's cells it covers; keeping that
    // order keeps the rounding of the sum, and so the ties between candidates, the same.
    double overlap = 0;
    const CellRange cells = cellsOf(box);
    for (int y = cells.top; y <= cells.bottom; ++y) {
        // In the box's first row a label counts whatever its first row; below, only a label
        // that begins in this row has not been counted yet. Likewise for columns.
        const int rowKey = 2 * y + 1;
        const int anyRow = int(y == cells.top);
        for (int x = cells.left; x <= cells.right; ++x) {
            const int columnKey = 2 * x + 1;
            const int anyColumn = int(x == cells.left);
            for (const CellEntry &label : m_buckets[size_t(bucketOf(x, y))]) {
                // Cells that wrap onto the same bucket differ in their keys.
                if ((label.columnKey | anyColumn) != columnKey
                    || (label.rowKey | anyRow) != rowKey) {
                    continue;
                }
                const double width =
                    std::min(label.right, boxRight) - std::max(label.left, boxLeft);
                const double height =
                    std::min(label.bottom, boxBottom) - std::max(label.top, boxTop);
                if (width > 0 && height > 0) {
                    overlap += width * height;
                    // The terms are never negative, so the sum only grows.
                    if (overlap >= stopAt) {
                        return overlap;
                    }
                }
            }
        }
    }
    return overlap;
}

QPointF chooseLabelCenter(const std::vector<QPointF> &candidates, const QSizeF &size,
    const QRectF &imageRect, const PlacedLabels &placedLabels)
{
    if (candidates.empty()) {
        return QPointF();
    }
    QPointF best = candidates.front();
    double bestOverlap = std::numeric_limits<double>::infinity();
    for (const QPointF &candidate : candidates) {
        const QRectF box = centeredRect(candidate, size);
        if (!liesIn(imageRect, box.topLeft()) || !liesIn(imageRect, box.bottomRight())) {
            continue;
        }
        // A candidate whose overlap reaches the best so far cannot win; its exact sum is moot.
        const double overlap = placedLabels.overlapWith(box, bestOverlap);
        if (overlap < bestOverlap) {
            best = candidate;
            bestOverlap = overlap;
        }
        if (overlap == 0) {
            break;
        }
    }
    return best;
}

} // namespace korvane
