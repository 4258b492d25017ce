#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <limits>
#include <vector>

namespace korvane {

// The painter's drawing scale s for an image rectangle: lines-only (thumbnails) min(w, h) / 256
// within 0.5..1.5; otherwise min(w, h) / 800 within 1..5, divided by the view zoom within 1..5.
// Marks so keep about one size on screen whatever the photo's size and up to a zoom of 5.
double sketchDrawingScale(const QSizeF &imageSize, double viewZoom, bool linesOnly);

// The centre moved so that a box of `size` lies inside `bounds`; a box larger than the
// bounds (in either direction) is centred in them.
QPointF fitSketchLabelCenter(const QPointF &center, const QSizeF &size, const QRectF &bounds);

// Where a line's value label may go, measured from the line's ends in painter coordinates.
struct LineLabelFrame
{
    QPointF midpoint; // the midpoint shifted by the label offset along the line
    QPointF along; // unit direction from start to end; (1, 0) for a line of zero length
    QPointF normal; // right of the direction of travel (y down); (0, -1) for zero length
};

LineLabelFrame lineLabelFrame(const QPointF &start, const QPointF &end, double labelOffsetAlong);

// The candidate centres of a line's label in the order they are tried; the first is the
// default: at 24, 50, 76, 102, 128 and 154 × s on either side of the line, then beside the
// midpoint along the line.
std::vector<QPointF> lineLabelCandidates(const LineLabelFrame &frame, double scale);

// The labels already placed on one layer, each grown by a margin, indexed by a coarse grid so
// that a new label is compared only with its neighbours.
class PlacedLabels
{
public:
    explicit PlacedLabels(double margin = 0);

    void add(const QRectF &label);
    // The summed areas of intersection of `box` with every grown label. The sum stops growing
    // once it reaches `stopAt`: a search that only needs to know whether a box beats the best
    // so far gets some value at least `stopAt` for a box that cannot.
    double overlapWith(
        const QRectF &box, double stopAt = std::numeric_limits<double>::infinity()) const;

private:
    // A grown label in one grid cell it covers. The cell keys are twice the cell's column
    // and row, plus one where the cell is the label's first column or row.
    struct CellEntry
    {
        double left, top, right, bottom;
        int columnKey, rowKey;
    };

    double m_margin;
    // Grid cells wrap around onto a fixed square of buckets; a bucket holds, in the order they
    // were added, the labels of every cell that wraps onto it, and their keys tell the cells
    // apart. Each bucket keeps its labels together for the queries to read.
    std::vector<std::vector<CellEntry>> m_buckets;
    bool m_isEmpty = true;
};

// The candidate whose box of `size` overlaps the labels already placed on the layer least
// (each placed box grown by its margin, 4 × s), among the candidates whose box lies inside the
// image; the earlier wins a tie and a free place ends the search. The default when none fits.
QPointF chooseLabelCenter(const std::vector<QPointF> &candidates, const QSizeF &size,
    const QRectF &imageRect, const PlacedLabels &placedLabels);

// The rectangle of `size` centred at `center`.
QRectF rectCenteredAt(const QPointF &center, const QSizeF &size);

} // namespace korvane
