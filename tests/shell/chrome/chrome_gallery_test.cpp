/*
 * Saves pictures of the two headers and of the layer rail with its display menu open, in a light
 * and a dark run. Each test fills an inputs struct, lets host() wrap the new widget in a themed
 * frame that is shown and laid out, and passes that frame to the gallery helpers with a name
 * ending in the brightness. The accessibility flags sit in a shared instance, so the fixture sets
 * them before a test and clears them after it.
 */
#include "shell/chrome/project_header.h"
#include "shell/chrome/viewer_layer_rail.h"

#include "chrome_records.h"
#include "look/accessibility_settings.h"
#include "look/viewer_downward_menu.h"
#include "look/viewer_theme_scope.h"
#include "support/gallery.h"

#include <QApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace korvane::testing;
using namespace Qt::StringLiterals;

const QString kFolder = u"workspace-chrome"_s;

class ChromeGallery : public ::testing::TestWithParam<Brightness>
{
protected:
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }
    void SetUp() override
    {
        AccessibilitySettings::instance()->setFlags(AccessibilityFlags{ true, false });
    }
    void TearDown() override { AccessibilitySettings::instance()->setFlags(std::nullopt); }
    QString suffix() const { return GetParam() == Brightness::dark ? u"dark"_s : u"light"_s; }

    // The caller owns the returned frame, and setParent() hands the child to it, so both go when
    // the pointer does. The 12 px margins take 24 from each dimension: a 900 by 80 frame offers a
    // header 876 by 56.
    std::unique_ptr<QWidget> host(QWidget *child, QSize size)
    {
        auto frame = std::make_unique<QWidget>();
        setThemeBrightness(frame.get(), GetParam());
        frame->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(frame.get());
        layout->setContentsMargins(12, 12, 12, 12);
        child->setParent(frame.get());
        layout->addWidget(child);
        frame->resize(size);
        frame->show();
        // Layout and show events can still be queued here; without this pass a picture could catch
        // the child before it has its final size.
        QApplication::processEvents();
        return frame;
    }
};

TEST_P(ChromeGallery, Headers)
{
    ProjectHeaderInputs inputs;
    inputs.package = headerPackage();
    inputs.captureCount = 12;
    inputs.selectedCapture = inputs.package.captures.first();
    inputs.onToggleGrid = [] {};
    inputs.onShowLibrary = [] {};
    inputs.onShowProjectOverview = [] {};
    inputs.onShowFloorOverview = [](const QString &) {};
    auto project = host(new ProjectHeader(inputs), { 900, 80 });
    saveGallery(*project, u"project-header-"_s + suffix(), kFolder);
    inputs.selectedCapture.reset();
    inputs.gridShown = true;
    auto grid = host(new ProjectHeader(inputs), { 900, 80 });
    saveGallery(*grid, u"project-header-grid-"_s + suffix(), kFolder);
    auto standalone = host(new StandaloneImageHeader(u"/home/ana/Slike/Kopalnica.jpg"_s,
                               headerPackage().captures.first(), false, [] {}),
        { 900, 86 });
    saveGallery(*standalone, u"standalone-header-"_s + suffix(), kFolder);
}

TEST_P(ChromeGallery, LayerRailWithItsMenu)
{
    ViewerLayerRailInputs inputs;
    inputs.document = MeasurementDocument::createEmpty(u"photo"_s, Instant{});
    SketchLayer second = inputs.document.layers.front();
    second.id = u"korvane-review-missing"_s;
    second.name = u"Manjkajoče mere"_s;
    inputs.document.layers.push_back(second);
    // The copied second layer stays out of the visible list, so one rail picture holds a shown and
    // a hidden layer.
    inputs.visibleLayerIds = { inputs.document.layers.front().id };
    inputs.isolatedLayerId = inputs.document.layers.front().id;
    inputs.onShowPhotoInfo = [] {};
    inputs.onToggleReview = [] {};
    inputs.onShowAllLayers = [] {};
    inputs.onRestoreLayerVisibility = [] {};
    inputs.canEdit = true;
    inputs.onAddLayer = [] {};
    auto *rail = new ViewerLayerRail(inputs);
    auto frame = host(rail, { 300, 520 });
    saveGallery(*frame, u"layer-rail-"_s + suffix(), kFolder);
    rail->openDisplayMenu();
    for (int round = 0; round < 20; ++round) {
        QApplication::processEvents();
    }
    // The menu is a top-level window and not a child of the frame, so it is looked for among all
    // of those, and a hidden menu is passed over.
    ViewerDownwardMenu *menu = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *found = dynamic_cast<ViewerDownwardMenu *>(top); found && found->isVisible()) {
            menu = found;
        }
    }
    ASSERT_NE(menu, nullptr);
    saveGalleryImage(renderWithPopup(*frame, menu), u"layer-rail-menu-"_s + suffix(), kFolder);
    menu->finish(std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Themes, ChromeGallery,
    ::testing::Values(Brightness::light, Brightness::dark), [](const auto &info) {
        return std::string(info.param == Brightness::dark ? "dark" : "light");
    });

} // namespace
} // namespace korvane
