/*
 * Renders the editor's toolbars, panels, menu and dialogs from fixed sample data and saves each
 * for a person to look at. Most tests build a widget in one chosen state and hand it to shoot,
 * which frames it on a backdrop, lets it settle and saves it under its own name in a shared
 * folder. The layer menu and the layer dialogs are windows over a host widget, so that test shows,
 * waits and saves by itself. The pictures are the result here: only the menu test states
 * expectations of its own.
 */
#include "workspace/editor/editor_panel.h"
#include "workspace/editor/editor_toolbar.h"
#include "workspace/editor/layer_context_menu.h"
#include "workspace/editor/layer_editor_dialog.h"
#include "workspace/editor/measurement_details_panel.h"
#include "workspace/editor/photo_info_view.h"
#include "workspace/editor/right_panel.h"

#include "inspector_fixture.h"
#include "look/viewer_downward_menu.h"
#include "look/viewer_tarnel_backdrop.h"
#include "look/viewer_theme_scope.h"
#include "shell/swatch/viewer_layer_swatch.h"
#include "support/event_waits.h"
#include "support/gallery.h"

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using namespace korvane::testing;

const QString kFolder = u"workspace-editor"_s;

class EditorGallery : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, since the theme belongs to the whole
    // application and qApp must already exist by then.
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }

    // Shows `content` on the backdrop at `size` and saves it.
    void shoot(QWidget *content, const QString &name, QSize size)
    {
        ViewerTarnelBackdrop backdrop;
        auto *holder = new QWidget;
        auto *layout = new QVBoxLayout(holder);
        // The layout makes the content a child of holder, so callers pass a fresh widget and must
        // neither delete it nor use it again afterwards.
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(content);
        backdrop.setChild(holder);
        backdrop.resize(size);
        backdrop.show();
        // The condition never holds, so the wait ends only at its limit; that gives the shown
        // widget time to lay out and paint before it is saved.
        runUntil([] { return false; }, 50);
        saveGallery(backdrop, name, kFolder);
    }
};

TEST_F(EditorGallery, Toolbars)
{
    EditorToolbarFacts select;
    select.canUndo = true;
    select.hasSelection = true;
    select.hasDirtyEdits = true;
    select.cloudOwner = true;
    shoot(new EditorToolbar(editorToolbarControls(select), {}), u"toolbar-select"_s, { 980, 110 });
    EditorToolbarFacts area;
    area.tool = ViewerEditorTool::area;
    // Two points do not make an area yet: the toolbar tests find the finish button disabled at two
    // and enabled at three.
    area.areaDraftPoints = 2;
    shoot(new EditorToolbar(editorToolbarControls(area), {}), u"toolbar-area"_s, { 980, 110 });
}

TEST_F(EditorGallery, EditorPanels)
{
    auto editor = inspectorController();
    // The inputs hold a plain pointer to the controller, so editor has to outlive the panels. The
    // same inputs serve again below because each new panel reads the selection the controller has
    // by then.
    EditorPanelInputs inputs{ true, true, editor.get(), {} };
    shoot(new EditorPanel(inputs), u"editor-panel-no-selection"_s, { 304, 640 });
    editor->select(SketchSelection{ SketchElementKind::line, 0 });
    // The update goes to the selected line, so it has to follow the select call above.
    editor->updateSelectedLine({ .isApproximate = true });
    shoot(new EditorPanel(inputs), u"editor-panel-line"_s, { 304, 860 });
    editor->select(SketchSelection{ SketchElementKind::marker, 0 });
    shoot(new EditorPanel(inputs), u"editor-panel-marker"_s, { 304, 760 });
    // With no controller and the second flag off, the panel shows its invitation to edit instead
    // of the tools.
    shoot(new EditorPanel(EditorPanelInputs{ true, false, nullptr, {} }),
        u"editor-panel-invitation"_s, { 304, 400 });
}

TEST_F(EditorGallery, RightPanel)
{
    auto editor = inspectorController();
    auto *rail = new QWidget;
    auto *column = new QVBoxLayout(rail);
    // QColor ignores the alpha bits of a plain RGB number, so these colours are opaque although
    // their top byte is zero.
    const QColor colors[] = { QColor(0x1e88e5), QColor(0x43a047), QColor(0xfb8c00) };
    for (int i = 0; i < 3; ++i) {
        ViewerLayerSwatchConfig config;
        config.layerId = QString::number(i);
        config.name = u"Sloj"_s;
        config.color = colors[i];
        // Only the middle swatch is hidden, so both looks appear side by side in one picture.
        config.visible = i != 1;
        column->addWidget(new ViewerLayerSwatch(config));
    }
    // The stretch takes the spare height, which keeps the swatches together at the top of the
    // rail.
    column->addStretch(1);
    shoot(new RightPanel(rail, new EditorPanel({ true, true, editor.get(), {} }), false),
        u"right-panel"_s, { 380, 640 });
}

TEST_F(EditorGallery, PhotoInformationExpanded)
{
    ViewerCapture capture;
    capture.capture.id = u"cap"_s;
    capture.capture.photoName = u"Kuhinja – severna stena"_s;
    capture.capture.originalFileName = u"IMG_2041.jpg"_s;
    capture.capture.roomName = u"Kuhinja"_s;
    capture.capture.imageWidth = 4032;
    capture.capture.imageHeight = 3024;
    capture.mediaType = u"image/jpeg"_s;
    capture.byteLength = 3481234;
    // Four characters and sixty zeros give 64, the length of a SHA-256 in hexadecimal, so the row
    // is as wide as with a real hash.
    capture.sha256 = u"9f2c"_s + QString(60, u'0');
    ViewerProjectPackage package;
    package.project.name = u"Hiša Novak"_s;
    package.project.address = u"Cesta 12, Ljubljana"_s;
    package.sha256 = u"ab12"_s + QString(60, u'7');
    PhotoInfoInputs inputs;
    inputs.capture = capture;
    // Only the address is kept, so package has to stay alive while inputs is in use.
    inputs.package = &package;
    inputs.document = inspectorController()->document();
    inputs.selection = SketchSelection{ SketchElementKind::line, 0 };
    inputs.metadata.cameraMake = u"Canon"_s;
    inputs.metadata.cameraModel = u"EOS R6"_s;
    // 0.008 s is 1/125 s.
    inputs.metadata.exposureTimeSeconds = 0.008;
    inputs.metadata.fNumber = 2.8;
    inputs.metadata.isoSpeed = 400;
    inputs.metadata.latitude = 46.056946;
    inputs.metadata.longitude = 14.505751;
    const QList<PhotoInfoSectionData> sections = photoInfoSections(inputs);
    // The panel opens the sections whose storage keys are in this set; filling it from the
    // sections themselves opens them all, whatever sections the inputs produced.
    auto expanded = std::make_shared<QSet<QString>>();
    for (const PhotoInfoSectionData &section : sections) {
        expanded->insert(section.storageKey);
    }
    shoot(
        new PhotoInfoPanel(sections, expanded, {}), u"photo-information-expanded"_s, { 620, 2000 });
    // The same sections with an empty set, so nothing is expanded and a much lower picture is
    // enough.
    shoot(new PhotoInfoPanel(sections, std::make_shared<QSet<QString>>(), {}),
        u"photo-information-collapsed"_s, { 620, 760 });
}

TEST_F(EditorGallery, MeasurementDetails)
{
    const struct
    {
        // An empty reference stands for a measurement whose laser reference is not known; the name
        // keeps the three pictures apart.
        std::optional<MeasurementLaserReference> reference;
        QString name;
    } cases[] = { { MeasurementLaserReference::front, u"front"_s },
        { MeasurementLaserReference::rear, u"rear"_s }, { std::nullopt, u"unknown"_s } };
    for (const auto &item : cases) {
        MeasurementLine line;
        line.id = u"l"_s;
        // Stored in millimetres and shown in centimetres: 1250.5 mm is 125.05 cm.
        line.valueMm = 1250.5;
        line.displayUnit = MeasurementUnit::centimeter;
        line.source = MeasurementSource::bluetooth;
        line.laserReference = item.reference;
        SketchLayer layer;
        layer.name = u"Stene"_s;
        shoot(new MeasurementDetailsPanel(line, true, layer, Instant::now(), {}),
            u"measurement-details-"_s + item.name, { 480, 380 });
    }
}

TEST_F(EditorGallery, LayerMenuAndEditors)
{
    QWidget window;
    window.resize(640, 520);
    window.show();
    SketchLayer layer;
    layer.id = u"b"_s;
    layer.name = u"Okna"_s;
    layer.color = SketchLineColor::orange;
    layer.opacity = 0.6;
    QList<ViewerMenuEntry> entries;
    for (const LayerContextEntry &entry : layerContextEntries(layer, 3, true)) {
        entries.append({ int(entry.action), entry.text, entry.enabled, 48, entry.glyph, false });
    }
    ViewerDownwardMenuOptions options;
    // A rectangle without width or height anchors the menu to a point, (40, 40).
    options.anchorRect = QRectF(40, 40, 0, 0);
    ViewerDownwardMenu *menu = showViewerDownwardMenu(&window, entries, options, {});
    ASSERT_TRUE(menu);
    // Saving before the opening animation ends would catch the menu half open.
    runUntil([menu] { return !menu->isAnimating(); }, 2000);
    saveGallery(*menu, u"layer-menu"_s, kFolder);
    // The menu deletes itself once its exit has played; the test waits for it.
    const QPointer<ViewerDownwardMenu> shown = menu;
    menu->finish(std::nullopt);
    // QPointer turns null when the menu is destroyed, so the condition never touches a deleted
    // object.
    EXPECT_TRUE(runUntil([&shown] { return shown.isNull(); }, 5000));

    // Both dialogs are declared after their parent window and so are destroyed before it; in the
    // other order the window would delete children that live on the stack.
    LayerEditorDialog added(std::nullopt, false, &window);
    added.show();
    runUntil([] { return false; }, 50);
    saveGallery(added, u"layer-editor-new"_s, kFolder);
    LayerEditorDialog edited(layer, true, &window);
    edited.show();
    runUntil([] { return false; }, 50);
    saveGallery(edited, u"layer-editor-existing"_s, kFolder);
}

} // namespace
} // namespace korvane
