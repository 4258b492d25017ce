/*
 * Checks how a measurement document validates, copies, remaps photo links and normalizes layer
 * colours. Small builders make valid parts, baseDocument joins them into a document that passes,
 * and the table of limits breaks or stretches a fresh one per case. failureOf turns the outcome of
 * validation into a string, empty on success, so passing and failing documents compare in the same
 * way. For the order of faults, faultyDocument generates documents with random damage, and
 * failureOneCheckAtATime works out the expected message by a plain walk over the elements. One
 * seeded generator runs through all those rounds, so a round's document depends on the draws made
 * before it.
 */
#include "model/measurement_document.h"

#include "base/failure.h"

#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

using namespace korvane;

namespace {

// The builders put lines, markers, notes and areas on this layer, which createEmpty already adds
// to a new document, so their layer references resolve without further setup.
const QString kLayer = defaultSketchLayerId();

// Leaves value, unit and source unset, which is what makes the line pending. The line is exactly
// horizontal, y 0.2 at both ends, so a test can set the orthogonal flag without also moving an
// endpoint.
MeasurementLine pendingLine(const char *id)
{
    MeasurementLine line;
    line.id = QString::fromLatin1(id);
    line.start = { 0.1, 0.2 };
    line.end = { 0.6, 0.2 };
    line.layerId = kLayer;
    return line;
}

// Value, unit and source are filled together because a line with only some of them fails
// validation. The laser reference is allowed here only because the source is bluetooth; switching
// the source to manual alone makes the line invalid.
MeasurementLine measuredLine(const char *id)
{
    MeasurementLine line = pendingLine(id);
    line.valueMm = 1000;
    line.displayUnit = MeasurementUnit::millimeter;
    line.source = MeasurementSource::bluetooth;
    line.laserReference = MeasurementLaserReference::front;
    return line;
}

// Sets no source and no device. A case that adds a device must also set the bluetooth source, or
// the entry itself is rejected before the device is of interest.
MeasurementAuditEntry auditEntry(qint64 micros)
{
    MeasurementAuditEntry entry;
    entry.occurredAt = { micros, true };
    entry.valueMm = 1000;
    entry.inputLabel = QStringLiteral("Ročno");
    return entry;
}

// Numbers give distinct ids and names, both of which must be unique in a document. Callers start
// at 2 and add to the layer the document already has.
SketchLayer layer(int number)
{
    SketchLayer layer;
    layer.id = QStringLiteral("layer-%1").arg(number);
    layer.name = QStringLiteral("Sloj %1").arg(number);
    return layer;
}

// Holds one element of each kind with distinct ids, and passes validation unchanged, so a failure
// after one edit comes from that edit. The measured line-1 is at index 0 and the pending line-2 at
// index 1; the cases below rely on those positions.
MeasurementDocument baseDocument()
{
    auto document =
        MeasurementDocument::createEmpty(QStringLiteral("capture-1"), Instant::fromMilliseconds(0));
    document.lines = { measuredLine("line-1"), pendingLine("line-2") };
    SketchMarker marker;
    marker.id = QStringLiteral("marker-1");
    marker.layerId = kLayer;
    document.markers = { marker };
    SketchTextNote note;
    note.id = QStringLiteral("note-1");
    note.text = QStringLiteral("Opomba");
    note.layerId = kLayer;
    document.textNotes = { note };
    SketchArea area;
    area.id = QStringLiteral("area-1");
    area.label = QStringLiteral("Tla");
    // Three points are the fewest an area may have; the case that removes one of them expects a
    // failure.
    area.points = { { 0, 0 }, { 1, 0 }, { 1, 1 } };
    area.layerId = kLayer;
    document.areas = { area };
    return document;
}

// Catches only FormatException. Another exception type escapes and fails the calling test instead
// of passing for a validation message.
std::string failureOf(const MeasurementDocument &document)
{
    try {
        document.validate();
    } catch (const FormatException &failure) {
        return failure.message().toStdString();
    }
    return "";
}

// The change edits the document in place, and the message must match in full, not as a fragment.
struct LimitCase
{
    const char *name;
    std::function<void(MeasurementDocument &)> change;
    const char *message; // "" when the document passes
};

} // namespace

TEST(MeasurementDocumentTest, NewDocumentHasDefaults)
{
    // The expected ids, names and numbers are written out as literals rather than taken from the
    // library's own helpers, so a changed default shows up here.
    const auto document =
        MeasurementDocument::createEmpty(QStringLiteral("capture-1"), Instant::fromMilliseconds(5));
    // An assertion that stops the test, because front() on an empty list is undefined.
    ASSERT_EQ(document.layers.size(), 1u);
    EXPECT_EQ(document.layers.front().id, QStringLiteral("layer-korvanes"));
    EXPECT_EQ(document.layers.front().name, QStringLiteral("Dimenzije"));
    EXPECT_EQ(document.layers.front().color, SketchLineColor::blue);
    EXPECT_EQ(document.activeLayerId, QStringLiteral("layer-korvanes"));
    EXPECT_EQ(document.revision, 0);
    EXPECT_EQ(document.korvaneExtensionWidthScale, 0.72);
    EXPECT_EQ(document.korvaneExtensionOvershoot, 8);
    EXPECT_FALSE(document.hasFloorPlanEditsMetadata());
    EXPECT_NO_THROW(document.validate());
}

TEST(MeasurementDocumentTest, LimitsAtAndPastEachBound)
{
    // Returns a reference to the measured line, so an assignment through it changes the document
    // under test. Lambdas using it capture by reference; those working on the document alone need
    // no capture.
    const auto lines = [](MeasurementDocument &d) -> MeasurementLine & { return d.lines[0]; };
    // Bounds come in pairs where possible: the value on the limit passes and the next step fails.
    // Opacity 0.15 is accepted for a layer and 0.14 is not, while a line's appearance accepts an
    // extension opacity of 0.1 and the document rejects 0.3, so the three ranges are separate.
    const LimitCase cases[] = {
        { "32 layers",
            [](auto &d) {
                // Counting from 2 to 32 adds 31 layers to the default one, which makes exactly 32,
                // the largest number accepted.
                for (int i = 2; i <= 32; ++i)
                    d.layers.push_back(layer(i));
            },
            "" },
        { "33 layers",
            [](auto &d) {
                // One layer more than the limit, 33 in all. Too many layers and none at all give
                // the same message.
                for (int i = 2; i <= 33; ++i)
                    d.layers.push_back(layer(i));
            },
            "A measurement document needs layers." },
        { "no layers", [](auto &d) { d.layers.clear(); }, "A measurement document needs layers." },
        { "opacity 0.15", [](auto &d) { d.layers[0].opacity = 0.15; }, "" },
        { "opacity 0.14", [](auto &d) { d.layers[0].opacity = 0.14; },
            "A sketch layer is invalid." },
        { "name of 41", [](auto &d) { d.layers[0].name = QString(41, QLatin1Char('n')); },
            "A sketch layer is invalid." },
        { "bad custom colour",
            [](auto &d) { d.layers[0].customColorHex = QStringLiteral("#12345"); },
            "Sketch layer custom color is invalid." },
        { "names differing in case",
            [](auto &d) {
                // The id is new, so only the name can clash. Trimmed and compared without case, "
                // dimenzije " equals the default layer's "Dimenzije".
                auto l = layer(2);
                l.name = QStringLiteral("  dimenzije ");
                d.layers.push_back(l);
            },
            "Duplicate sketch layer id or name." },
        { "unknown active layer", [](auto &d) { d.activeLayerId = QStringLiteral("x"); },
            "The active sketch layer is unknown." },
        { "offset 0.42", [&](auto &d) { lines(d).labelOffsetAlong = 0.42; }, "" },
        { "offset -0.42", [&](auto &d) { lines(d).labelOffsetAlong = -0.42; }, "" },
        { "offset 0.43", [&](auto &d) { lines(d).labelOffsetAlong = 0.43; },
            "A measurement line is invalid." },
        { "orthogonal within 1e-6",
            [&](auto &d) {
                // The ends differ by 0.0000005 in y, below the tolerance of 1e-6, so the line
                // still counts as horizontal. Exact equality would reject coordinates that carry
                // rounding noise.
                lines(d).isOrthogonalKorvane = true;
                lines(d).end = { 0.6, 0.2000005 };
            },
            "" },
        { "orthogonal at 0.01",
            [&](auto &d) {
                // Here y differs by 0.01 and x by 0.5, so the line is neither horizontal nor
                // vertical within the tolerance.
                lines(d).isOrthogonalKorvane = true;
                lines(d).end = { 0.6, 0.21 };
            },
            "A measurement line is invalid." },
        { "unit without source",
            [&](auto &d) {
                // The laser reference goes too, since it would be a fault of its own without a
                // bluetooth source. What remains is a value and unit with no source.
                lines(d).source.reset();
                lines(d).laserReference.reset();
            },
            "A measurement line is invalid." },
        { "approximate pending", [](auto &d) { d.lines[1].isApproximate = true; },
            "A measurement line is invalid." },
        { "laser without bluetooth", [&](auto &d) { lines(d).source = MeasurementSource::manual; },
            "A measurement line is invalid." },
        { "one anchor",
            [&](auto &d) {
                // Anchors are valid only as a pair, even when the one given lies inside the range.
                lines(d).korvaneStartAnchor = NormalizedPoint{ 0.1, 0.1 };
            },
            "A measurement line is invalid." },
        { "anchor outside",
            [&](auto &d) {
                // Both anchors are set so that the pair rule is met and the x of 1.1 is what gets
                // reported.
                lines(d).korvaneStartAnchor = NormalizedPoint{ 1.1, 0.1 };
                lines(d).korvaneEndAnchor = NormalizedPoint{ 0.1, 0.1 };
            },
            "Normalized coordinates must be finite values between 0 and 1." },
        { "stroke width 8.5", [&](auto &d) { lines(d).strokeWidth = 8.5; },
            "A measurement line is invalid." },
        { "width scale 0.04",
            [&](auto &d) { lines(d).appearance = SketchLineAppearance{ .widthScale = 0.04 }; },
            "Videz črte ni veljaven." },
        { "appearance opacity 0.1",
            [&](auto &d) { lines(d).appearance = SketchLineAppearance{ .extensionOpacity = 0.1 }; },
            "" },
        { "document opacity 0.3", [](auto &d) { d.korvaneExtensionOpacity = 0.3; },
            "Measurement document metadata is invalid." },
        { "negative revision", [](auto &d) { d.revision = -1; },
            "Measurement document metadata is invalid." },
        { "blank capture id", [](auto &d) { d.captureId = QStringLiteral(" \u3000"); },
            "Measurement document metadata is invalid." },
        { "equal audit times",
            [&](auto &d) {
                // Equal times are in order: the history must not go backwards, but it need not
                // advance.
                lines(d).history = { auditEntry(5), auditEntry(5) };
            },
            "" },
        { "audit out of order",
            [&](auto &d) {
                lines(d).history = { auditEntry(5), auditEntry(4) };
            },
            "Measurement audit entries must be chronological." },
        { "device with manual source",
            [&](auto &d) {
                // The entry keeps its default source, which is not bluetooth, so attaching
                // otherwise valid device data makes the entry invalid.
                auto e = auditEntry(1);
                e.device = MeasurementDeviceMetadata{ .manufacturer = QStringLiteral("Leica"),
                    .model = QStringLiteral("D2") };
                lines(d).history = { e };
            },
            "A measurement audit entry is invalid." },
        { "device model with a tab",
            [&](auto &d) {
                auto e = auditEntry(1);
                // With the bluetooth source the device is permitted, so the tab in its model name
                // becomes the reported fault.
                e.source = MeasurementSource::bluetooth;
                e.device = MeasurementDeviceMetadata{ .manufacturer = QStringLiteral("Leica"),
                    .model = QStringLiteral("Disto\tD2") };
                lines(d).history = { e };
            },
            "Measurement device metadata is invalid." },
        { "partial previous value",
            [&](auto &d) {
                // A previous value needs its companion fields; set alone, it makes the entry
                // invalid.
                auto e = auditEntry(1);
                e.previousValueMm = 5;
                lines(d).history = { e };
            },
            "A measurement audit entry is invalid." },
        { "line on unknown layer", [&](auto &d) { lines(d).layerId = QStringLiteral("x"); },
            "A line references an unknown layer." },
        { "line and marker share an id",
            [](auto &d) { d.markers[0].id = QStringLiteral("line-1"); },
            "Duplicate sketch element id." },
        { "layer and line share an id", [](auto &d) { d.lines[0].id = kLayer; }, "" },
        { "node places 5e-10 apart",
            [](auto &d) {
                // Line-1 ends at y 0.2 and line-2 starts at y 0.2000000005 on the same node. The
                // gap of 5e-10 is within the 1e-9 allowed for linked endpoints.
                d.lines[0].endNodeId = QStringLiteral("n");
                d.lines[1].startNodeId = QStringLiteral("n");
                d.lines[1].start = { 0.6, 0.2000000005 };
            },
            "" },
        { "node places 1e-6 apart",
            [](auto &d) {
                // The same link with a gap of 1e-6 in y, a thousand times the tolerance. That
                // distance would be fine for the orthogonal rule, so the two tolerances must not
                // be confused.
                d.lines[0].endNodeId = QStringLiteral("n");
                d.lines[1].startNodeId = QStringLiteral("n");
                d.lines[1].start = { 0.6, 0.200001 };
            },
            "Linked polyline endpoints must share the same position." },
        { "aligned line compares its anchor",
            [](auto &d) {
                // Line-2 starts at (0.3, 0.3), away from the shared node, but its start anchor is
                // (0.6, 0.2), exactly where line-1 ends. It passes because an anchored line is
                // linked by its anchors and not by its drawn ends.
                d.lines[0].endNodeId = QStringLiteral("n");
                d.lines[1].startNodeId = QStringLiteral("n");
                d.lines[1].korvaneStartAnchor = NormalizedPoint{ 0.6, 0.2 };
                d.lines[1].korvaneEndAnchor = NormalizedPoint{ 0.9, 0.9 };
                d.lines[1].start = { 0.3, 0.3 };
            },
            "" },
        { "blank locked node", [](auto &d) { d.lockedNodeIds = { QStringLiteral(" ") }; },
            "A locked sketch anchor is invalid." },
        { "note of 120",
            [](auto &d) {
                // The text has 122 characters with its two trailing spaces and 120 after trimming.
                // It passes, so the limit applies to the trimmed length.
                d.textNotes[0].text = QString(120, QLatin1Char('t')) + QStringLiteral("  ");
            },
            "" },
        { "note of 121", [](auto &d) { d.textNotes[0].text = QString(121, QLatin1Char('t')); },
            "A text note is invalid." },
        { "note on unknown layer", [](auto &d) { d.textNotes[0].layerId = QStringLiteral("x"); },
            "A note references an unknown layer." },
        { "note symbol with blank note",
            [](auto &d) {
                // The note symbol needs text that is not blank; three spaces do not count as text.
                d.markers[0].symbol = SketchMarkerSymbol::note;
                d.markers[0].note = QStringLiteral("   ");
            },
            "A marker is invalid." },
        { "photo link without target",
            [](auto &d) { d.markers[0].symbol = SketchMarkerSymbol::photoLink; },
            "A marker is invalid." },
        { "pin with target", [](auto &d) { d.markers[0].targetCaptureId = QStringLiteral("c2"); },
            "A marker is invalid." },
        { "marker on unknown layer", [](auto &d) { d.markers[0].layerId = QStringLiteral("x"); },
            "A marker references an unknown layer." },
        { "area scale without line", [](auto &d) { d.areas[0].scaleMmPerNormalizedUnit = 2; },
            "A sketch area is invalid." },
        { "area with two points", [](auto &d) { d.areas[0].points.pop_back(); },
            "A sketch area is invalid." },
        { "area on unknown line",
            [](auto &d) {
                // A scale and a reference line are needed together, so both are set here and only
                // the unknown id is left to report.
                d.areas[0].scaleMmPerNormalizedUnit = 2;
                d.areas[0].referenceLineId = QStringLiteral("x");
            },
            "An area references an unknown line." },
        { "area calibrated by a line",
            [](auto &d) {
                d.areas[0].scaleMmPerNormalizedUnit = 2;
                d.areas[0].referenceLineId = QStringLiteral("line-1");
            },
            "" },
        { "area on unknown layer", [](auto &d) { d.areas[0].layerId = QStringLiteral("x"); },
            "An area references an unknown layer." },
    };
    for (const LimitCase &test : cases) {
        SCOPED_TRACE(test.name);
        // Built anew for each case, so one case's damage cannot reach the next.
        MeasurementDocument document = baseDocument();
        test.change(document);
        EXPECT_EQ(failureOf(document), test.message);
    }
}

namespace {

// The first failure of a document's elements found one check at a time, in the order the
// document check promises: each line's own fields, layer, id and nodes, the locked nodes, then
// each note's, marker's and area's own fields, layer and id, and an area's reference line.
std::string failureOneCheckAtATime(const MeasurementDocument &document)
{
    // Throwing leaves the nested loops at once, so the first fault met is the one returned. It
    // uses the same exception type as the elements' own validate(), and one handler serves both.
    const auto fail = [](const char *message) {
        throw FormatException(QString::fromLatin1(message));
    };
    try {
        // Layers are only collected here, not checked. The generated documents keep the valid
        // default layer and metadata, so no fault can arise before the elements.
        QSet<QString> layerIds;
        for (const SketchLayer &layer : document.layers) {
            layerIds.insert(layer.id);
        }
        QSet<QString> elementIds;
        // Kept apart from the element ids because an area may refer only to a line. A note's id is
        // known among the elements but is still an unknown reference line.
        QSet<QString> lineIds;
        QHash<QString, NormalizedPoint> nodePlaces;
        // One set serves lines, notes, markers and areas, so ids must be unique across the kinds.
        // Layer ids stay out of it: a line may have the same id as a layer.
        const auto checkId = [&](const QString &id) {
            if (elementIds.contains(id)) {
                fail("Duplicate sketch element id.");
            }
            elementIds.insert(id);
        };
        for (const MeasurementLine &line : document.lines) {
            // Own fields come first, so a line with a blank id is reported as an invalid line,
            // even if another line has the same blank id.
            line.validate();
            // Checked before the id: a line with both an unknown layer and a repeated id reports
            // the layer.
            if (!layerIds.contains(line.layerId)) {
                fail("A line references an unknown layer.");
            }
            checkId(line.id);
            lineIds.insert(line.id);
            // Start before end, and both before the next line. A line whose two ends name the same
            // node is therefore also compared with itself.
            for (const bool isEnd : { false, true }) {
                const std::optional<QString> &nodeId = isEnd ? line.endNodeId : line.startNodeId;
                if (!nodeId) {
                    continue;
                }
                // Dereferencing the anchors relies on isAnchored() being true only when both are
                // present.
                const NormalizedPoint place = line.isAnchored()
                    ? (isEnd ? *line.korvaneEndAnchor : *line.korvaneStartAnchor)
                    : (isEnd ? line.end : line.start);
                const auto found = nodePlaces.constFind(*nodeId);
                if (found != nodePlaces.constEnd()
                    && (std::fabs(found->x - place.x) > 1e-9
                        || std::fabs(found->y - place.y) > 1e-9)) {
                    fail("Linked polyline endpoints must share the same position.");
                }
                // Replaces the stored place with the latest one, so each endpoint is compared with
                // the previous use of the node and not with the first. Places 0.8e-9 apart in a
                // row all pass, though the first and third differ by 1.6e-9.
                nodePlaces.insert(*nodeId, place);
            }
        }
        // Only blank ids are refused; a locked node that no line uses is accepted. Running after
        // the lines and before the notes, this check yields to a line's fault and goes ahead of a
        // note's.
        for (const QString &nodeId : document.lockedNodeIds) {
            if (nodeId.trimmed().isEmpty()) {
                fail("A locked sketch anchor is invalid.");
            }
        }
        for (const SketchTextNote &note : document.textNotes) {
            note.validate();
            if (!layerIds.contains(note.layerId)) {
                fail("A note references an unknown layer.");
            }
            checkId(note.id);
        }
        for (const SketchMarker &marker : document.markers) {
            marker.validate();
            if (!layerIds.contains(marker.layerId)) {
                fail("A marker references an unknown layer.");
            }
            checkId(marker.id);
        }
        for (const SketchArea &area : document.areas) {
            area.validate();
            if (!layerIds.contains(area.layerId)) {
                fail("An area references an unknown layer.");
            }
            // The id comes before the reference line, so an area with both faults reports the
            // duplicate.
            checkId(area.id);
            if (area.referenceLineId && !lineIds.contains(*area.referenceLineId)) {
                fail("An area references an unknown line.");
            }
        }
    } catch (const FormatException &failure) {
        return failure.message().toStdString();
    }
    return "";
}

// Walks a grid of 1000 by 1000 points: 2999 gives (0.999, 0.002) and 3000 gives (0, 0.003).
// Coordinates stay between 0 and 0.999, and the points are distinct for the first million indexes,
// so linking unrelated nodes gives places that really differ.
NormalizedPoint chainPoint(size_t at)
{
    return { double(at % 1000) / 1000, double(at / 1000 % 1000) / 1000 };
}

// Polylines of 1 to 8 lines, each line's end node the next one's start node, some closed; a
// note and a marker each tenth line, an area each hundredth, named by its own and a line's id;
// then up to three faults anywhere: a repeated id near or far, a node moved, a line or note
// made invalid, an unknown layer or reference line, a blank locked node.
MeasurementDocument faultyDocument(size_t lineCount, std::mt19937 &random)
{
    auto document = MeasurementDocument::createEmpty(QStringLiteral("capture"), Instant{});
    size_t polylineStart = 0;
    for (size_t i = 0; i < lineCount; ++i) {
        // The first condition keeps a polyline from restarting on its own first line, and no
        // number is drawn in that case.
        if (i > polylineStart && random() % 5 == 0) {
            polylineStart = i;
        }
        MeasurementLine line = pendingLine("");
        line.id = QStringLiteral("line-%1").arg(i);
        line.start = chainPoint(i);
        line.end = chainPoint(i + 1);
        line.startNodeId = i == polylineStart ? QStringLiteral("start-%1").arg(i)
                                              : QStringLiteral("node-%1").arg(i);
        line.endNodeId = QStringLiteral("node-%1").arg(i + 1);
        if (i > polylineStart + 1 && random() % 6 == 0) { // closes the polyline
            // The node and the position are copied together, since linked endpoints must agree.
            // Closing waits for the third line at least, and the next index then begins a new
            // polyline.
            line.endNodeId = document.lines[polylineStart].startNodeId;
            line.end = document.lines[polylineStart].start;
            polylineStart = i + 1;
        }
        document.lines.push_back(line);
        // Index 0 qualifies, so any document with lines has a note and a marker. The fault cases
        // below can thus pick a note once they know a marker or an area exists.
        if (i % 10 == 0) {
            SketchTextNote note;
            note.id = QStringLiteral("note-%1").arg(i);
            note.text = QStringLiteral("Opomba");
            note.layerId = kLayer;
            document.textNotes.push_back(note);
            SketchMarker marker;
            marker.id = QStringLiteral("marker-%1").arg(i);
            marker.layerId = kLayer;
            document.markers.push_back(marker);
        }
        if (i % 100 == 0) {
            SketchArea area;
            area.id = QStringLiteral("area-%1").arg(i);
            area.label = QStringLiteral("Tla");
            area.points = { { 0, 0 }, { 1, 0 }, { 1, 1 } };
            area.layerId = kLayer;
            // Set along with the reference line, because an area with only one of the two is
            // invalid before any damage is done.
            area.scaleMmPerNormalizedUnit = 2;
            area.referenceLineId = line.id;
            document.areas.push_back(area);
        }
    }
    // Returns a reference into the document, so edits stick. The list must not be empty, as the
    // size is the divisor.
    const auto anyOf = [&](auto &elements) -> auto &
    {
        return elements[random() % elements.size()];
    };
    // Zero to three faults. Some draws change nothing, and a later fault may undo or hide an
    // earlier one; the test needs no record of them because the expected message is worked out
    // from the finished document.
    const int faults = int(random() % 4);
    for (int fault = 0; fault < faults && !document.lines.empty(); ++fault) {
        MeasurementLine &line = anyOf(document.lines);
        switch (random() % 10) {
        case 0:
            // The same line may be drawn again, which leaves its id unchanged.
            line.id = anyOf(document.lines).id;
            break;
        case 1: { // the line before's id
            // The index comes from the element's address, which works because the lines are
            // contiguous and the list no longer grows at this point. The first line has no
            // predecessor and keeps its own id.
            const size_t at = size_t(&line - document.lines.data());
            line.id = document.lines[at > 0 ? at - 1 : 0].id;
            break;
        }
        case 2:
            // A shift of 1e-6 is far beyond the 1e-9 for linked endpoints, yet x stays below 1. It
            // is a fault only if another endpoint uses the same node.
            line.start.x += 0.000001;
            break;
        case 3:
            // Changes the link but not the position, so the line's end usually disagrees with the
            // node's other places.
            line.endNodeId = anyOf(document.lines).startNodeId;
            break;
        case 4:
            line.id = QStringLiteral(" ");
            break;
        case 5:
            line.layerId = QStringLiteral("x");
            break;
        case 6:
            if (!document.textNotes.empty()) {
                SketchTextNote &note = anyOf(document.textNotes);
                if (random() % 2) {
                    // Repeats an id across two kinds of element, which a check per kind would not
                    // catch.
                    note.id = line.id;
                } else {
                    note.text = QString(121, QLatin1Char('t'));
                }
            }
            break;
        case 7:
            if (!document.markers.empty()) {
                SketchMarker &marker = anyOf(document.markers);
                if (random() % 2) {
                    marker.id = anyOf(document.textNotes).id;
                } else {
                    marker.symbol = SketchMarkerSymbol::note;
                    marker.note = QStringLiteral("   ");
                }
            }
            break;
        case 8:
            if (!document.areas.empty()) {
                // One choice is an id found nowhere, the other the id of a real note, which must
                // be refused just the same because it is not a line.
                anyOf(document.areas).referenceLineId =
                    random() % 2 ? QStringLiteral("nowhere") : anyOf(document.textNotes).id;
            }
            break;
        default:
            document.lockedNodeIds.insert(QStringLiteral(" "));
            break;
        }
    }
    return document;
}

} // namespace

// Faults anywhere in documents of every size: the check reports the one that checking one
// element and id at a time would meet first.
TEST(MeasurementDocumentTest, ReportsTheFirstFaultInOrder)
{
    // A fixed seed and plain remainders instead of library distributions, whose results may differ
    // between standard libraries, keep the documents the same from run to run.
    std::mt19937 random(11);
    for (const size_t lineCount : { size_t(0), size_t(1), size_t(2), size_t(30), size_t(3000) }) {
        for (int round = 0; round < 60; ++round) {
            SCOPED_TRACE(testing::Message() << lineCount << " lines, round " << round);
            const MeasurementDocument document = faultyDocument(lineCount, random);
            // Stops at the first mismatch. Two empty strings also match, which covers the rounds
            // without an effective fault.
            ASSERT_EQ(failureOf(document), failureOneCheckAtATime(document));
        }
    }
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(testing::Message() << "40000 lines, round " << round);
        const MeasurementDocument document = faultyDocument(40000, random);
        ASSERT_EQ(failureOf(document), failureOneCheckAtATime(document));
    }
}

TEST(MeasurementDocumentTest, ClearingAMeasurementGivesAPendingLine)
{
    MeasurementLine line = measuredLine("l");
    line.isApproximate = true;
    // Clearing wins over the new value and the approximate flag passed in the same call. The flag
    // has to fall as well, because a pending line marked approximate is invalid.
    const MeasurementLine pending =
        line.copyWith({ .valueMm = 5, .isApproximate = true, .clearMeasurement = true });
    EXPECT_FALSE(pending.valueMm);
    EXPECT_FALSE(pending.displayUnit);
    EXPECT_FALSE(pending.source);
    EXPECT_FALSE(pending.laserReference);
    EXPECT_FALSE(pending.isApproximate);
    EXPECT_TRUE(line.valueMm); // the source is untouched
}

TEST(MeasurementDocumentTest, AnchorsFollowTheOrthogonalFlag)
{
    MeasurementLine orthogonal = measuredLine("l");
    orthogonal.isOrthogonalKorvane = true;
    orthogonal.korvaneStartAnchor = NormalizedPoint{ 0.1, 0.1 };
    orthogonal.korvaneEndAnchor = NormalizedPoint{ 0.6, 0.3 };
    // Turning the flag off drops both anchors, though the call does not mention them.
    const MeasurementLine aligned = orthogonal.copyWith({ .isOrthogonalKorvane = false });
    EXPECT_FALSE(aligned.korvaneStartAnchor);
    EXPECT_FALSE(aligned.korvaneEndAnchor);

    const MeasurementLine backAgain = orthogonal.copyWith({ .isOrthogonalKorvane = false })
                                          .copyWith({ .isOrthogonalKorvane = true,
                                              .korvaneStartAnchor = NormalizedPoint{ 0.2, 0.2 },
                                              .korvaneEndAnchor = NormalizedPoint{ 0.3, 0.3 } });
    // Assigning the field directly skips copyWith, so the anchors survive with the flag off.
    // Turning the flag on through copyWith must then keep them.
    MeasurementLine alignedWithAnchors = orthogonal;
    alignedWithAnchors.isOrthogonalKorvane = false;
    const MeasurementLine madeOrthogonal =
        alignedWithAnchors.copyWith({ .isOrthogonalKorvane = true });
    EXPECT_EQ(madeOrthogonal.korvaneStartAnchor, orthogonal.korvaneStartAnchor);
    EXPECT_TRUE(backAgain.korvaneEndAnchor);
    EXPECT_FALSE(orthogonal.copyWith({ .clearKorvaneAnchors = true }).korvaneStartAnchor);
}

TEST(MeasurementDocumentTest, CopiesKeepWhatTheyCannotChange)
{
    MeasurementLine line = measuredLine("l");
    line.appearance = SketchLineAppearance{ .widthScale = 0.5 };
    line.labelOffsetAlong = 0.2;
    line.isVisible = false;
    line.useLayerColor = true;
    line.startNodeId = QStringLiteral("a");
    line.endNodeId = QStringLiteral("b");
    // Only the colour and the end node are named in the call. The fields checked below must carry
    // over, including those given non-default values above.
    const MeasurementLine copy =
        line.copyWith({ .color = SketchLineColor::red, .clearEndNodeId = true });
    EXPECT_EQ(copy.color, SketchLineColor::red);
    EXPECT_TRUE(copy.useLayerColor);
    EXPECT_EQ(copy.appearance, line.appearance);
    EXPECT_EQ(copy.labelOffsetAlong, 0.2);
    EXPECT_FALSE(copy.isVisible);
    EXPECT_EQ(copy.startNodeId, QStringLiteral("a"));
    EXPECT_FALSE(copy.endNodeId);
    EXPECT_EQ(copy.laserReference, MeasurementLaserReference::front);
    EXPECT_FALSE(line.copyWith({ .clearLaserReference = true }).laserReference);

    SketchLayer custom = layer(2);
    custom.customColorHex = QStringLiteral("#AABBCC");
    EXPECT_EQ(custom.copyWith({ .opacity = 0.5 }).customColorHex, QStringLiteral("#AABBCC"));

    SketchArea area = baseDocument().areas[0];
    area.scaleMmPerNormalizedUnit = 3;
    area.referenceLineId = QStringLiteral("line-1");
    // One switch removes the scale and the reference line together, as either one left alone would
    // make the area invalid.
    const SketchArea uncalibrated =
        area.copyWith({ .label = QStringLiteral("B"), .clearCalibration = true });
    EXPECT_FALSE(uncalibrated.scaleMmPerNormalizedUnit);
    EXPECT_FALSE(uncalibrated.referenceLineId);
    EXPECT_EQ(uncalibrated.id, area.id);

    const MeasurementDocument document = baseDocument();
    // The edits passed in are default-constructed, yet the copy reports having them where a new
    // document does not. Being given is what counts, not having content.
    const MeasurementDocument edited =
        document.copyWith({ .revision = 4, .floorPlanEdits = FloorPlanEdits() });
    EXPECT_EQ(edited.revision, 4);
    EXPECT_TRUE(edited.hasFloorPlanEditsMetadata());
    EXPECT_EQ(edited.lines, document.lines);
}

TEST(MeasurementDocumentTest, NormalizeSketchColorHex)
{
    // Surrounding blanks are trimmed and the digits raised to upper case. An absent colour stays
    // absent and is not an error.
    EXPECT_EQ(normalizeSketchColorHex(QStringLiteral(" #a1b2c3\t")), QStringLiteral("#A1B2C3"));
    EXPECT_EQ(normalizeSketchColorHex(std::nullopt), std::nullopt);
    for (const char *bad : { "#12345", "123456", "#12345G", "" }) {
        SCOPED_TRACE(bad);
        try {
            normalizeSketchColorHex(QString::fromLatin1(bad));
            // Reached only when nothing was thrown, so a colour accepted by mistake fails the
            // test.
            ADD_FAILURE() << "accepted";
        } catch (const FormatException &failure) {
            EXPECT_EQ(failure.message(), QStringLiteral("Sketch layer custom color is invalid."));
        }
    }
}

TEST(MeasurementDocumentTest, RemappingPhotoLinksRenamesTargets)
{
    MeasurementDocument document = baseDocument();
    SketchMarker link = document.markers[0];
    link.id = QStringLiteral("marker-2");
    link.symbol = SketchMarkerSymbol::photoLink;
    link.targetCaptureId = QStringLiteral("old");
    document.markers.push_back(link);
    // The marker without a target must come through equal, and the source document must keep
    // "old", since remapping returns a new document.
    const auto remapped =
        document.remapPhotoLinkTargets({ { QStringLiteral("old"), QStringLiteral("new") } });
    EXPECT_EQ(remapped.markers[1].targetCaptureId, QStringLiteral("new"));
    EXPECT_EQ(remapped.markers[0], document.markers[0]);
    // Tests for shared storage, which is stricter than equality: remapping must not duplicate
    // edits it does not touch.
    EXPECT_TRUE(remapped.floorPlanEdits.sharesDataWith(document.floorPlanEdits));
    EXPECT_EQ(document.markers[1].targetCaptureId, QStringLiteral("old"));
}
