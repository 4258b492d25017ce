/*
 * Checks what is shown for one measured line: its text rows, the indicator for the laser's
 * reference edge and the indicator's diagram. The rows need a layer, which measurementDetailsLayer
 * finds first. The panel is built from a line and searched by object name. The diagram is painted
 * into a recording canvas, so its shapes can be compared as coordinates instead of pixels.
 */
#include "workspace/editor/laser_reference.h"
#include "workspace/editor/measurement_details_panel.h"

#include "canvas/recording_sketch_canvas.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using Op = RecordedSketchOp::Kind;

// Gives a measured line whose layer id is in none of the documents used here, so a layer lookup
// has to fall back. An empty reference means a laser value with no edge recorded.
MeasurementLine bluetoothLine(std::optional<MeasurementLaserReference> reference)
{
    MeasurementLine line;
    line.id = u"l"_s;
    line.layerId = u"gone"_s;
    line.valueMm = 1250.5;
    line.displayUnit = MeasurementUnit::millimeter;
    line.source = MeasurementSource::bluetooth;
    line.laserReference = reference;
    return line;
}

TEST(MeasurementDetails, RowsAndFallbackLayer)
{
    MeasurementDocument document = MeasurementDocument::createEmpty(u"c"_s, Instant());
    const MeasurementLine line = bluetoothLine(MeasurementLaserReference::front);
    // The fallback is a whole layer with a name and a colour, so the rows need no special case for
    // a missing one.
    const SketchLayer layer = measurementDetailsLayer(document, line);
    EXPECT_EQ(layer.id, u"unknown"_s);
    EXPECT_EQ(layer.name, u"Neznan sloj"_s);
    EXPECT_EQ(layer.color, SketchLineColor::teal);
    // The flag moves the unit: false puts it in the label and leaves a bare number, true adds mm
    // to the value. Rows are read by index, so their order is part of the check.
    const auto hidden = measurementDetailRows(line, false, layer, Instant());
    EXPECT_EQ(hidden[0], (DetailRowText{ u"Sloj"_s, u"Neznan sloj"_s }));
    EXPECT_EQ(hidden[1], (DetailRowText{ u"Milimetri"_s, u"1250,50"_s }));
    EXPECT_EQ(hidden[2].value, u"Bluetooth"_s);
    EXPECT_EQ(hidden[3].value, u"Natančno"_s);
    EXPECT_EQ(hidden[5].value, u"Ne"_s);
    EXPECT_EQ(measurementDetailRows(line, true, layer, Instant())[1].value, u"1250,50 mm"_s);

    // With neither value nor source, both rows must say that the line is waiting, not show a zero
    // or a blank.
    MeasurementLine pending;
    pending.layerId = u"x"_s;
    const auto waiting = measurementDetailRows(pending, true, layer, Instant());
    EXPECT_EQ(waiting[1].value, u"Čaka na meritev"_s);
    EXPECT_EQ(waiting[2].value, u"Čaka na meritev"_s);
}

TEST(MeasurementDetails, IndicatorOnlyForBluetoothValues)
{
    const struct
    {
        std::optional<MeasurementSource> source;
        bool indicator;
    } cases[] = { { MeasurementSource::manual, false }, { MeasurementSource::ar, false },
        { MeasurementSource::bluetooth, true } };
    for (const auto &item : cases) {
        // The reference is rear in each round, so the source alone decides: a reference stored on
        // a manual or ar line must not bring up the indicator.
        MeasurementLine line = bluetoothLine(MeasurementLaserReference::rear);
        line.source = item.source;
        MeasurementDetailsPanel panel(line, true, SketchLayer{}, Instant(), {});
        EXPECT_EQ(
            panel.findChild<QWidget *>(u"laser-reference-indicator"_s) != nullptr, item.indicator);
    }
    // A bluetooth value without a reference still gets the indicator, with a title and an icon
    // that say the edge is unknown.
    MeasurementDetailsPanel unknown(
        bluetoothLine(std::nullopt), true, SketchLayer{}, Instant(), {});
    auto *indicator = unknown.findChild<QWidget *>(u"laser-reference-indicator"_s);
    ASSERT_TRUE(indicator);
    EXPECT_EQ(indicator->findChild<QLabel *>(u"laser-reference-title"_s)->text(), u"Ni podatka"_s);
    EXPECT_TRUE(indicator->findChild<QWidget *>(u"laser-reference-unknown-icon"_s));
}

TEST(MeasurementDetails, DiagramBarAndDash)
{
    // The bar marks the edge measured from: 43 is where the beam begins, and 7 is the opposite
    // side. No reference means no bar.
    const struct
    {
        std::optional<MeasurementLaserReference> reference;
        std::optional<double> barX;
    } cases[] = { { MeasurementLaserReference::front, 43 }, { MeasurementLaserReference::rear, 7 },
        { std::nullopt, std::nullopt } };
    for (const auto &item : cases) {
        RecordingSketchCanvas canvas;
        LaserReferenceDiagramPainter(item.reference, Qt::blue, Qt::gray)
            .paint(canvas, QSizeF(60, 36));
        const auto lines = canvas.opsOfKind(Op::strokeLine);
        // Stops the test here, because reading lines[0] from an empty list would be undefined.
        ASSERT_GE(lines.size(), 1u);
        EXPECT_EQ(lines[0].line, QLineF(43, 18, 57, 18)); // the beam
        const auto texts = canvas.opsOfKind(Op::text);
        // With a reference, a second line forms the bar, 24 high and centred on the beam: 6 to 30
        // around 18. Without one, a dash is drawn as text in place of the bar.
        if (item.barX) {
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[1].line, QLineF(*item.barX, 6, *item.barX, 30));
            EXPECT_EQ(lines[1].stroke.width, 4);
            EXPECT_EQ(canvas.opsOfKind(Op::fillPath).size(), 1u);
            EXPECT_TRUE(texts.empty());
        } else {
            EXPECT_EQ(lines.size(), 1u);
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0].plainText(), u"—"_s);
        }
    }
    // The colours are equal in both checks, so the changed reference alone must ask for a repaint.
    const LaserReferenceDiagramPainter a(MeasurementLaserReference::front, Qt::blue, Qt::gray);
    EXPECT_FALSE(a.shouldRepaint(a));
    EXPECT_TRUE(LaserReferenceDiagramPainter(std::nullopt, Qt::blue, Qt::gray).shouldRepaint(a));
}

} // namespace
} // namespace korvane
