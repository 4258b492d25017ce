/*
 * Checks how measurement documents are read from JSON and written back: the exact text, the older
 * schemas, and the way bad input fails. One large golden document covers the full format, while
 * small documents put together from text change one detail at a time. Text is parsed to Json,
 * turned into records by fromJson and back by toJson, and a test compares at whichever of these
 * stages shows the rule. The last test alters the golden document value by value to show that the
 * reader fails in one way only. Expected messages and texts are compared whole, so a change of
 * wording, key order or number format in the model has to be made here too.
 */
#include "model/json_type_error.h"
#include "model/measurement_document.h"

#include "base/failure.h"
#include "base/json.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace korvane;

namespace {

// Every element kind, reals, a microsecond time, node ids on plain and aligned lines, and
// floor-plan edits whose values are kept as they were read.
const char kGoldenDocument[] = R"json({
  "schemaVersion": 7,
  "floorPlanEdits": {
    "schemaVersion": 1,
    "additions": [
      {
        "id": "door-1",
        "kind": "door",
        "label": "V1",
        "x": 0.5,
        "y": 0.25,
        "doorSpec": {
          "type": "single",
          "rotation": 90
        }
      }
    ],
    "patches": {
      "anchor-3": {
        "x": 0.4,
        "label": "P3"
      }
    }
  },
  "captureId": "capture-7",
  "revision": 12,
  "updatedAt": "2024-05-01T08:30:00.123456Z",
  "lines": [
    {
      "id": "line-a",
      "type": "korvaneLine",
      "start": {
        "x": 0.1,
        "y": 0.2
      },
      "end": {
        "x": 0.6,
        "y": 0.2
      },
      "startNodeId": "n1",
      "endNodeId": "n2",
      "layerId": "layer-korvanes",
      "valueMm": 1234.5,
      "displayUnit": "centimeter",
      "source": "bluetooth",
      "isApproximate": true,
      "laserReference": "rear",
      "history": [
        {
          "occurredAt": "2024-05-01T08:30:00.000Z",
          "action": "assigned",
          "previousValueMm": null,
          "previousDisplayUnit": null,
          "previousSource": null,
          "valueMm": 1200.0,
          "displayUnit": "millimeter",
          "source": "manual",
          "inputLabel": "Ročni vnos"
        },
        {
          "occurredAt": "2024-05-01T08:30:00.123456Z",
          "action": "changed",
          "previousValueMm": 1200.0,
          "previousDisplayUnit": "millimeter",
          "previousSource": "manual",
          "valueMm": 1234.5,
          "displayUnit": "centimeter",
          "source": "bluetooth",
          "inputLabel": "Laser",
          "device": {
            "kind": "laserDistanceMeter",
            "manufacturer": "Leica",
            "model": "Disto D2",
            "transport": "bleGatt"
          }
        }
      ],
      "style": {
        "color": "teal",
        "pattern": "solid",
        "strokeWidth": 2.5,
        "appearance": {
          "lineVisualStyle": "architectural",
          "manualDecoration": "crossHatch",
          "manualDecorationScale": 0.75,
          "endpointScale": 1.5,
          "widthScale": 1.0,
          "extensionOpacity": 0.25
        },
        "labelScale": 1.0,
        "labelOffsetAlong": -0.125,
        "isLocked": false,
        "useLayerColor": true
      }
    },
    {
      "id": "line-b",
      "type": "korvaneLine",
      "start": {
        "x": 0.3,
        "y": 0.4
      },
      "end": {
        "x": 0.3,
        "y": 0.9
      },
      "startNodeId": null,
      "endNodeId": null,
      "layerId": "layer-2",
      "valueMm": null,
      "displayUnit": null,
      "source": null,
      "korvaneAnchors": {
        "start": {
          "x": 0.25,
          "y": 0.4
        },
        "end": {
          "x": 0.35,
          "y": 0.9
        }
      },
      "history": [],
      "style": {
        "color": "amber",
        "pattern": "dashed",
        "strokeWidth": 3.0,
        "labelScale": 1.0,
        "isLocked": false,
        "isVisible": false,
        "useLayerColor": false,
        "isOrthogonalKorvane": true
      }
    },
    {
      "id": "line-c",
      "type": "korvaneLine",
      "start": {
        "x": 0.5,
        "y": 0.5
      },
      "end": {
        "x": 0.7,
        "y": 0.6
      },
      "startNodeId": null,
      "endNodeId": null,
      "layerId": "layer-korvanes",
      "valueMm": 800.0,
      "displayUnit": "meter",
      "source": "ar",
      "alignedKorvaneAnchors": {
        "start": {
          "x": 0.6,
          "y": 0.2
        },
        "end": {
          "x": 0.8,
          "y": 0.3
        },
        "startNodeId": "n2",
        "endNodeId": "n3"
      },
      "history": [],
      "style": {
        "color": "purple",
        "pattern": "solid",
        "strokeWidth": 3.0,
        "labelScale": 1.0,
        "isLocked": true,
        "useLayerColor": true
      }
    }
  ],
  "textNotes": [
    {
      "id": "note-1",
      "type": "textNote",
      "position": {
        "x": 0.15,
        "y": 0.85
      },
      "text": "Vlažen zid",
      "layerId": "layer-2"
    }
  ],
  "markers": [
    {
      "id": "marker-1",
      "type": "marker",
      "position": {
        "x": 0.9,
        "y": 0.1
      },
      "label": "V1",
      "note": "Preveri ventil",
      "kind": "warning",
      "symbol": "valve",
      "layerId": "layer-korvanes"
    },
    {
      "id": "marker-2",
      "type": "marker",
      "position": {
        "x": 0.05,
        "y": 0.95
      },
      "label": "",
      "kind": "point",
      "symbol": "photoLink",
      "targetCaptureId": "capture-8",
      "layerId": "layer-korvanes"
    }
  ],
  "areas": [
    {
      "id": "area-1",
      "type": "area",
      "label": "Tla",
      "points": [
        {
          "x": 0.1,
          "y": 0.1
        },
        {
          "x": 0.4,
          "y": 0.1
        },
        {
          "x": 0.4,
          "y": 0.3
        }
      ],
      "scaleMmPerNormalizedUnit": 2469.0,
      "referenceLineId": "line-a",
      "layerId": "layer-korvanes"
    }
  ],
  "layers": [
    {
      "id": "layer-korvanes",
      "name": "Dimenzije",
      "color": "blue",
      "isVisible": true,
      "isLocked": false,
      "opacity": 1.0
    },
    {
      "id": "layer-2",
      "name": "Elektrika",
      "color": "red",
      "customColorHex": "#1A2B3C",
      "isVisible": true,
      "isLocked": true,
      "opacity": 0.5
    }
  ],
  "activeLayerId": "layer-2",
  "lineVisualStyle": "fieldContrast",
  "showMeasurementUnits": false,
  "korvaneExtensionPattern": "dashed",
  "korvaneExtensionWidthScale": 0.5,
  "korvaneExtensionOpacity": 0.8,
  "korvaneExtensionGap": 2.0,
  "korvaneExtensionOvershoot": 6.0,
  "lockedNodeIds": [
    "n1",
    "n2"
  ]
})json";

Json parse(const std::string &text)
{
    return parseJson(std::string_view(text));
}

// Passes text through the records and not just through the parser, so a key that the records do
// not hold is lost and shows up as a difference.
std::string writeBack(const std::string &text)
{
    return writeJson(MeasurementDocument::fromJson(parse(text)).toJson(), JsonStyle::Indented);
}

// A minimal valid document of the given schema with the given lines array.
std::string documentText(int schema, const std::string &lines, const std::string &extra = "")
{
    // The schema decides more than the version number: from 7 on a document must bring its own
    // layers and active layer, while older ones are given the default layer by the reader. The
    // argument `extra` is pasted in before the closing brace, so it has to start with a comma.
    std::string text = R"({"schemaVersion":)" + std::to_string(schema)
        + R"(,"captureId":"c1","revision":0,"updatedAt":"2024-05-01T08:30:00.000Z","lines":)"
        + lines;
    if (schema >= 7) {
        text +=
            R"(,"layers":[{"id":"layer-korvanes","name":"Dimenzije","color":"blue","isVisible":true,"isLocked":false,"opacity":1.0}],"activeLayerId":"layer-korvanes")";
    }
    return text + extra + "}";
}

// Gives the reader's message, or a text that matches no expected message when the document is
// accepted. An exception that is not a FormatException passes through and fails the calling test.
std::string failureOf(const std::string &text)
{
    try {
        MeasurementDocument::fromJson(parse(text));
    } catch (const FormatException &failure) {
        return failure.message().toStdString();
    }
    return "(no failure)";
}

} // namespace

TEST(MeasurementDocumentJsonTest, GoldenDocumentRoundTripsByteForByte)
{
    // Equality of the text fixes key order, indentation and the absence of a final newline. It
    // also fixes the number form, where 3.0 must not become 3, the time form, where zero
    // microseconds print as .000 and others with six digits, and that letters such as č are
    // written as they are and not escaped. When a key is added to the format, the golden text has
    // to hold it at the place where the writer puts it.
    EXPECT_EQ(writeBack(kGoldenDocument), kGoldenDocument);
}

TEST(MeasurementDocumentJsonTest, GoldenDocumentReadsIntoRecords)
{
    const auto document = MeasurementDocument::fromJson(parse(kGoldenDocument));
    ASSERT_EQ(document.lines.size(), 3u);
    // 08:30:00 UTC on that day is second 1714552200; the last six digits, 123456, are the
    // fraction, so nothing below a millisecond is lost.
    EXPECT_EQ(document.updatedAt.microsecondsSinceEpoch, 1714552200123456);
    // The line's own startNodeId is null in the text; the id comes from inside
    // alignedKorvaneAnchors. The record has one field for both places, and the writer puts it back
    // under the anchors for aligned lines, as the byte comparison shows.
    EXPECT_EQ(document.lines[2].startNodeId, QStringLiteral("n2"));
    EXPECT_TRUE(document.lines[2].isAlignedKorvane());
    EXPECT_TRUE(document.floorPlanEditsDeclared);
    EXPECT_EQ(document.layers[1].customColorHex, QStringLiteral("#1A2B3C"));
    EXPECT_EQ(MeasurementDocument::fromJson(document.toJson()), document);
}

TEST(MeasurementDocumentJsonTest, SchemaSixGainsTheDefaultLayerAndIsWrittenAsSeven)
{
    // Has neither a layerId nor a useLayerColor in its style, the two things a schema 6 line needs
    // filled in on reading.
    const std::string line =
        R"([{"id":"l1","start":{"x":0.1,"y":0.1},"end":{"x":0.5,"y":0.1},"valueMm":1000,"displayUnit":"millimeter","source":"manual","style":{"color":"green","pattern":"solid","strokeWidth":3,"labelScale":1,"isLocked":false}}])";
    const auto document = MeasurementDocument::fromJson(parse(documentText(6, line)));
    ASSERT_EQ(document.layers.size(), 1u);
    EXPECT_EQ(document.layers.front(), defaultSketchLayer());
    EXPECT_EQ(document.activeLayerId, QStringLiteral("layer-korvanes"));
    EXPECT_EQ(document.lines.front().layerId, QStringLiteral("layer-korvanes"));
    // A line from before schema 7 chose its own colour, so it keeps green; with true it would be
    // taken to follow the blue of the layer it has just been given. In schema 7 a line without the
    // key gets true.
    EXPECT_FALSE(document.lines.front().useLayerColor);

    const Json written = document.toJson();
    EXPECT_EQ(written["schemaVersion"], 7);
    // Compares the text and not the values, so key order and the 1.0 of the opacity count as well.
    EXPECT_EQ(writeJson(written["layers"]),
        R"([{"id":"layer-korvanes","name":"Dimenzije","color":"blue","isVisible":true,"isLocked":false,"opacity":1.0}])");
    EXPECT_EQ(written["activeLayerId"], "layer-korvanes");
    EXPECT_EQ(written["lines"][0]["layerId"], "layer-korvanes");
    EXPECT_EQ(written["lines"][0]["style"]["useLayerColor"], false);
    // Reading the upgraded document again must change nothing, so the upgrade happens once and its
    // result is a complete schema 7 document.
    EXPECT_EQ(MeasurementDocument::fromJson(written), document);
}

TEST(MeasurementDocumentJsonTest, OlderSchemasLoseWhatTheyCouldNotHold)
{
    // One line with a node id, a history entry and a full style, read under two schemas below, so
    // that the differences come from the version number alone.
    const std::string styled =
        R"([{"id":"l1","start":{"x":0.1,"y":0.1},"end":{"x":0.5,"y":0.1},"valueMm":1000,"displayUnit":"millimeter","source":"manual","startNodeId":"n1","history":[{"occurredAt":"2024-05-01T08:30:00Z","action":"assigned","valueMm":1000,"displayUnit":"millimeter","source":"manual","inputLabel":"x"}],"style":{"color":"green","pattern":"dashed","strokeWidth":5,"labelScale":1,"isLocked":false}}])";
    // Under schema 2 the extra keys are ignored and not refused. The style falls back to the
    // defaults for a measured line: teal, solid and width 3 in place of green, dashed and 5.
    const auto v2 = MeasurementDocument::fromJson(parse(documentText(2, styled)));
    EXPECT_TRUE(v2.lines[0].history.empty());
    EXPECT_EQ(v2.lines[0].color, SketchLineColor::teal);
    EXPECT_EQ(v2.lines[0].pattern, SketchLinePattern::solid);
    EXPECT_EQ(v2.lines[0].strokeWidth, 3);
    EXPECT_FALSE(v2.lines[0].startNodeId);

    // Schema 5 keeps history and style, but node ids are still dropped.
    const auto v5 = MeasurementDocument::fromJson(parse(documentText(5, styled)));
    EXPECT_EQ(v5.lines[0].history.size(), 1u);
    EXPECT_EQ(v5.lines[0].color, SketchLineColor::green);
    EXPECT_FALSE(v5.lines[0].startNodeId);

    // The same pending line is an error in schema 1 and allowed in schema 2.
    const std::string pending =
        R"([{"id":"l1","start":{"x":0.1,"y":0.1},"end":{"x":0.5,"y":0.1},"valueMm":null}])";
    EXPECT_EQ(failureOf(documentText(1, pending)),
        "A schema v1 measurement line must contain a measurement.");
    const auto v2Pending = MeasurementDocument::fromJson(parse(documentText(2, pending)));
    EXPECT_FALSE(v2Pending.lines[0].valueMm);
    // The default colour depends on the state of the line: amber while pending, teal once
    // measured.
    EXPECT_EQ(v2Pending.lines[0].color, SketchLineColor::amber);

    // This area has no type and no layerId, yet nothing fails, because under schema 4 the list is
    // skipped.
    const std::string withArea = documentText(4, "[]",
        R"(,"areas":[{"id":"a","label":"A","points":[{"x":0,"y":0},{"x":1,"y":0},{"x":1,"y":1}]}])");
    EXPECT_TRUE(MeasurementDocument::fromJson(parse(withArea)).areas.empty());
}

TEST(MeasurementDocumentJsonTest, MalformedDocumentsFailWithTheirMessages)
{
    const std::string point = R"("start":{"x":0.1,"y":0.1},"end":{"x":0.5,"y":0.1})";
    // Pastes `fields` after the layerId, so each text passed in starts with a comma; an empty one
    // gives a valid pending line.
    const auto line = [&](const std::string &fields) {
        return "[{\"id\":\"l1\"," + point + ",\"layerId\":\"layer-korvanes\"" + fields + "}]";
    };
    // Several cases are told apart by small details. The version must be an integer in the text,
    // so 7.0 is refused, and it is checked first, since those two documents hold nothing else. A
    // unit without a value is an error, not a pending line. A style that is not empty must have a
    // colour. Both kinds of anchors together are refused, with a message that depends on the
    // orthogonal flag. A scale on an area needs its reference line, and a node id of one space
    // counts as empty. A replace of length 0 inserts its text at that place.
    const std::pair<std::string, std::string> cases[] = {
        { documentText(8, "[]"), "Unsupported measurement document schema: 8." },
        { documentText(0, "[]"), "Unsupported measurement document schema: 0." },
        { R"({"schemaVersion":7.0})", "document.schemaVersion must be an integer." },
        { R"({"schemaVersion":"7"})", "document.schemaVersion must be an integer." },
        { documentText(7, "{}"), "document.lines must be a list." },
        { documentText(7, "[]", R"(,"textNotes":{})"), "document.textNotes must be a list." },
        { R"({"schemaVersion":7,"layers":[],"activeLayerId":"x","captureId":"c","revision":0,"updatedAt":"2024-05-01","lines":[]})",
            "A measurement document needs layers." },
        { documentText(6, "[]").replace(documentText(6, "[]").find("2024"), 4, "20x4"),
            "document.updatedAt must be a valid ISO-8601 string." },
        { documentText(7, line(R"(,"valueMm":5,"displayUnit":"inch","source":"manual")")),
            "line.displayUnit contains an unsupported value." },
        { documentText(7, line(R"(,"valueMm":5,"displayUnit":3,"source":"manual")")),
            "line.displayUnit must be a string." },
        { documentText(7, line(R"(,"valueMm":"5","displayUnit":"meter","source":"manual")")),
            "line.valueMm must be a number." },
        { documentText(7, line(R"(,"displayUnit":"meter")")),
            "A pending measurement line is invalid." },
        { documentText(7, line(R"(,"type":"area")")), "Unexpected measurement element type." },
        { documentText(7, line(R"(,"style":{"isLocked":true})")),
            "line.style.color must be a string." },
        { documentText(7,
              line(
                  R"(,"style":{"isOrthogonalKorvane":true,"color":"red","pattern":"solid","strokeWidth":3,"labelScale":1},"korvaneAnchors":{"start":{"x":0,"y":0},"end":{"x":1,"y":1}},"alignedKorvaneAnchors":{"start":{"x":0,"y":0},"end":{"x":1,"y":1}})")),
            "Aligned korvane anchors are invalid." },
        { documentText(7,
              line(
                  R"(,"korvaneAnchors":{"start":{"x":0,"y":0},"end":{"x":1,"y":1}},"alignedKorvaneAnchors":{"start":{"x":0,"y":0},"end":{"x":1,"y":1}})")),
            "Korvane anchors are invalid." },
        { documentText(7, line(R"(,"alignedKorvaneAnchors":{"start":{"x":0,"y":0}})")),
            "Korvane anchors are invalid." },
        { documentText(7, line("").replace(line("").find("0.5"), 3, "1.5")),
            "Normalized coordinates must be finite values between 0 and 1." },
        { documentText(7, "[]",
              R"(,"markers":[{"id":"m","position":{"x":0,"y":0},"label":"","kind":"point","symbol":"lamp","layerId":"layer-korvanes"}])"),
            "marker.symbol contains an unsupported value." },
        { documentText(7, "[]",
              R"(,"markers":[{"id":"m","type":"marker","position":{"x":0,"y":0},"kind":"point","layerId":"layer-korvanes"}])"),
            "marker.label must be a string." },
        { documentText(7, "[]",
              R"(,"textNotes":[{"id":"t","type":"note","position":{"x":0,"y":0},"text":"x","layerId":"layer-korvanes"}])"),
            "Unexpected text element type." },
        { documentText(7, "[]",
              R"(,"areas":[{"id":"a","type":"area","label":"A","points":[{"x":0,"y":0},{"x":1,"y":0},{"x":1,"y":1}],"scaleMmPerNormalizedUnit":2,"layerId":"layer-korvanes"}])"),
            "area.referenceLineId must be a non-empty string." },
        { documentText(7, "[]", R"(,"korvaneExtensionGap":"2")"),
            "document.korvaneExtensionGap must be a number." },
        { documentText(7, "[]", R"(,"korvaneExtensionOpacity":0.3)"),
            "Measurement document metadata is invalid." },
        { documentText(7, "[]", R"(,"lockedNodeIds":["a"," "])"),
            "node.id must be a non-empty string." },
        { documentText(7, "[]").replace(documentText(7, "[]").find("\"blue\""), 6, "\"blueprint\""),
            "layer.color contains an unsupported value." },
        { documentText(7, "[]").replace(
              documentText(7, "[]").find("\"isVisible\":true"), 16, "\"isVisible\":1"),
            "Sketch layer flags are invalid." },
        { documentText(7, "[]").replace(
              documentText(7, "[]").find("\"isVisible\""), 0, "\"customColorHex\":\"#12345\","),
            "Sketch layer custom color is invalid." },
        { documentText(
              7, "[]", R"(,"floorPlanEdits":{"schemaVersion":2,"additions":[],"patches":{}})"),
            "Invalid mobile floor-plan edits." },
    };
    for (const auto &[text, message] : cases) {
        // The message alone would not tell which document failed, as some cases expect the same
        // one.
        SCOPED_TRACE(text);
        EXPECT_EQ(failureOf(text), message);
    }
}

TEST(MeasurementDocumentJsonTest, WrongJsonTypesAreTypeErrors)
{
    const std::string point = R"("start":{"x":0.1,"y":0.1},"end":{"x":0.5,"y":0.1})";
    // These are values of a wrong JSON type where the reader reports a JsonTypeError in place of a
    // worded message: a line that is a number, a point that is an array or a string, and flags
    // that are a string or 0. Not every wrong type ends up here: a layer's isVisible of 1 and a
    // numeric displayUnit have messages of their own in the cases above.
    const std::string cases[] = {
        documentText(7, "[1]"),
        documentText(7,
            "[{\"id\":\"l1\",\"start\":[0.1,0.1],\"end\":{\"x\":0.5,\"y\":0.1},\"layerId\":\"layer-"
            "korvanes\"}]"),
        documentText(7,
            "[{\"id\":\"l1\"," + point
                + ",\"layerId\":\"layer-korvanes\",\"isApproximate\":\"yes\"}]"),
        documentText(7,
            "[{\"id\":\"l1\"," + point
                + R"(,"layerId":"layer-korvanes","style":{"color":"red","pattern":"solid","strokeWidth":3,"labelScale":1,"isLocked":0}}])"),
        documentText(7, "[]",
            R"(,"markers":[{"id":"m","position":"here","label":"","kind":"point","layerId":"layer-korvanes"}])"),
    };
    for (const auto &text : cases) {
        SCOPED_TRACE(text);
        // The last test lets nothing but FormatException through and makes the same kind of
        // replacements, so JsonTypeError has to be a kind of FormatException for both to hold.
        EXPECT_THROW(MeasurementDocument::fromJson(parse(text)), JsonTypeError);
    }
}

TEST(MeasurementDocumentJsonTest, LenientNamesAndDefaultsAreNotWritten)
{
    // Unknown names and a wrongly typed showMeasurementUnits fall back to defaults here and do not
    // fail, unlike the names in lines, markers and layers. The extension numbers are exactly the
    // default values, so that the writer has a reason to leave them out.
    const auto document = MeasurementDocument::fromJson(parse(documentText(7, "[]",
        R"(,"lineVisualStyle":"blueprint","showMeasurementUnits":"no","korvaneExtensionPattern":"dotted","korvaneExtensionWidthScale":0.72,"korvaneExtensionOpacity":1,"korvaneExtensionGap":0,"korvaneExtensionOvershoot":8,"lockedNodeIds":["b","a","b"])")));
    EXPECT_EQ(document.lineVisualStyle, SketchLineVisualStyle::lumeralPrecision);
    EXPECT_TRUE(document.showMeasurementUnits);
    EXPECT_EQ(document.korvaneExtensionPattern, SketchLinePattern::solid);
    // The visual style is written even when it is the default, and empty lists stay as [], while
    // showMeasurementUnits and the extension settings are left out. Locked node ids come out
    // sorted and without repeats: b, a, b becomes a, b. The floor-plan key is missing because it
    // was never declared.
    EXPECT_EQ(writeJson(document.toJson()),
        R"({"schemaVersion":7,"captureId":"c1","revision":0,"updatedAt":"2024-05-01T08:30:00.000Z","lines":[],"textNotes":[],"markers":[],"areas":[],)"
        R"("layers":[{"id":"layer-korvanes","name":"Dimenzije","color":"blue","isVisible":true,"isLocked":false,"opacity":1.0}],"activeLayerId":"layer-korvanes","lineVisualStyle":"lumeralPrecision","lockedNodeIds":["a","b"]})");
}

TEST(MeasurementDocumentJsonTest, LineEdgeForms)
{
    const std::string point = R"("start":{"x":0.1,"y":0.1},"end":{"x":0.5,"y":0.1})";
    // A pending line drops its laser reference; an empty style gives the defaults.
    const auto pending = MeasurementDocument::fromJson(parse(documentText(7,
        "[{\"id\":\"l1\"," + point
            + R"(,"layerId":"layer-korvanes","laserReference":"front","style":{}}])")));
    // The reference belongs to a measurement, so it is dropped without an error when there is
    // none.
    EXPECT_FALSE(pending.lines[0].laserReference);
    EXPECT_EQ(pending.lines[0].color, SketchLineColor::amber);
    // An empty style counts as no style and gets the defaults; a style with just isLocked in it is
    // refused for its missing colour.
    EXPECT_TRUE(pending.lines[0].useLayerColor);

    // A style in schema 3 is ignored.
    const auto v3 = MeasurementDocument::fromJson(parse(documentText(3,
        "[{\"id\":\"l1\"," + point
            + R"(,"valueMm":5,"displayUnit":"meter","source":"ar","style":{"color":"red","pattern":"dashed","strokeWidth":6,"labelScale":1,"isLocked":false}}])")));
    // Teal and not amber, because this line has a value; the red and the width 6 of the text must
    // not come through.
    EXPECT_EQ(v3.lines[0].color, SketchLineColor::teal);
    EXPECT_EQ(v3.lines[0].strokeWidth, 3);
}

TEST(MeasurementDocumentJsonTest, MarkerNotesAndLayerColoursAreNormalisedOnTheWay)
{
    const auto document = MeasurementDocument::fromJson(parse(documentText(7, "[]",
        R"(,"markers":[{"id":"m","position":{"x":0,"y":0},"label":"","note":"   ","kind":"point","layerId":"layer-korvanes"}])")
                                                                  .replace(0, 0, "")));
    // Reading keeps a blank note as it stands; only the writer treats it as no note. Such a
    // document therefore does not equal itself after a round trip, and the note comes back empty.
    EXPECT_EQ(document.markers[0].note, QStringLiteral("   "));
    EXPECT_FALSE(document.toJson()["markers"][0].contains("note"));
    EXPECT_TRUE(MeasurementDocument::fromJson(document.toJson()).markers[0].note.isEmpty());

    // The length 0 makes this an insertion in front of isVisible, inside the only layer.
    const std::string coloured = documentText(7, "[]").replace(
        documentText(7, "[]").find("\"isVisible\""), 0, "\"customColorHex\":\"  #a1b2c3 \",");
    // Colours are put in order on reading, unlike notes: the blanks around the value are cut off
    // and the letters raised to capitals, so the record holds a single form.
    EXPECT_EQ(MeasurementDocument::fromJson(parse(coloured)).layers[0].customColorHex,
        QStringLiteral("#A1B2C3"));
}

TEST(MeasurementDocumentJsonTest, FloorPlanEditsKeyFollowsTheDeclaredFlag)
{
    const auto declared = MeasurementDocument::fromJson(parse(documentText(
        7, "[]", R"(,"floorPlanEdits":{"schemaVersion":1,"additions":[],"patches":{}})")));
    // Empty edits and no edits are different things: the flag remembers that the key was there,
    // and the writer keeps the key for that reason alone.
    EXPECT_TRUE(declared.floorPlanEdits.isEmpty());
    EXPECT_EQ(writeJson(declared.toJson()["floorPlanEdits"]),
        R"({"schemaVersion":1,"additions":[],"patches":{}})");

    const auto undeclared =
        MeasurementDocument::fromJson(parse(documentText(7, "[]", R"(,"floorPlanEdits":null)")));
    // A null value counts as not declared, so the key disappears on writing and does not come back
    // as null.
    EXPECT_FALSE(undeclared.hasFloorPlanEditsMetadata());
    EXPECT_FALSE(undeclared.toJson().contains("floorPlanEdits"));
}

TEST(MeasurementDocumentJsonTest, OffsetTimesAreWrittenInUtc)
{
    const std::string text = documentText(7, "[]");
    // The position is looked up in `text` and used on a copy with the same content. 24 is the
    // length of the time being replaced, and 10:30 at +02:00 is 08:30 in UTC, so the result must
    // equal the original time.
    const std::string offset = std::string(text).replace(
        text.find("2024-05-01T08:30:00.000Z"), 24, "2024-05-01T10:30:00+02:00");
    // The offset itself is not kept, and the missing fraction is written as .000.
    EXPECT_EQ(MeasurementDocument::fromJson(parse(offset)).toJson()["updatedAt"],
        "2024-05-01T08:30:00.000Z");
}

namespace {

// Calls `visit` with every value inside `value`, objects' members and arrays' items alike.
void forEachValue(Json &value, const std::function<void(Json &)> &visit)
{
    // The parent comes before its children, and the check below looks at the value as the visit
    // left it. A value swapped for a scalar or an empty container therefore has no children to
    // walk, and the walk goes on with its siblings.
    visit(value);
    if (value.is_structured()) {
        for (Json &child : value) {
            forEachValue(child, visit);
        }
    }
}

} // namespace

TEST(MeasurementDocumentJsonTest, AnyValueOfAnotherTypeFailsAsAFormatError)
{
    // Replaces each value of the golden document, one at a time, by values of every JSON
    // type: the reader either accepts the result or throws a FormatException, never anything
    // else.
    const Json golden = parse(kGoldenDocument);
    int count = 0;
    Json walker = golden;
    // Counts with the same walk that does the replacing, so a number stands for the same value in
    // both. The walk hands out changeable references, hence the copy of the golden document.
    forEachValue(walker, [&](Json &) { ++count; });
    // Null, both container kinds, and numbers that are hard on the reader: -1 lies below the
    // ranges of coordinates and versions, 0.5 is no integer, and 1e300 is finite but fits no
    // integer type.
    const Json replacements[] = { Json(), Json(true), Json(-1), Json(0.5), Json("x"), Json::array(),
        Json::object(), Json(1e300) };
    for (int target = 0; target < count; ++target) {
        for (const Json &replacement : replacements) {
            // Starts from a fresh copy each time, so exactly one value differs and a failure can
            // be traced to it.
            Json document = golden;
            int index = 0;
            forEachValue(document, [&](Json &value) {
                // The count goes on rising after the hit, so the condition holds once per walk.
                // Number 0 is the document itself, which checks a root that is not an object.
                // Replacing a container can shorten the rest of the walk, but its number has
                // already been passed by then.
                if (index++ == target) {
                    value = replacement;
                }
            });
            try {
                // The result is thrown away, since some replacements still make a valid document
                // and only the kind of failure matters.
                MeasurementDocument::fromJson(document);
            } catch (const FormatException &) {
            } catch (const std::exception &failure) {
                // Records the failure and goes on, so one run lists every bad pair of value number
                // and replacement.
                ADD_FAILURE() << "value " << target << " as " << replacement.dump() << ": "
                              << failure.what();
            }
        }
    }
}
