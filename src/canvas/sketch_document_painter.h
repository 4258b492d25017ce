#pragma once

#include "canvas/sketch_canvas.h"
#include "canvas/sketch_selection.h"
#include "model/measurement_document.h"

#include <QRectF>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

namespace korvane {

class PlacedLabels;
class TarnelIconPictureCache;

// The inputs of a SketchDocumentPainter besides the image rectangle and the document.
struct SketchPainterOptions
{
    std::optional<SketchSelection> selection;
    std::optional<NormalizedPoint> draftStart; // the line being drawn
    std::optional<NormalizedPoint> draftEnd;
    std::vector<NormalizedPoint> draftAreaPoints; // the area being drawn
    double viewZoom = 1; // relative to the fitted view
    bool linesOnly = false; // thumbnails: lines only, no labels or selection
    QSet<QString> hiddenLineIds;
    QSet<int> highlightedLineIndices; // drawn as selected
    bool dimUnhighlighted = false; // other lines at 18 % opacity
    std::optional<bool> showMeasurementUnits; // overrides the document's setting
    TarnelIconPictureCache *iconPictures = nullptr; // not owned; repaint when it changes
};

// Draws one capture's measurement document over its photo, wherever the photo is shown: the
// photo view, thumbnails, exported images and the perspective editor. It draws layer by
// layer (areas, lines with their value labels, text notes, markers), then the line or area
// being drawn, all clipped to the image rectangle, and decides colours, sizes, opacities and
// where labels go. Strokes of lines come from the styled line renderer.
//
// A painter holds a copy of its inputs and no other state; screens make a new one whenever
// they rebuild, so it always repaints.
class SketchDocumentPainter
{
public:
    SketchDocumentPainter(
        const QRectF &imageRect, MeasurementDocument document, SketchPainterOptions options = {});

    void paint(SketchCanvas &canvas) const;
    void paint(QPainter &painter) const;

    bool shouldRepaint(const SketchDocumentPainter &) const { return true; }
    // What to listen to for repaints: the icon cache's `changed`, when there is one.
    TarnelIconPictureCache *repaintSource() const { return m_options.iconPictures; }

    // The drawing scale s of every length marked "× s".
    double scale() const { return m_scale; }

private:
    void drawLayer(SketchCanvas &canvas, const SketchLayer &layer) const;
    void drawArea(SketchCanvas &canvas, const SketchArea &area, const SketchLayer &layer,
        bool selected) const;
    void drawLine(SketchCanvas &canvas, const MeasurementLine &line, const SketchLayer &layer,
        PlacedLabels &placedLabels, bool selected, bool dimmed) const;
    void drawTextNote(SketchCanvas &canvas, const SketchTextNote &note, const SketchLayer &layer,
        bool selected) const;
    void drawMarker(SketchCanvas &canvas, const SketchMarker &marker, const SketchLayer &layer,
        bool selected) const;
    void drawDrafts(SketchCanvas &canvas) const;

    LaidOutText labelText(const QString &text, double fontSize, SketchLineVisualStyle style) const;
    QSizeF labelSize(const LaidOutText &text, SketchLineVisualStyle style) const;
    QRectF drawLabel(SketchCanvas &canvas, const QPointF &center, const QString &text,
        const QColor &color, double fontSize, double opacity = 1,
        SketchLineVisualStyle style = SketchLineVisualStyle::lumeralPrecision) const;
    QRectF drawLaidOutLabel(SketchCanvas &canvas, const QPointF &center, const LaidOutText &text,
        const QColor &color, double opacity, SketchLineVisualStyle style) const;
    QPointF fitLabelCenter(const QPointF &center, const QString &text, double fontSize) const;

    QPointF offsetFor(const NormalizedPoint &point) const;
    QColor elementColor(const SketchLayer &layer, bool selected) const;
    QColor lineColor(const MeasurementLine &line, const SketchLayer &layer, bool selected) const;
    bool showUnits() const;

    QRectF m_imageRect;
    MeasurementDocument m_document;
    SketchPainterOptions m_options;
    double m_scale = 1;
};

// (left + x × width, top + y × height).
QPointF offsetFor(const NormalizedPoint &point, const QRectF &rect);

// An area's label, a line break and its measurement text.
QString viewerAreaLabel(const SketchArea &area, bool showUnits);

// "brez merila" without a calibration; otherwise area in m² and perimeter in m with two
// decimals: "12.35 m² · 14.20 m", or "12.35 · 14.20" without units.
QString viewerAreaMeasurementLabel(const SketchArea &area, bool showUnits);

} // namespace korvane
