// Paints sample documents over a made-up photo and saves them as PNG for people to look at.
#include "canvas/sketch_document_painter.h"
#include "look/viewer_theme_scope.h"
#include "support/test_paths.h"

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using Style = SketchLineVisualStyle;
using Decoration = SketchManualLineDecoration;

// A room-like picture: a wall, a floor and a window, so lines show against light and dark.
QImage samplePhoto(QSize size)
{
    QImage photo(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&photo);
    // The gradient ends where the wall does, at 0.7 of the height, so its darkest tone meets the
    // floor.
    QLinearGradient wall(0, 0, 0, size.height() * 0.7);
    wall.setColorAt(0, QColor(0xD8, 0xD2, 0xC4));
    wall.setColorAt(1, QColor(0x9C, 0x94, 0x86));
    painter.fillRect(QRectF(0, 0, size.width(), size.height() * 0.7), wall);
    painter.fillRect(QRectF(0, size.height() * 0.7, size.width(), size.height() * 0.3),
        QColor(0x5A, 0x43, 0x30));
    // The window spans 0.62 to 0.87 across and 0.12 to 0.47 down. The window lines of the document
    // are anchored to these edges, so move both together.
    painter.fillRect(QRectF(size.width() * 0.62, size.height() * 0.12, size.width() * 0.25,
                         size.height() * 0.35),
        QColor(0xEE, 0xF6, 0xFF));
    // The door spans 0.05 to 0.21 across and ends at 0.7, just above the line that measures its
    // width at 0.73.
    painter.fillRect(
        QRectF(size.width() * 0.05, size.height() * 0.2, size.width() * 0.16, size.height() * 0.5),
        QColor(0x3B, 0x2A, 0x20));
    return photo;
}

// The id doubles as the name. Elements refer to a layer by this id, so it has to match their
// layerId exactly.
SketchLayer layer(const QString &id, SketchLineColor color)
{
    SketchLayer result;
    result.id = id;
    result.name = id;
    result.color = color;
    return result;
}

// Gives a complete line with value, unit and source, which the special cases below then alter.
// Positions are fractions of the picture, so the same document fits a picture of any size.
MeasurementLine measured(const QString &id, NormalizedPoint start, NormalizedPoint end,
    double valueMm, const QString &layerId)
{
    MeasurementLine line;
    line.id = id;
    line.start = start;
    line.end = end;
    line.valueMm = valueMm;
    line.displayUnit = MeasurementUnit::meter;
    line.source = MeasurementSource::ar;
    line.layerId = layerId;
    return line;
}

// Works on its own copy of the line and returns it, so calls can be nested around measured(). A
// line with a decoration also becomes a manual one, while an undecorated line keeps its source.
MeasurementLine styled(MeasurementLine line, Style style,
    SketchLinePattern pattern = SketchLinePattern::solid, Decoration decoration = Decoration::none)
{
    SketchLineAppearance appearance;
    appearance.lineVisualStyle = style;
    appearance.manualDecoration = decoration;
    line.appearance = appearance;
    line.pattern = pattern;
    if (decoration != Decoration::none) {
        line.source = MeasurementSource::manual;
    }
    return line;
}

// Every element kind: lines in each style, pattern and decoration, anchored and polyline
// lines, pending and review lines, areas with and without scale, markers, notes, layers.
MeasurementDocument galleryDocument()
{
    MeasurementDocument document =
        MeasurementDocument::createEmpty(QStringLiteral("gallery"), Instant{});
    const QString dims = defaultSketchLayerId();
    document.layers.push_back(layer(QStringLiteral("walls"), SketchLineColor::teal));
    SketchLayer notes = layer(QStringLiteral("notes"), SketchLineColor::orange);
    // Applies to the layer as a whole; the markers, the note and the free area placed on it show
    // how elements look when their layer is translucent.
    notes.opacity = 0.6;
    document.layers.push_back(notes);
    // The review request line further down names this same id as its layer.
    SketchLayer review = layer(QStringLiteral("korvane-review-missing"), SketchLineColor::purple);
    review.customColorHex = QStringLiteral("#A37BE9");
    document.layers.push_back(review);

    // Styles and decorations are paired by index, so both arrays need an entry for each of the
    // five passes of the loop.
    const Style styles[] = { Style::lumeralPrecision, Style::architectural, Style::fieldContrast,
        Style::minimalTechnical, Style::surveyTarget };
    const Decoration decorations[] = { Decoration::none, Decoration::hatch, Decoration::doubleHatch,
        Decoration::crossHatch, Decoration::wave };
    // Each pass adds two lines, so style-i lands at index 2i and deco-i at 2i + 1, filling indices
    // 0 to 9. The test selects lines by index, so adding or moving lines here shifts those
    // numbers.
    for (int i = 0; i < 5; ++i) {
        const double y = 0.08 + i * 0.075;
        // Left column: each style solid; middle: dashed with a decoration.
        document.lines.push_back(styled(measured(QStringLiteral("style-%1").arg(i), { 0.25, y },
                                            { 0.45, y }, 1200 + i * 111, dims),
            styles[i]));
        // Only odd passes are dashed, which gives hatch and crossHatch a dashed line and the
        // others a solid one. Pass 0 has no decoration and so keeps the source set by measured().
        document.lines.push_back(
            styled(measured(QStringLiteral("deco-%1").arg(i), { 0.5, y }, { 0.6, y + 0.03 },
                       800 + i * 45, QStringLiteral("walls")),
                styles[i], i % 2 ? SketchLinePattern::dashed : SketchLinePattern::solid,
                decorations[i]));
    }
    // A polyline (closed triangle) in each style along the floor.
    for (int i = 0; i < 5; ++i) {
        // The triangles start 0.19 apart and are 0.12 wide, which leaves gaps between them; the
        // last one ends at 0.93.
        const double x = 0.05 + i * 0.19;
        const NormalizedPoint a{ x, 0.92 }, b{ x + 0.12, 0.92 }, c{ x + 0.06, 0.78 };
        const QString tag = QString::number(i);
        const NormalizedPoint corners[] = { a, b, c };
        for (int k = 0; k < 3; ++k) {
            // Edge k runs from corner k to the next, and the remainder brings the last edge back
            // to corner 0. These 15 edges take indices 10 to 24.
            MeasurementLine edge =
                styled(measured(QStringLiteral("poly-%1-%2").arg(tag).arg(k), corners[k],
                           corners[(k + 1) % 3], 600 + k * 10, QStringLiteral("walls")),
                    styles[i]);
            // Neighbouring edges share node ids, which is what ties them together: for triangle 0
            // they run n-0-0 to n-0-1, n-0-1 to n-0-2, and n-0-2 back to n-0-0. The tag keeps the
            // triangles apart.
            edge.startNodeId = QStringLiteral("n-%1-%2").arg(tag).arg(k);
            edge.endNodeId = QStringLiteral("n-%1-%2").arg(tag).arg((k + 1) % 3);
            edge.labelScale = 0.7;
            document.lines.push_back(edge);
        }
    }
    // An orthogonal anchored line (window height) and an aligned one.
    MeasurementLine orthogonal =
        measured(QStringLiteral("window-height"), { 0.9, 0.12 }, { 0.9, 0.47 }, 1450, dims);
    // The line stands at 0.9, to the right of the window, while its anchors lie on the window's
    // edge at 0.87, so the two are 0.03 apart.
    orthogonal.isOrthogonalKorvane = true;
    orthogonal.korvaneStartAnchor = NormalizedPoint{ 0.87, 0.12 };
    orthogonal.korvaneEndAnchor = NormalizedPoint{ 0.87, 0.47 };
    document.lines.push_back(orthogonal);
    MeasurementLine aligned =
        measured(QStringLiteral("window-width"), { 0.62, 0.06 }, { 0.87, 0.06 }, 1100, dims);
    // Here the line runs at 0.06, above the window, and the anchors sit on its top edge at 0.12.
    aligned.korvaneStartAnchor = NormalizedPoint{ 0.62, 0.12 };
    aligned.korvaneEndAnchor = NormalizedPoint{ 0.87, 0.12 };
    aligned.source = MeasurementSource::bluetooth;
    aligned.laserReference = MeasurementLaserReference::front;
    document.lines.push_back(aligned);
    // Selected, locked, pending, approximate and review-request lines.
    MeasurementLine selected =
        measured(QStringLiteral("door-width"), { 0.05, 0.73 }, { 0.21, 0.73 }, 900, dims);
    // Nothing in the line itself marks it as selected; the test picks it through the painter
    // options by its index, 27.
    document.lines.push_back(selected);
    MeasurementLine locked =
        measured(QStringLiteral("locked"), { 0.05, 0.15 }, { 0.21, 0.15 }, 905, dims);
    locked.isLocked = true;
    document.lines.push_back(locked);
    MeasurementLine pending =
        measured(QStringLiteral("pending"), { 0.66, 0.55 }, { 0.95, 0.55 }, 1, dims);
    // The 1 passed above is only a filler: a pending line has no value, unit or source, so all
    // three are cleared.
    pending.valueMm.reset();
    pending.displayUnit.reset();
    pending.source.reset();
    document.lines.push_back(pending);
    // Copied after the fields were cleared, so the request has no value either; only its id, ends
    // and layer differ.
    MeasurementLine request = pending;
    request.id = QStringLiteral("review-request-1");
    request.start = { 0.66, 0.62 };
    request.end = { 0.95, 0.62 };
    request.layerId = QStringLiteral("korvane-review-missing");
    document.lines.push_back(request);
    MeasurementLine approximate =
        measured(QStringLiteral("approx"), { 0.47, 0.46 }, { 0.6, 0.6 }, 2710, dims);
    approximate.isApproximate = true;
    approximate.strokeWidth = 6;
    approximate.labelScale = 1.4;
    document.lines.push_back(approximate);

    SketchArea wall;
    wall.id = QStringLiteral("area-wall");
    wall.label = QStringLiteral("Stena");
    wall.points = { { 0.25, 0.45 }, { 0.45, 0.45 }, { 0.45, 0.66 }, { 0.25, 0.66 } };
    wall.scaleMmPerNormalizedUnit = 5000;
    // Refers to the first line of the first loop by the id built there, so the two strings must
    // stay the same.
    wall.referenceLineId = QStringLiteral("style-0");
    wall.layerId = QStringLiteral("walls");
    // The scale is left unset, so this area shows how one without known dimensions is painted.
    SketchArea unscaled;
    unscaled.id = QStringLiteral("area-free");
    unscaled.label = QStringLiteral("Madež");
    unscaled.points = { { 0.7, 0.7 }, { 0.8, 0.68 }, { 0.78, 0.76 } };
    unscaled.layerId = QStringLiteral("notes");
    document.areas = { wall, unscaled };

    const SketchMarkerSymbol symbols[] = { SketchMarkerSymbol::electricalOutlet,
        SketchMarkerSymbol::lightSwitch, SketchMarkerSymbol::waterConnection,
        SketchMarkerSymbol::radiator, SketchMarkerSymbol::smokeDetector, SketchMarkerSymbol::door,
        SketchMarkerSymbol::window, SketchMarkerSymbol::photoLink };
    for (int i = 0; i < 8; ++i) {
        SketchMarker marker;
        marker.id = QStringLiteral("marker-%1").arg(i);
        // Puts the eight symbols in a row from 0.06 to 0.34, above the first measured line at
        // 0.08.
        marker.position = { 0.06 + i * 0.04, 0.04 };
        marker.symbol = symbols[i];
        marker.layerId = QStringLiteral("notes");
        document.markers.push_back(marker);
    }
    SketchMarker warning;
    warning.id = QStringLiteral("marker-warning");
    // Lies on the dark door, whereas the text note below lies on the bright window.
    warning.position = { 0.13, 0.42 };
    warning.kind = SketchMarkerKind::warning;
    warning.label = QStringLiteral("Vlaga");
    warning.note = QStringLiteral("Preveri pod oknom");
    warning.layerId = QStringLiteral("notes");
    document.markers.push_back(warning);
    SketchMarker point;
    point.id = QStringLiteral("marker-point");
    // Close to the bottom right corner, where the label has little room on two sides.
    point.position = { 0.97, 0.97 };
    point.label = QStringLiteral("Kot");
    point.layerId = dims;
    document.markers.push_back(point);

    SketchTextNote note;
    note.id = QStringLiteral("note-1");
    // The middle of the window across: (0.62 + 0.87) / 2 = 0.745.
    note.position = { 0.745, 0.3 };
    note.text = QStringLiteral("Okno se odpira navznoter");
    note.layerId = QStringLiteral("notes");
    document.textNotes = { note };
    return document;
}

// Paints one document three ways and saves each picture. The checks cover only the index of the
// selected line and the saving; how the pictures look is left to whoever opens them.
TEST(SketchDocumentGalleryTest, SavesTheSampleDocument)
{
    // Comes before any painting, so that the labels are laid out with the loaded fonts.
    loadViewerFonts();
    const QSize size(1600, 1200);
    QImage image = samplePhoto(size);
    const MeasurementDocument document = galleryDocument();
    SketchPainterOptions options;
    // Ten lines from the first loop, 15 triangle edges and two window lines come before it, which
    // makes its index 27.
    options.selection = SketchSelection{ SketchElementKind::line, 27 }; // door-width
    // A half-drawn line and a half-drawn area, set only for this first picture.
    options.draftStart = NormalizedPoint{ 0.3, 0.7 };
    options.draftEnd = NormalizedPoint{ 0.5, 0.74 };
    options.draftAreaPoints = { { 0.52, 0.68 }, { 0.6, 0.66 }, { 0.58, 0.74 } };
    // Catches a change in the order of lines, which would otherwise quietly select a different
    // one.
    ASSERT_EQ(document.lines[27].id, QStringLiteral("door-width"));
    {
        // The painter ends with the block, before the image is saved.
        QPainter painter(&image);
        SketchDocumentPainter(QRectF(QPointF(0, 0), size), document, options).paint(painter);
    }
    const QString dir = testing::testOutputDir(QStringLiteral("canvas"));
    ASSERT_TRUE(image.save(QDir(dir).filePath(QStringLiteral("sketch_document.png"))));

    // The same document dimmed around one highlighted line, and as a lines-only thumbnail.
    QImage dimmed = samplePhoto(size);
    {
        SketchPainterOptions dimOptions;
        // Index 26 is window-width, the line just before door-width.
        dimOptions.highlightedLineIndices = { 26 };
        dimOptions.dimUnhighlighted = true;
        dimOptions.showMeasurementUnits = false;
        QPainter painter(&dimmed);
        SketchDocumentPainter(QRectF(QPointF(0, 0), size), document, dimOptions).paint(painter);
    }
    ASSERT_TRUE(dimmed.save(QDir(dir).filePath(QStringLiteral("sketch_document_dimmed.png"))));

    // A fifth of the full size with the same 4:3 shape, so the layout keeps its proportions.
    QImage thumbnail = samplePhoto(QSize(320, 240));
    {
        SketchPainterOptions thumbOptions;
        thumbOptions.linesOnly = true;
        QPainter painter(&thumbnail);
        SketchDocumentPainter(QRectF(0, 0, 320, 240), document, thumbOptions).paint(painter);
    }
    ASSERT_TRUE(
        thumbnail.save(QDir(dir).filePath(QStringLiteral("sketch_document_thumbnail.png"))));
}

} // namespace
} // namespace korvane
