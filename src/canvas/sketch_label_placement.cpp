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

qint64 cellKey(int x, int y)
{
    return (qint64(x) << 32) ^ qint64(quint32(y));
}

// QRectF::contains counts the right and bottom edges in; the placement does not.
bool liesIn(const QRectF &rect, const QPointF &point)
{
    return rect.left() <= point.x() && point.x() < rect.right() && rect.top() <= point.y()
        && point.y() < rect.bottom();
}

double overlapArea(const QRectF &a, const QRectF &b)
{
    const double width = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
    const double height = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    return width > 0 && height > 0 ? width * height : 0;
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
    return QRectF(
        center.x() - size.width() / 2, center.y() - size.height() / 2, size.width(), size.height());
}

PlacedLabels::PlacedLabels(double margin)
    : m_margin(margin)
{
}

PlacedLabels::CellRange PlacedLabels::cellsOf(const QRectF &rect) const
{
    const auto cell = [](double coordinate) {
        return int(std::floor(std::clamp(coordinate, -1e9, 1e9) / kGridCell));
    };
    return CellRange{ cell(rect.left()), cell(rect.top()), cell(rect.right()),
        cell(rect.bottom()) };
}

void PlacedLabels::add(const QRectF &label)
{
    const QRectF grown = label.adjusted(-m_margin, -m_margin, m_margin, m_margin);
    const int index = int(m_grown.size());
    m_grown.push_back(grown);
    m_seen.push_back(0);
    const CellRange cells = cellsOf(grown);
    for (int y = cells.top; y <= cells.bottom; ++y) {
        for (int x = cells.left; x <= cells.right; ++x) {
            m_cells[cellKey(x, y)].push_back(index);
        }
    }
}

double PlacedLabels::overlapWith(const QRectF &box) const
{
    if (m_grown.empty()) {
        return 0;
    }
    ++m_query;
    double overlap = 0;
    const CellRange cells = cellsOf(box);
    for (int y = cells.top; y <= cells.bottom; ++y) {
        for (int x = cells.left; x <= cells.right; ++x) {
            const auto found = m_cells.find(cellKey(x, y));
            if (found == m_cells.end()) {
                continue;
            }
            for (int index : found->second) {
                // A label spanning several cells counts once.
                if (m_seen[size_t(index)] != m_query) {
                    m_seen[size_t(index)] = m_query;
                    overlap += overlapArea(m_grown[size_t(index)], box);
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
        const QRectF box = rectCenteredAt(candidate, size);
        if (!liesIn(imageRect, box.topLeft()) || !liesIn(imageRect, box.bottomRight())) {
            continue;
        }
        const double overlap = placedLabels.overlapWith(box);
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
