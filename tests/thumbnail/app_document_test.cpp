// The thumbnail reads the app's measurement documents with its own reader: documents the
// app writes must give the thumbnail the same layers and lines.

#include "thumbnail/thumbnail_manifest.h"

#include "model/measurement_document.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Builds a document through the app's own model, writes it as a manifest and checks what the
// thumbnail's parser makes of it. The two lines cover both ways a field can arrive: the first sets
// its style fields, the second leaves them at their defaults.
TEST(AppDocumentTest, ThumbnailReadsTheLinesTheAppWrites)
{
    MeasurementDocument document =
        MeasurementDocument::createEmpty(QStringLiteral("cap-1"), Instant{});
    SketchLayer walls = document.layers.front();
    SketchLayer doors;
    doors.id = QStringLiteral("layer-doors");
    doors.name = QStringLiteral("Vrata");
    doors.customColorHex = QStringLiteral("#1BC5BD");
    doors.isVisible = false;
    doors.opacity = 0.5;

    // These fractions are exact in binary, so the values can be compared with plain equality after
    // the trip through JSON text.
    MeasurementLine first;
    first.id = QStringLiteral("line-1");
    first.start = { 0.125, 0.25 };
    first.end = { 0.75, 0.5 };
    first.layerId = walls.id;
    first.strokeWidth = 4;
    first.pattern = SketchLinePattern::dashed;
    first.useLayerColor = false;
    first.color = SketchLineColor::orange;
    MeasurementLine second;
    second.id = QStringLiteral("line-2");
    second.start = { 0, 1 };
    second.end = { 1, 0 };
    second.layerId = doors.id;

    MeasurementDocumentChanges changes;
    changes.layers = std::vector<SketchLayer>{ walls, doors };
    changes.lines = std::vector<MeasurementLine>{ first, second };
    document = document.copyWith(changes);
    // Set on the document that copyWith returned, because that is the object validated and
    // serialised below.
    document.lineVisualStyle = SketchLineVisualStyle::surveyTarget;
    document.validate();

    // One string serves both as the capture's source path and as the photo name given to the
    // parser, so the two cannot drift apart.
    const std::string photo = "captures/cap-1/source.jpg";
    Json manifest = Json::object();
    manifest["schemaVersion"] = 4;
    manifest["captures"] = Json::array({ Json{ { "id", "cap-1" },
        { "source", Json{ { "path", photo } } }, { "document", document.toJson() } } });
    const std::string text = writeJson(manifest);

    const std::optional<ThumbnailDocument> read = parseThumbnailManifest(
        { reinterpret_cast<const uint8_t *>(text.data()), text.size() }, photo);
    // Has to be an ASSERT: the lines below dereference the optional. A failure prints the whole
    // manifest.
    ASSERT_TRUE(read) << text;
    EXPECT_EQ(read->lineVisualStyle, "surveyTarget");
    ASSERT_EQ(read->layers.size(), 2u);
    EXPECT_EQ(read->layers[0].id, walls.id.toStdString());
    EXPECT_EQ(read->layers[0].color, "blue");
    EXPECT_EQ(read->layers[1], (ThumbnailLayer{ "layer-doors", "blue", "#1BC5BD", false, 0.5 }));
    ASSERT_EQ(read->lines.size(), 2u);
    EXPECT_EQ(read->lines[0],
        (ThumbnailLine{
            0.125, 0.25, 0.75, 0.5, walls.id.toStdString(), "orange", "dashed", 4, false }));
    EXPECT_EQ(read->lines[1].layerId, "layer-doors");
    // No stroke width was set on the second line, so 3 comes from a default.
    EXPECT_EQ(read->lines[1].strokeWidth, 3);
}

} // namespace
} // namespace korvane
