/*
 * Checks the layer rail's swatches, its buttons, the entries of its display menu and the colour of
 * the review layer. The tests fill their inputs by hand and either build a rail and query its
 * widgets, or call the free functions for menu entries and swatch colour with no widget at all. An
 * absent callback matters as much as a present one: it leaves a button out or a menu entry
 * disabled.
 */
#include "shell/chrome/viewer_layer_rail.h"

#include "look/viewer_theme_scope.h"
#include "shell/swatch/viewer_layer_swatch.h"

#include <QApplication>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;

MeasurementDocument oneLayerDocument()
{
    MeasurementDocument document = MeasurementDocument::createEmpty(u"photo"_s, Instant{});
    const QString layer = document.layers.front().id;
    MeasurementLine line;
    line.layerId = layer;
    document.lines.push_back(line);
    // Both lines are identical copies, yet each counts: 2 lines, 1 area, 1 note and 1 marker give
    // the 5 elements expected of the swatch.
    document.lines.push_back(line);
    SketchArea area;
    area.layerId = layer;
    document.areas.push_back(area);
    SketchTextNote note;
    note.layerId = layer;
    document.textNotes.push_back(note);
    SketchMarker marker;
    marker.layerId = layer;
    document.markers.push_back(marker);
    return document;
}

class LayerRailTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }
};

TEST_F(LayerRailTest, oneSwatchCountsEveryElementOfItsLayer)
{
    ViewerLayerRailInputs inputs;
    inputs.document = oneLayerDocument();
    inputs.visibleLayerIds = { inputs.document.layers.front().id };
    QStringList calls;
    inputs.onSetLayerVisible = [&](const QString &id, bool visible) {
        calls.append(id + (visible ? u" on"_s : u" off"_s));
    };
    ViewerLayerRail rail(inputs);
    ASSERT_EQ(rail.swatches().size(), 1);
    EXPECT_EQ(rail.swatches().first()->config().elementCount, 5);
    EXPECT_EQ(rail.swatches().first()->objectName(),
        u"layer-double-click-"_s + inputs.document.layers.front().id);
    // The layer is in the visible list, so a toggle asks for the opposite and reports "off".
    rail.swatches().first()->config().onToggle();
    EXPECT_EQ(calls, QStringList{ inputs.document.layers.front().id + u" off"_s });
    EXPECT_FALSE(rail.swatches().first()->config().onEditLayer); // not editing
}

TEST_F(LayerRailTest, buttonsFollowTheGivenActions)
{
    ViewerLayerRailInputs inputs;
    inputs.document = oneLayerDocument();
    {
        // The inner scope destroys this rail before the inputs change and a second one is built.
        ViewerLayerRail rail(inputs);
        EXPECT_EQ(rail.findChild<QToolButton *>(u"measurement-info-button"_s), nullptr);
        EXPECT_EQ(rail.findChild<QToolButton *>(u"viewer-review-toggle"_s), nullptr);
        EXPECT_EQ(rail.findChild<QToolButton *>(u"editor-add-layer"_s), nullptr);
        // The display menu button needs no callback to be there, unlike the three above.
        EXPECT_NE(rail.findChild<QToolButton *>(u"layer-display-menu"_s), nullptr);
    }
    inputs.onShowMeasurementDetails = [] {};
    inputs.onToggleReview = [] {};
    inputs.reviewOpen = true;
    inputs.canEdit = true;
    inputs.onAddLayer = [] {};
    ViewerLayerRail rail(inputs);
    EXPECT_NE(rail.findChild<QToolButton *>(u"measurement-info-button"_s), nullptr);
    EXPECT_TRUE(rail.findChild<QToolButton *>(u"viewer-review-toggle"_s)->isChecked());
    EXPECT_NE(rail.findChild<QToolButton *>(u"editor-add-layer"_s), nullptr);
}

TEST_F(LayerRailTest, displayMenuDisablesEntriesWithoutTheirAction)
{
    ViewerLayerRailInputs inputs;
    inputs.document = oneLayerDocument();
    inputs.onShowAllLayers = [] {};
    inputs.onRestoreLayerVisibility = [] {};
    QStringList enabled;
    QStringList keys;
    // All four entries are listed here though two have no action; the empty action is what marks
    // an entry as disabled.
    for (const ViewerLayerDisplayEntry &entry : viewerLayerDisplayEntries(inputs)) {
        keys.append(entry.key);
        if (entry.action) {
            enabled.append(entry.key);
        }
    }
    EXPECT_EQ(keys,
        (QStringList{ u"show-all-layers"_s, u"restore-layer-visibility"_s, u"hide-selected-lines"_s,
            u"show-all-lines"_s }));
    // No selected lines and no hidden lines: neither line entry can be chosen.
    EXPECT_EQ(enabled, (QStringList{ u"show-all-layers"_s, u"restore-layer-visibility"_s }));
}

TEST_F(LayerRailTest, reviewLayerKeepsItsIndigo)
{
    SketchLayer review;
    review.id = u"korvane-review-missing"_s;
    review.customColorHex = u"#00FF00"_s;
    review.opacity = 0.5;
    const QColor color = viewerLayerSwatchColor(review);
    // The mask drops the opaque alpha byte that rgb() puts on top: 0xFF5D5FEF becomes 0x5D5FEF.
    // The custom green is ignored for this layer, but its opacity still arrives as alpha, within
    // 0.01 for rounding.
    EXPECT_EQ(color.rgb() & 0xFFFFFF, 0x5D5FEFu);
    EXPECT_NEAR(color.alphaF(), 0.5, 0.01);
}

} // namespace
} // namespace korvane
