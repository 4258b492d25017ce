/*
 * Saves pictures of the project tree, its menus and the capture information dialog, once in the
 * light and once in the dark theme. Each test takes the house inputs, gives the captures real
 * image files, puts the widget into a host window with the brightness under test, lets events run
 * and then saves the picture under a name that ends in the theme. One tree passes through several
 * states in a row, so each picture builds on the inputs and choices left by the step before. Apart
 * from checking that a menu really opened, the tests leave judging to whoever looks at the
 * pictures.
 */
#include "shell/tree/korvane_project_tree.h"

#include "look/accessibility_settings.h"
#include "look/viewer_downward_menu.h"
#include "look/viewer_modal_dialog.h"
#include "look/viewer_theme_scope.h"
#include "shell/tree/capture_information.h"
#include "shell/tree/project_tree_capture_tile.h"
#include "shell/tree/project_tree_menus.h"
#include "support/gallery.h"
#include "tree_fixture.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace korvane::testing;
using namespace Qt::StringLiterals;

const QString kFolder = u"project-tree"_s;

QString brightnessName(Brightness brightness)
{
    return brightness == Brightness::dark ? u"dark"_s : u"light"_s;
}

// Photos on disk for the tiles, one colour each.
void writePhotos(ViewerProjectPackage &package, const QTemporaryDir &dir)
{
    // The hue grows by 47 degrees before each use, so the photos get 47, 94, 141 and so on. The
    // seven captures of the house end at 329, which is still below 360, so no two share a colour.
    int hue = 0;
    for (ViewerCapture &capture : package.captures) {
        QImage photo(160, 120, QImage::Format_RGB32);
        photo.fill(QColor::fromHsv((hue += 47) % 360, 90, 210));
        const QString path = dir.filePath(capture.capture.id + u".png"_s);
        photo.save(path);
        // This replaces the fixture's path to a file that isn't there. The media type and the
        // pixel size are set to match the PNG just written, since treeCapture filled in 4032 x
        // 3024.
        capture.sourcePath = path;
        capture.mediaType = u"image/png"_s;
        capture.capture.imageWidth = 160;
        capture.capture.imageHeight = 120;
    }
}

// A menu is a top-level widget and not a child of the tree, so it is looked up across the
// application. Hidden menus are passed over, and the result is null when none is showing.
ViewerDownwardMenu *openMenu()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *menu = dynamic_cast<ViewerDownwardMenu *>(top); menu && menu->isVisible()) {
            return menu;
        }
    }
    return nullptr;
}

class ProjectTreeGallery : public ::testing::TestWithParam<Brightness>
{
protected:
    // The theme belongs to the application object, so applying it once per suite is enough. The
    // brightness differs per test and is set on the host in frame.
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }
    // Menus and chevrons stand still for the pictures.
    void SetUp() override
    {
        AccessibilitySettings::instance()->setFlags(AccessibilityFlags{ true, false });
    }
    // The accessibility settings are one shared instance, so the override has to be lifted here or
    // it would reach the tests that run afterwards in the same process.
    void TearDown() override { AccessibilitySettings::instance()->setFlags(std::nullopt); }

    // Adding the tree to the layout makes the host its parent. The returned pointer therefore owns
    // the tree as well, and a test must not delete the tree itself.
    std::unique_ptr<QWidget> frame(KorvaneProjectTree *tree, int height)
    {
        auto host = std::make_unique<QWidget>();
        setThemeBrightness(host.get(), GetParam());
        host->setAutoFillBackground(true);
        auto *layout = new QHBoxLayout(host.get());
        layout->setContentsMargins(8, 8, 8, 8);
        layout->addWidget(tree);
        host->resize(170, height);
        host->show();
        return host;
    }

    // Handling one event can post others, such as layout requests and repaints, so the queue is
    // run several times. The fixed count keeps the wait bounded even if events keep coming.
    void settle()
    {
        for (int round = 0; round < 20; ++round) {
            QApplication::processEvents();
        }
    }

    // The callbacks made by houseTreeInputs hold a reference to this log. As a fixture member it
    // outlives the host and tree, which are local to the test body.
    TreeCalls calls;
    QTemporaryDir dir;
};

TEST_P(ProjectTreeGallery, TreesAndTiles)
{
    const QString suffix = brightnessName(GetParam());
    KorvaneProjectTreeInputs inputs = houseTreeInputs(calls);
    writePhotos(inputs.package, dir);
    auto *tree = new KorvaneProjectTree(inputs);
    auto host = frame(tree, 1320);
    // Sections are named by kind and record id, such as space-garage, while the archive has a bare
    // name. These are the same ids that captureContainerIds gives.
    for (const QString &node :
        { u"space-garage"_s, u"folder-kitchen"_s, u"folder-managed"_s, u"archive"_s }) {
        tree->setSectionOpen(node, true);
    }
    settle();
    saveGallery(*host, u"tree-all-floors-"_s + suffix, kFolder);

    // One picture covers the selected capture, the compact form, the linked capture and the drop
    // target together, each on a record of its own so that the marks don't overlap.
    inputs.selectedCaptureId = u"linked"_s;
    inputs.compact = true;
    inputs.linkedCaptureId = u"garage-1"_s;
    inputs.photoDropTarget = KorvaneProjectPhotoDropTarget{ u"kitchen-space"_s };
    tree->setInputs(inputs);
    settle();
    saveGallery(*host, u"tree-compact-marked-drop-"_s + suffix, kFolder);

    // The same inputs object is reused, so the compact form and both marks must be taken back by
    // hand. The selection of the capture "linked" stays.
    inputs.compact = false;
    inputs.photoDropTarget.reset();
    inputs.linkedCaptureId.reset();
    tree->setInputs(inputs);
    tree->selectFloor(u"ground"_s);
    settle();
    saveGallery(*host, u"tree-one-floor-"_s + suffix, kFolder);

    // Only the capture "loose" in the house has no floor, so it is the one this choice is about.
    tree->selectFloor(u"__unassigned__"_s);
    settle();
    saveGallery(*host, u"tree-without-floor-"_s + suffix, kFolder);

    // Fresh inputs without edit rights come with the fixture's missing image paths, so the package
    // with the written photos is put back in.
    KorvaneProjectTreeInputs readOnly = houseTreeInputs(calls, false);
    readOnly.package = inputs.package;
    tree->setInputs(readOnly);
    settle();
    saveGallery(*host, u"tree-read-only-"_s + suffix, kFolder);
}

TEST_P(ProjectTreeGallery, MenusAndInformation)
{
    const QString suffix = brightnessName(GetParam());
    KorvaneProjectTreeInputs inputs = houseTreeInputs(calls);
    writePhotos(inputs.package, dir);
    auto *tree = new KorvaneProjectTree(inputs);
    auto host = frame(tree, 520);
    host->resize(420, 520);
    settle();

    // Generic, so that the capture and folder entry lists both fit as long as their entries have
    // text, icon and enabled. A failed ASSERT_NE leaves only this lambda, and the test goes on
    // with the next menu.
    const auto showMenu = [&](const auto &entries, const QString &name) {
        QList<std::pair<QString, std::optional<char16_t>>> items;
        QList<bool> enabled;
        for (const auto &entry : entries) {
            items.append({ entry.text, entry.icon });
            enabled.append(entry.enabled);
        }
        showTreeMenu(tree, items, enabled, QPointF(60, 80), [](std::optional<int>) {});
        settle();
        ViewerDownwardMenu *menu = openMenu();
        ASSERT_NE(menu, nullptr);
        saveGalleryImage(renderWithPopup(*host, menu), name + suffix, kFolder);
        // openMenu takes the first visible menu it meets, so this one is closed and its events are
        // run before another is opened.
        menu->finish(std::nullopt);
        settle();
    };
    showMenu(captureMenuEntries(inputs, *inputs.package.captureById(u"linked"_s), false),
        u"menu-capture-"_s);
    // Index 2 is the structure-managed folder "managed" of the house.
    showMenu(folderMenuEntries(inputs, inputs.package.folders.at(2)), u"menu-folder-"_s);

    ViewerModalDialog *dialog = makeCaptureInformationDialog(
        inputs.package, *inputs.package.captureById(u"kitchen-1"_s), true, host.get());
    dialog->resize(420, 620);
    dialog->show();
    settle();
    saveGallery(*dialog, u"information-dialog-"_s + suffix, kFolder);
    delete dialog;
}

// The theme name becomes the end of the test name, where GoogleTest accepts only letters, digits
// and underscores, and each must be unique.
INSTANTIATE_TEST_SUITE_P(Themes, ProjectTreeGallery,
    ::testing::Values(Brightness::light, Brightness::dark),
    [](const auto &info) { return brightnessName(info.param).toStdString(); });

} // namespace
} // namespace korvane
