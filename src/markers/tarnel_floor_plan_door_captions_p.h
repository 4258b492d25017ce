#pragma once

#include <QRectF>

#include <limits>
#include <optional>
#include <vector>

namespace korvane {

// The rectangles a caption search scores its candidates against (glyphs, badges placed), kept in
// a grid of buckets over the plan so that a candidate meets only the rectangles near it. The
// layout then grows with the number of markers rather than with its square.
class CaptionRectIndex
{
public:
    // Cells about `cellSide` on a side over `area`, at most `maxCellsPerSide` a side; whatever
    // lies outside the area falls into the border cells.
    CaptionRectIndex(const QRectF &area, double cellSide);

    void insert(const QRectF &rect);
    const std::vector<QRectF> &rects() const { return m_rects; }

    // The sum of the overlap areas of `candidate` with every rectangle grown by `padding` on each
    // side, added in the order the rectangles came: the same number a scan of all of them gives,
    // as the rectangles it skips would add nothing. None as soon as the sum is sure to exceed
    // `giveUpAbove`: the caller has no use for it then.
    std::optional<double> overlapSum(const QRectF &candidate, double padding,
        double giveUpAbove = std::numeric_limits<double>::infinity()) const;

    static constexpr int maxCellsPerSide = 256;
    // A rectangle wider or taller than this many cells is checked with every candidate instead.
    static constexpr int maxCellsPerRect = 8;

private:
    int columnOf(double x) const;
    int rowOf(double y) const;

    QRectF m_area;
    int m_columns = 1;
    int m_rows = 1;
    double m_cellWidth = 1;
    double m_cellHeight = 1;
    double m_widest = 0; // of the rectangles in the cells
    double m_tallest = 0;
    std::vector<QRectF> m_rects;
    std::vector<std::vector<int>> m_cells; // rectangle indexes, row by row
    std::vector<int> m_everywhere; // rectangles too large for the cells
    // The edges of every rectangle grown by the padding last asked for.
    struct Edges
    {
        double left, top, right, bottom;
    };
    static Edges padded(const QRectF &rect, double padding);
    void padAll(double padding) const;
    mutable std::vector<Edges> m_padded;
    mutable std::optional<double> m_paddedBy;
    // Scratch of overlapSum: the rectangles the candidate overlaps, with the areas.
    struct Hit
    {
        int index;
        double area;
    };
    mutable std::vector<Hit> m_hits;
};

} // namespace korvane
