// Time of one frame of the project grid while it scrolls: 200 folder cards in the cards layout
// on the backdrop, once as they are and once with the surfaces' shadows hidden. Only the
// repaint after each scroll step is timed. The grid should cost at most 1.5 times its frame
// without shadows. Run by hand: build/tests/library/library_grid_benchmark [frames].
#include "library/viewer_project_grid.h"
#include "look/viewer_tarnel_backdrop.h"
#include "look/viewer_theme_scope.h"
#include "support/benchmark_main.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <chrono>
#include <cstdio>

using namespace korvane;

namespace {

std::shared_ptr<const ViewerProjectPackage> twoHundredFolders()
{
    auto package = std::make_shared<ViewerProjectPackage>();
    package->project.id = QStringLiteral("benchmark");
    for (int i = 0; i < 200; ++i) {
        KorvaneFolder folder;
        folder.id = QStringLiteral("f%1").arg(i);
        folder.projectId = package->project.id;
        folder.name = QStringLiteral("Prostor %1").arg(i + 1);
        folder.sortOrder = i;
        folder.storedOrigin = KorvaneFolderOrigin::korvane;
        package->folders.append(folder);
    }
    return package;
}

double millisecondsPerFrame(QApplication &app, int frames, bool shadows)
{
    ViewerTarnelBackdrop backdrop;
    auto *grid = new ViewerProjectGrid(
        { .package = twoHundredFolders(), .folderLayout = ViewerFolderLayout::cards });
    backdrop.setChild(grid);
    backdrop.resize(1280, 720);
    backdrop.show();
    app.processEvents();
    QScrollBar *bar = grid->body()->verticalScrollBar();
    double total = 0;
    for (int frame = 0; frame < frames; ++frame) {
        bar->setValue((frame * 37) % std::max(1, bar->maximum()));
        app.processEvents();
        if (!shadows) {
            for (QWidget *shadow :
                backdrop.findChildren<QWidget *>(QStringLiteral("viewer-surface-shadow"))) {
                shadow->hide();
            }
        }
        const auto start = std::chrono::steady_clock::now();
        backdrop.repaint();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
    }
    return total / frames;
}

} // namespace

int main(int argc, char **argv)
{
    testing::drawOffscreenUnlessAsked();
    QApplication app(argc, argv);
    applyViewerTheme(app);
    const int frames = testing::countArgument(argc, argv, 1, 60);
    const double with = millisecondsPerFrame(app, frames, true);
    const double without = millisecondsPerFrame(app, frames, false);
    std::printf("200 folder cards scrolling on the backdrop: %.2f ms per frame\n", with);
    std::printf("the same without surface shadows: %.2f ms per frame\n", without);
    std::printf("ratio: %.2f (at most 1.5 wanted)\n", without > 0 ? with / without : 0.0);
    return 0;
}
