/*
 * Tests which picture a door gets and how it is painted. choose() takes the door's JSON and a
 * resolver that answers for catalog variants, and source() tells whether catalog artwork, the
 * door's own SVG, the built scene or nothing was picked. Some tests paint the result into a small
 * image and probe single pixels; others build the widget and look at its scene or size. The fake
 * catalog records the ids it is asked for, so the question itself can be checked too.
 */
#include "markers/door_glyphs/viewer_tarnel_door_glyph.h"

#include "icon_catalog_fixture.h"
#include "markers/door_glyphs/tarnel_floor_plan_door_glyph.h"
#include "markers/icon_catalog/tarnel_icon_catalog_controller.h"
#include "markers/icon_catalog/tarnel_icon_catalog_scope.h"
#include "markers/tarnel_icon_catalog_snapshot.h"
#include "markers/tarnel_icon_semantic_ids.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace korvane;
using Source = ViewerTarnelDoorGlyphPainter::Source;

namespace {

// Black on the left half of its box, so a turn shows where the black went.
const char *const kLeftHalfSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">)"
    R"(<rect x="0" y="0" width="5" height="10" fill="#000000"/></svg>)";
const char *const kBrokenSvg = "<svg><rect";

ViewerTarnelDoor doorOf(Json json)
{
    return { std::move(json) };
}

Json doorJson(double rotation)
{
    return { { "id", "d1" }, { "kind", "door" }, { "rotation", rotation } };
}

// A catalog that answers every variant the same way, and counts the questions.
struct FakeCatalog
{
    TarnelIconResolution answer = TarnelIconResolution::missing();
    // resolver() is const, so its lambda holds a pointer to a const catalog and could not append
    // here without mutable.
    mutable QStringList asked;

    TarnelDoorVariantResolver resolver() const
    {
        // The lambda keeps a pointer to the catalog, not a copy, so the catalog must outlive the
        // resolver.
        return [this](const QString &id) {
            asked.append(id);
            return answer;
        };
    }
};

TarnelIconResolution foundArtwork(const char *svg)
{
    return { TarnelIconResolutionState::found,
        TarnelCatalogArtwork{ QStringLiteral("door.glass"), QString::fromUtf8(svg), {} } };
}

QImage paintedGlyph(const ViewerTarnelDoorGlyphPainter &glyph)
{
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; once it is cleared, alpha found later was put there by
    // the glyph.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The box is 40 pixels wide for a 10-unit viewBox, so the black 5 units cover x from 0 to 20
    // when unturned.
    glyph.paint(painter, QRectF(0, 0, 40, 40));
    return image;
}

bool isInked(const QImage &image, int x, int y)
{
    return qAlpha(image.pixel(x, y)) > 200;
}

} // namespace

// The tombstoned answer ends the choice: neither the door's own valid SVG nor the built scene
// takes its place.
TEST(ViewerTarnelDoorGlyph, WithdrawnVariantDrawsNothingEvenWithItsOwnGlyph)
{
    Json json = doorJson(0);
    json["doorSpec"] = { { "type", "glass" } };
    json["glyphSvg"] = kLeftHalfSvg;
    FakeCatalog catalog{ TarnelIconResolution::tombstoned() };
    const auto glyph = ViewerTarnelDoorGlyphPainter::choose(doorOf(json), catalog.resolver());
    EXPECT_EQ(glyph.source(), Source::nothing);
    EXPECT_EQ(catalog.asked, QStringList{ tarnelDoorVariantAlias(json["doorSpec"]) });
    EXPECT_FALSE(isInked(paintedGlyph(glyph), 5, 20));
    EXPECT_EQ(ViewerTarnelDoorGlyph(doorOf(json)).sizeHint(), QSize(56, 56)); // no catalog here
}

TEST(ViewerTarnelDoorGlyph, CatalogArtworkTurnsWithTheDoor)
{
    Json json = doorJson(90);
    json["doorSpec"] = { { "type", "glass" } };
    json["glyphSvg"] = kLeftHalfSvg;
    FakeCatalog catalog{ foundArtwork(kLeftHalfSvg) };
    const auto glyph = ViewerTarnelDoorGlyphPainter::choose(doorOf(json), catalog.resolver());
    EXPECT_EQ(glyph.source(), Source::catalogArtwork);
    EXPECT_EQ(glyph.svgRotation(), 90);
    // A quarter turn clockwise takes the left half to the top.
    const QImage image = paintedGlyph(glyph);
    // Turned clockwise, a point (x, y) of the 40-pixel box lands at (40 - y, x): the inked (5, 20)
    // goes to (20, 5) and the blank (35, 20) to (20, 35).
    EXPECT_TRUE(isInked(image, 20, 5));
    EXPECT_FALSE(isInked(image, 20, 35));
}

TEST(ViewerTarnelDoorGlyph, BrokenArtworkShowsTheDoorsGlyphUnturned)
{
    Json json = doorJson(90);
    json["doorSpec"] = { { "type", "glass" } };
    json["glyphSvg"] = kLeftHalfSvg;
    // The catalog reports this artwork as found; it is the SVG that cannot be read, and the choice
    // then moves on to the door's own glyph.
    FakeCatalog catalog{ foundArtwork(kBrokenSvg) };
    const auto glyph = ViewerTarnelDoorGlyphPainter::choose(doorOf(json), catalog.resolver());
    EXPECT_EQ(glyph.source(), Source::doorGlyph);
    EXPECT_EQ(glyph.svgRotation(), 0);
    const QImage image = paintedGlyph(glyph);
    EXPECT_TRUE(isInked(image, 5, 20));
    EXPECT_FALSE(isInked(image, 35, 20));
}

TEST(ViewerTarnelDoorGlyph, FallsBackToTheBuiltScene)
{
    // Each extra is merged over the base door. The last case has both a doorSpec type and a plain
    // type, and the settings win: doubleLeaf, not sliding. With neither, the type is wrapFrame.
    const struct
    {
        const char *name;
        Json extra;
        bool withCatalog;
        TarnelFloorPlanDoorType type;
    } cases[] = {
        { "type only, no catalog", { { "type", "sliding" } }, false,
            TarnelFloorPlanDoorType::sliding },
        { "nothing at all", Json::object(), true, TarnelFloorPlanDoorType::wrapFrame },
        { "broken own glyph", { { "glyphSvg", kBrokenSvg }, { "type", "furniture" } }, false,
            TarnelFloorPlanDoorType::furniture },
        { "settings the catalog lacks",
            { { "doorSpec", { { "type", "double_leaf" } } }, { "type", "sliding" } }, true,
            TarnelFloorPlanDoorType::doubleLeaf },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Json json = doorJson(180);
        json.update(testCase.extra);
        FakeCatalog catalog;
        const auto glyph = ViewerTarnelDoorGlyphPainter::choose(
            doorOf(json), testCase.withCatalog ? catalog.resolver() : TarnelDoorVariantResolver{});
        EXPECT_EQ(glyph.source(), Source::scene);
        EXPECT_EQ(glyph.doorSettings().type, testCase.type);
        EXPECT_EQ(glyph.rotation(), 180);
        // Only a door with settings has a variant to ask the catalog for.
        EXPECT_EQ(catalog.asked.size(), json.contains("doorSpec") && testCase.withCatalog ? 1 : 0);

        // The widget stands outside a catalog scope, even in the cases that gave the painter a
        // catalog, and must still reach the same scene.
        ViewerTarnelDoorGlyph widget(doorOf(json));
        const auto *scene = widget.findChild<TarnelFloorPlanDoorGlyph *>();
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->doorSettings().type, testCase.type);
        EXPECT_EQ(scene->rotation(), 180);
    }
}

TEST(ViewerTarnelDoorGlyph, ChoosesAgainWhenTheCatalogChanges)
{
    Json json = doorJson(0);
    json["doorSpec"] = { { "type", "glass" } };
    const QString variant = tarnelDoorVariantAlias(json["doorSpec"]);

    auto transport = std::make_unique<korvane::testing::FakeIconTransport>();
    // The raw pointer must be taken before the move, which empties transport and hands the object
    // to the controller.
    korvane::testing::FakeIconTransport *fake = transport.get();
    TarnelIconCatalogController controller(std::move(transport), std::nullopt);
    auto *glyph = new ViewerTarnelDoorGlyph(doorOf(json));
    TarnelIconCatalogScope scope(glyph);
    scope.setController(&controller);
    EXPECT_EQ(glyph->glyph().source(), Source::scene); // nothing installed yet

    QFuture<bool> refreshed = controller.refresh();
    // refresh() answers through a future, so the request must have reached the transport before
    // the fake can answer it.
    ASSERT_TRUE(korvane::testing::waitUntil([&] { return !fake->requests.isEmpty(); }));
    // The variant stands in the last list given to the catalog, and the door that showed the scene
    // must then draw nothing and ask for no room.
    fake->answer(
        TarnelIconCatalogRead::document(korvane::testing::catalogBytes(1, {}, { variant })));
    ASSERT_TRUE(korvane::testing::resultOf(refreshed));
    EXPECT_EQ(glyph->glyph().source(), Source::nothing);
    EXPECT_EQ(glyph->sizeHint(), QSize(0, 0));
}
