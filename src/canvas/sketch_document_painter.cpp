/*
 * Maps the document's normalized points to image pixels and multiplies lengths by one scale that
 * is fixed at construction. Painting walks the visible layers in document order, so later layers
 * cover earlier ones, and ends with the drafts. Within a layer, one PlacedLabels object passes
 * from line to line, so each value label is placed around those drawn before it. Label text is
 * laid out first, then measured with its padding, then drawn from the same layout, which keeps the
 * measured box and the drawn box equal.
 */
#include "canvas/sketch_document_painter.h"

#include "base/numbers.h"
#include "base/text.h"
#include "canvas/qpainter_sketch_canvas.h"
#include "canvas/sketch_colors.h"
#include "canvas/sketch_label_placement.h"
#include "canvas/sketch_line_visual_metrics.h"
#include "canvas/sketch_marker_icons.h"
#include "canvas/sketch_text_layout.h"
#include "canvas/styled_line_renderer.h"
#include "canvas/tarnel_icon_picture_cache.h"
#include "model/line_values.h"

#include <QPainter>
#include <QPainterPath>

namespace korvane {

namespace {

// Lines that are not highlighted while others are.
constexpr double kDimmedOpacity = 0.18;
// Placed labels keep this margin (× s) from new ones.
constexpr double kLabelMargin = 4;
// Fill of areas, over the photo.
constexpr double kAreaFillAlpha = 0.18;
// Labels wrap at this width (× s) and show at most this many lines.
constexpr double kLabelMaxWidth = 260;
constexpr int kLabelMaxLines = 3;
// Font sizes (before × s and the style's font scale).
constexpr double kLineLabelFontSize = 15;
constexpr double kSmallLabelFontSize = 9;
constexpr double kAreaLabelFontSize = 13;
constexpr double kTextNoteFontSize = 14;
constexpr double kMarkerLabelFontSize = 13;
constexpr double kMarkerIconSize = 19;
constexpr double kMarkerLetterSize = 18;

// Ids with this prefix get the review colour in lineColor, and drawLine shows "+" for them instead
// of "?" while they have no value.
const QString kReviewRequestPrefix = QStringLiteral("review-request-");

// Replaces the alpha and does not multiply it: a colour at 0.5 passed with 0.18 comes out at 0.18,
// not 0.09. Callers that want a product must compute it first, as drawLaidOutLabel does.
QColor colorWithOpacity(QColor color, double alpha)
{
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

QString markerLetter(SketchMarkerKind kind)
{
    switch (kind) {
    case SketchMarkerKind::point:
        return QStringLiteral("\u2022");
    case SketchMarkerKind::warning:
        return QStringLiteral("!");
    case SketchMarkerKind::detail:
        return QStringLiteral("i");
    }
    return QString();
}

} // namespace

// With a rectangle at (100, 50) of size 400 × 200, the point (0.5, 0.25) lands on (300, 100).
// Coordinates outside 0 to 1 are not clamped and land outside the rectangle.
QPointF offsetFor(const NormalizedPoint &point, const QRectF &rect)
{
    return QPointF(rect.left() + point.x * rect.width(), rect.top() + point.y * rect.height());
}

QString viewerAreaMeasurementLabel(const SketchArea &area, bool showUnits)
{
    const std::optional<double> areaMm2 = area.areaMm2();
    const std::optional<double> perimeterMm = area.perimeterMm();
    // One missing value is enough for the fallback text, so an area is never shown without its
    // perimeter or the other way round.
    if (!areaMm2 || !perimeterMm) {
        return QStringLiteral("brez merila");
    }
    // Square millimetres to square metres: 12,346,000 / 1,000,000 gives "12.35". The perimeter
    // needs only 1,000: 14,200 gives "14.20".
    const QString a = formatFixed(*areaMm2 / 1'000'000, 2);
    const QString p = formatFixed(*perimeterMm / 1'000, 2);
    if (showUnits) {
        return a + QStringLiteral(" m² · ") + p + QStringLiteral(" m");
    }
    return a + QStringLiteral(" · ") + p;
}

QString viewerAreaLabel(const SketchArea &area, bool showUnits)
{
    return area.label + QLatin1Char('\n') + viewerAreaMeasurementLabel(area, showUnits);
}

// The scale reads m_options because the options parameter has been moved from by then. That works
// only while m_options is declared before m_scale in the class, since members are initialized in
// declaration order. A 1600-pixel short side at zoom 2 gives 2 / 2 = 1.
SketchDocumentPainter::SketchDocumentPainter(
    const QRectF &imageRect, MeasurementDocument document, SketchPainterOptions options)
    : m_imageRect(imageRect)
    , m_document(std::move(document))
    , m_options(std::move(options))
    , m_scale(sketchDrawingScale(imageRect.size(), m_options.viewZoom, m_options.linesOnly))
{
}

void SketchDocumentPainter::paint(QPainter &painter) const
{
    // The canvas turns antialiasing on; the caller's painter gets its own hints back.
    painter.save();
    QPainterSketchCanvas canvas(&painter);
    paint(canvas);
    painter.restore();
}

void SketchDocumentPainter::paint(SketchCanvas &canvas) const
{
    // The save and restore pair confines the clip to this call; without it, later drawing on the
    // same canvas would stay cut to the image.
    canvas.save();
    canvas.clipRect(m_imageRect);
    for (const SketchLayer &layer : m_document.layers) {
        if (layer.isVisible) {
            drawLayer(canvas, layer);
        }
    }
    // Drafts come last so that the shape being drawn lies over every layer. They do not depend on
    // the active layer being visible.
    drawDrafts(canvas);
    canvas.restore();
}

// Goes through the document's lists once for each element kind and picks the entries whose layerId
// matches, so an element that names no existing layer is not drawn. The order of the loops is the
// stacking order inside the layer.
void SketchDocumentPainter::drawLayer(SketchCanvas &canvas, const SketchLayer &layer) const
{
    // Labels avoid only the labels of their own layer.
    PlacedLabels placedLabels(kLabelMargin * m_scale);
    // The selection holds an index into the document's whole list for that kind. The loops below
    // must therefore pass that index, not a position counted within the layer.
    const auto isSelected = [this](SketchElementKind kind, size_t index) {
        return m_options.selection && m_options.selection->kind == kind
            && m_options.selection->index == int(index);
    };
    // Either the document or the options can hide a line. A hidden line places no label, so its
    // spot is free for others.
    const auto isShown = [this](const MeasurementLine &line) {
        return line.isVisible && !m_options.hiddenLineIds.contains(line.id);
    };

    const std::vector<MeasurementLine> &lines = m_document.lines;
    if (m_options.linesOnly) {
        for (const MeasurementLine &line : lines) {
            if (line.layerId == layer.id && isShown(line)) {
                drawLine(canvas, line, layer, placedLabels, false, false);
            }
        }
        return;
    }

    for (size_t i = 0; i < m_document.areas.size(); ++i) {
        if (m_document.areas[i].layerId == layer.id) {
            drawArea(canvas, m_document.areas[i], layer, isSelected(SketchElementKind::area, i));
        }
    }
    // Document order also decides who gets the better label spot: an earlier line places its label
    // first and later ones move around it.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].layerId != layer.id || !isShown(lines[i])) {
            continue;
        }
        // A highlighted line gets the full selected look, handles included. With dimUnhighlighted
        // set and nothing highlighted or selected, all lines are dimmed.
        const bool selected = isSelected(SketchElementKind::line, i)
            || m_options.highlightedLineIndices.contains(int(i));
        const bool dimmed = m_options.dimUnhighlighted && !selected;
        drawLine(canvas, lines[i], layer, placedLabels, selected, dimmed);
    }
    // Text notes and markers take no part in label placement; drawn after the lines, they lie over
    // the value labels of this layer.
    for (size_t i = 0; i < m_document.textNotes.size(); ++i) {
        if (m_document.textNotes[i].layerId == layer.id) {
            drawTextNote(
                canvas, m_document.textNotes[i], layer, isSelected(SketchElementKind::text, i));
        }
    }
    for (size_t i = 0; i < m_document.markers.size(); ++i) {
        if (m_document.markers[i].layerId == layer.id) {
            drawMarker(
                canvas, m_document.markers[i], layer, isSelected(SketchElementKind::marker, i));
        }
    }
}

QPointF SketchDocumentPainter::offsetFor(const NormalizedPoint &point) const
{
    return korvane::offsetFor(point, m_imageRect);
}

// An unset option differs from one set to false: unset follows the document, while false hides the
// units even if the document shows them.
bool SketchDocumentPainter::showUnits() const
{
    return m_options.showMeasurementUnits.value_or(m_document.showMeasurementUnits);
}

// Selection replaces the layer's colour but not its opacity, so a selected element on a faint
// layer stays faint.
QColor SketchDocumentPainter::elementColor(const SketchLayer &layer, bool selected) const
{
    const QColor color = selected ? sketchSelectionColor() : sketchLayerColorValue(layer);
    return colorWithOpacity(color, layer.opacity);
}

// The first match wins: selection, then a review request, then the layer's colour, then the line's
// own. The layer's opacity applies in each case; dimming is not included, because drawLine passes
// it on separately.
QColor SketchDocumentPainter::lineColor(
    const MeasurementLine &line, const SketchLayer &layer, bool selected) const
{
    QColor color;
    if (selected) {
        color = sketchSelectionColor();
    } else if (line.id.startsWith(kReviewRequestPrefix)) {
        // A line taken over from a request for a missing measurement.
        color = sketchReviewColor();
    } else if (line.useLayerColor) {
        color = sketchLayerColorValue(layer);
    } else {
        color = sketchLineColorValue(line.color);
    }
    return colorWithOpacity(color, layer.opacity);
}

// Draws from the bottom up: extension lines, stroke, ends, handles, then labels. Moving a step
// changes what covers what.
void SketchDocumentPainter::drawLine(SketchCanvas &canvas, const MeasurementLine &line,
    const SketchLayer &layer, PlacedLabels &placedLabels, bool selected, bool dimmed) const
{
    const double s = m_scale;
    const QPointF start = offsetFor(line.start);
    const QPointF end = offsetFor(line.end);
    const bool anchored = line.isAnchored();
    // Both optionals are dereferenced, so isAnchored() must be true only when both anchors are
    // set. Without anchors the anchor points equal the line's ends, and the code below can use
    // them in either case.
    const QPointF startAnchor = anchored ? offsetFor(*line.korvaneStartAnchor) : start;
    const QPointF endAnchor = anchored ? offsetFor(*line.korvaneEndAnchor) : end;
    // A plain line with node ids at both ends is part of a polyline.
    const bool nodeMode =
        !line.isOrthogonalKorvane && !anchored && line.startNodeId && line.endNodeId;
    const double opacity = dimmed ? kDimmedOpacity : 1;
    const QColor color = lineColor(line, layer, selected);

    const std::optional<SketchLineAppearance> &appearance = line.appearance;
    // Overrides are resolved field by field: an appearance may set one value and leave the others
    // to the document.
    const SketchLineVisualStyle style = appearance && appearance->lineVisualStyle
        ? *appearance->lineVisualStyle
        : m_document.lineVisualStyle;
    // Starts from the resolved line style, so an override of the line style alone changes the ends
    // as well.
    SketchLineVisualStyle endpointStyle = style;
    if (appearance && appearance->endpointStyle) {
        endpointStyle = *appearance->endpointStyle;
    }
    // The stroke width stays unscaled because the line renderers receive s as their own argument:
    // width 3 with a widthScale of 1.5 is passed on as 4.5. The endpoint functions get a single
    // scale, so s is multiplied in below.
    const double width = line.strokeWidth * (appearance ? appearance->widthScale : 1);
    const double endpointScale = s * (appearance ? appearance->endpointScale : 1);

    if (line.isOrthogonalKorvane || anchored) {
        KorvaneExtensionLineOptions extension;
        extension.pattern = appearance && appearance->extensionPattern
            ? *appearance->extensionPattern
            : m_document.korvaneExtensionPattern;
        extension.widthScale = appearance && appearance->extensionWidthScale
            ? *appearance->extensionWidthScale
            : m_document.korvaneExtensionWidthScale;
        extension.gap = appearance && appearance->extensionGap ? *appearance->extensionGap
                                                               : m_document.korvaneExtensionGap;
        extension.overshoot = appearance && appearance->extensionOvershoot
            ? *appearance->extensionOvershoot
            : m_document.korvaneExtensionOvershoot;
        // Dimming multiplies the configured opacity: 0.5 on a dimmed line becomes 0.5 × 0.18 =
        // 0.09.
        extension.opacity =
            (appearance && appearance->extensionOpacity ? *appearance->extensionOpacity
                                                        : m_document.korvaneExtensionOpacity)
            * opacity;
        extension.strokeWidth = width;
        extension.selected = selected;
        extension.visualStyle = style;
        drawStyledKorvaneExtensionLines(
            canvas, startAnchor, endAnchor, color, start, end, s, extension);
    }

    StyledLineOptions lineOptions;
    lineOptions.manualDecoration = MeasurementManualLineAppearance::effectiveManualDecoration(line);
    lineOptions.manualDecorationScale = appearance ? appearance->manualDecorationScale : 1;
    lineOptions.opacity = opacity;
    lineOptions.selected = selected;
    // The pattern falls back to the line itself, unlike the style, which falls back to the
    // document.
    const SketchLinePattern pattern =
        appearance && appearance->pattern ? *appearance->pattern : line.pattern;
    drawStyledMeasurementLine(canvas, start, end, color, width, pattern, style, s, lineOptions);

    if (nodeMode) {
        drawStyledPolylineNode(
            canvas, start, color, selected, endpointStyle, opacity, endpointScale);
        drawStyledPolylineNode(canvas, end, color, selected, endpointStyle, opacity, endpointScale);
    } else {
        // Each end is passed with its own position first and the opposite end second, hence the
        // swap in the second call.
        drawStyledMeasurementEndpoint(
            canvas, color, endpointStyle, start, end, endpointScale, opacity);
        drawStyledMeasurementEndpoint(
            canvas, color, endpointStyle, end, start, endpointScale, opacity);
    }

    // Thumbnails stop before any text is laid out, so placedLabels stays empty for them.
    if (m_options.linesOnly) {
        return;
    }

    // Handles sit on the anchors, which are the line's ends when it has none. Polyline segments
    // get no handles; their nodes were already drawn with the selected flag.
    if (selected && !nodeMode) {
        for (const QPointF &handle : { startAnchor, endAnchor }) {
            canvas.fillCircle(handle, 9 * s, color);
            canvas.strokeCircle(handle, 9 * s, StrokeStyle{ Qt::black, 3 * s });
        }
    }

    QString text;
    if (!line.isMeasured()) {
        text = line.id.startsWith(kReviewRequestPrefix) ? QStringLiteral("+") : QStringLiteral("?");
    } else {
        text = line.formattedValueWithUnits(showUnits());
    }
    // Not multiplied by s, because labelText does that. A labelScale of 2 gives 30 here.
    const double fontSize = line.labelScale * kLineLabelFontSize;
    const LaidOutText laidOut = labelText(text, fontSize, style);
    const QSizeF size = labelSize(laidOut, style);
    // Candidates lie across the line at 24, -24, 50, -50 and so on up to 154 (× s), then four lie
    // beside the midpoint. The first one inside the image without overlap wins, otherwise the one
    // with the least overlap. If none fits inside the image, the first candidate is used as it is.
    const LineLabelFrame frame = lineLabelFrame(start, end, line.labelOffsetAlong);
    const QPointF center =
        chooseLabelCenter(lineLabelCandidates(frame, s), size, m_imageRect, placedLabels);
    // Adding the drawn box is what makes the labels of later lines in this layer avoid it.
    placedLabels.add(drawLaidOutLabel(canvas, center, laidOut, color, opacity, style));

    if (line.source == MeasurementSource::bluetooth && line.laserReference) {
        const QString reference = *line.laserReference == MeasurementLaserReference::front
            ? QStringLiteral("SPREDAJ")
            : QStringLiteral("ZADAJ");
        // Lies on the negative side of the normal, while the first candidate for the value label
        // lies on the positive side. Its position is not checked against placed labels, but its
        // box is added so that later ones avoid it.
        const QPointF referenceCenter =
            fitLabelCenter(frame.midpoint - frame.normal * 24 * s, reference, kSmallLabelFontSize);
        placedLabels.add(
            drawLabel(canvas, referenceCenter, reference, color, kSmallLabelFontSize, opacity));
    }
    // Twice as far out as the laser reference label on the same side, so a line can show both:
    // with s = 2, 96 pixels from the midpoint against 48.
    if (line.isLocked) {
        drawLabel(canvas, frame.midpoint - frame.normal * 48 * s, QStringLiteral("ZAKLENJENO"),
            color, kSmallLabelFontSize, opacity);
    }
}

void SketchDocumentPainter::drawArea(
    SketchCanvas &canvas, const SketchArea &area, const SketchLayer &layer, bool selected) const
{
    // Fewer than three points enclose nothing. The check also keeps the division by the number of
    // points below from dividing by zero.
    if (area.points.size() < 3) {
        return;
    }
    const double s = m_scale;
    const QColor color = elementColor(layer, selected);
    QPainterPath path;
    // Collects the corners for their mean, where the label goes. This is not the centre of the
    // surface: a 10 × 10 square gives (5, 5), but an extra corner at (5, 0) moves the mean to (5,
    // 4).
    QPointF sum;
    for (size_t i = 0; i < area.points.size(); ++i) {
        const QPointF point = offsetFor(area.points[i]);
        sum += point;
        if (i == 0) {
            path.moveTo(point);
        } else {
            path.lineTo(point);
        }
    }
    // Adds the edge from the last point back to the first; without it the outline would have a
    // gap.
    path.closeSubpath();
    // The fill goes first so that the outline covers its edge.
    canvas.fillPath(path, colorWithOpacity(color, kAreaFillAlpha));
    canvas.strokePath(path, StrokeStyle{ color, (selected ? 4 : 3) * s });
    drawLabel(canvas, sum / double(area.points.size()), viewerAreaLabel(area, showUnits()), color,
        kAreaLabelFontSize);
}

void SketchDocumentPainter::drawTextNote(
    SketchCanvas &canvas, const SketchTextNote &note, const SketchLayer &layer, bool selected) const
{
    // The note's position is the centre of its label, moved only as far as needed to keep the box
    // inside the image.
    const QPointF center = fitLabelCenter(offsetFor(note.position), note.text, kTextNoteFontSize);
    drawLabel(canvas, center, note.text, elementColor(layer, selected), kTextNoteFontSize);
}

void SketchDocumentPainter::drawMarker(
    SketchCanvas &canvas, const SketchMarker &marker, const SketchLayer &layer, bool selected) const
{
    const double s = m_scale;
    const QPointF center = offsetFor(marker.position);
    const QColor color = elementColor(layer, selected);
    // The dark disc is 3 × s larger in radius than the coloured one, which leaves a dark ring that
    // sets the marker off from the photo.
    canvas.fillCircle(center, 17 * s, QColor::fromRgba(0xDD000000));
    canvas.fillCircle(center, 14 * s, color);

    const std::optional<MaterialIcon> icon = sketchMarkerIcon(marker.symbol);
    // The glyph is the fallback. It is drawn when the symbol has no icon, when there is no picture
    // cache, or when the cache reports something other than painted or tombstoned.
    bool drawGlyph = true;
    if (icon && m_options.iconPictures) {
        const double side = kMarkerIconSize * s;
        const TarnelIconPaintResult result = m_options.iconPictures->paintMaterial(
            canvas, *icon, rectCenteredAt(center, QSizeF(side, side)));
        drawGlyph =
            result != TarnelIconPaintResult::painted && result != TarnelIconPaintResult::tombstoned;
    }
    if (drawGlyph) {
        const QFont font = icon ? sketchIconFont(kMarkerIconSize * s)
                                : sketchLabelFont(kMarkerLetterSize * s, 900);
        QFont heavy = font;
        heavy.setWeight(QFont::Black);
        // The icon's text needs the icon font and the letter needs the label font, so this choice
        // must follow the same condition as the font above.
        const LaidOutText glyph = layoutSketchText(
            icon ? icon->text() : markerLetter(marker.kind), heavy, kLabelMaxWidth * s, 1);
        // The text is positioned by its top-left corner, so half of its laid-out size is taken off
        // to centre it.
        canvas.drawText(glyph, center - QPointF(glyph.width / 2, glyph.height / 2), Qt::black);
    }

    QStringList parts;
    // Blank parts are dropped before joining, so a marker with only a note gets no empty first
    // line, and one with neither gets no label.
    for (const QString &part : { marker.label, marker.note }) {
        const QString trimmed = trimmedText(part);
        if (!trimmed.isEmpty()) {
            parts << trimmed;
        }
    }
    if (parts.isEmpty()) {
        return;
    }
    const QString text = parts.join(QLatin1Char('\n'));
    // The label's centre starts 31 × s below the marker, 14 × s below the edge of the dark disc.
    // Near the bottom of the image the fit can push it up over the marker.
    const QPointF labelCenter =
        fitLabelCenter(center + QPointF(0, 31 * s), text, kMarkerLabelFontSize);
    drawLabel(canvas, labelCenter, text, color, kMarkerLabelFontSize);
}

// The draft line and the draft area are independent; if the options hold both, both are drawn.
void SketchDocumentPainter::drawDrafts(SketchCanvas &canvas) const
{
    const double s = m_scale;
    // A valid document always has a layer; the guard keeps a broken one from throwing.
    if (m_options.draftStart && m_options.draftEnd && !m_document.layers.empty()) {
        const SketchLayer &layer = m_document.activeLayer();
        const QColor color = colorWithOpacity(sketchLayerColorValue(layer), layer.opacity);
        const QPointF start = offsetFor(*m_options.draftStart);
        const QPointF end = offsetFor(*m_options.draftEnd);
        const SketchLineVisualStyle style = m_document.lineVisualStyle;
        // A draft has no appearance of its own, so it takes the document's style with a solid
        // pattern and width 3.
        drawStyledMeasurementLine(canvas, start, end, color, 3, SketchLinePattern::solid, style, s);
        drawStyledMeasurementEndpoint(canvas, color, style, start, end, s);
        drawStyledMeasurementEndpoint(canvas, color, style, end, start, s);
    }
    if (!m_options.draftAreaPoints.empty()) {
        QPolygonF points;
        for (const NormalizedPoint &point : m_options.draftAreaPoints) {
            points << offsetFor(point);
        }
        // A single point shows only its dot. From two points on, the outline is drawn but left
        // open, since addPolygon does not close the path; drawArea closes it once the area is part
        // of the document.
        if (points.size() >= 2) {
            QPainterPath outline;
            outline.addPolygon(points);
            canvas.strokePath(outline, StrokeStyle{ sketchSelectionColor(), 3 * s });
        }
        for (const QPointF &point : points) {
            canvas.fillCircle(point, 6 * s, sketchSelectionColor());
        }
    }
}

// Callers pass unscaled sizes, since the style's font scale and m_scale are applied here. With a
// font scale of 1 and m_scale 2, size 13 becomes 26 and the wrap width 520.
LaidOutText SketchDocumentPainter::labelText(
    const QString &text, double fontSize, SketchLineVisualStyle style) const
{
    const SketchLineVisualMetrics &m = sketchLineVisualMetrics(style);
    return layoutSketchLabel(text, fontSize * m.labelFontScale * m_scale, m.labelFontWeight,
        kLabelMaxWidth * m_scale, kLabelMaxLines);
}

// The padding is the total for both sides: because the text is centred in the box, a labelPaddingX
// of 12 leaves 6 × s left and right.
QSizeF SketchDocumentPainter::labelSize(const LaidOutText &text, SketchLineVisualStyle style) const
{
    const SketchLineVisualMetrics &m = sketchLineVisualMetrics(style);
    return QSizeF(text.width + m.labelPaddingX * m_scale, text.height + m.labelPaddingY * m_scale);
}

// For labels whose centre is known beforehand. The value label of a line needs its size before its
// centre, so drawLine lays out the text itself and calls drawLaidOutLabel.
QRectF SketchDocumentPainter::drawLabel(SketchCanvas &canvas, const QPointF &center,
    const QString &text, const QColor &color, double fontSize, double opacity,
    SketchLineVisualStyle style) const
{
    return drawLaidOutLabel(
        canvas, center, labelText(text, fontSize, style), color, opacity, style);
}

// The style must be the one the text was laid out with, or padding and font belong to different
// metrics. Returns the box so that the caller can add it to the placed labels.
QRectF SketchDocumentPainter::drawLaidOutLabel(SketchCanvas &canvas, const QPointF &center,
    const LaidOutText &text, const QColor &color, double opacity, SketchLineVisualStyle style) const
{
    const SketchLineVisualMetrics &m = sketchLineVisualMetrics(style);
    const QRectF box = rectCenteredAt(center, labelSize(text, style));
    const double radius = m.labelRadius * m_scale;
    // The border keeps the element's colour so a dimmed label still shows whose it is.
    canvas.fillAndStrokeRoundedRect(box, radius,
        colorWithOpacity(sketchLabelFillColor(), m.labelBackgroundOpacity * opacity),
        StrokeStyle{ color, m.labelBorderWidth * m_scale });
    // Fill and text follow only the opacity argument; the layer's opacity reaches the label
    // through the border colour.
    canvas.drawText(text, box.center() - QPointF(text.width / 2, text.height / 2),
        colorWithOpacity(Qt::white, opacity));
    return box;
}

// With an image from 0 to 800 and a label 200 wide, a centre at x = 760 moves to 700. A label
// wider than the image is centred on it.
QPointF SketchDocumentPainter::fitLabelCenter(
    const QPointF &center, const QString &text, double fontSize) const
{
    // Must match the default style of drawLabel, which the callers rely on; with another style the
    // measured box would differ from the drawn one.
    const SketchLineVisualStyle style = SketchLineVisualStyle::lumeralPrecision;
    const QSizeF size = labelSize(labelText(text, fontSize, style), style);
    return fitSketchLabelCenter(center, size, m_imageRect);
}

} // namespace korvane
