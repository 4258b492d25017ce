// One frame of the home screen while it scrolls: 200 cloud project cards with their pictures
// in the welcome panel on the backdrop, the same frame drawn once with the surfaces' shadows and
// once without them, interleaved step by step. Only the repaints are timed. With shadows it
// should cost at most 1.5 times the frame without. Run by hand:
// build/tests/home/home_screen_benchmark [frames].
#include "base/background_work.h"
#include "home/cloud_library_section.h"
#include "home/welcome_panel.h"
#include "look/viewer_tarnel_backdrop.h"
#include "look/viewer_theme_scope.h"
#include "support/benchmark_main.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QScrollBar>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace korvane;

namespace {

QByteArray pictureOf(int index)
{
    QImage image(720, 405, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((index * 37) % 360, 90, 170));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

WelcomePanelInputs twoHundredCards()
{
    WelcomePanelInputs inputs;
    inputs.hasCloud = true;
    CloudLibrarySectionInputs &cloud = inputs.cloud;
    cloud.account = ViewerCloudAccount{ QStringLiteral("owner"), QStringLiteral("a@example.si") };
    cloud.expanded = true;
    cloud.loaded = true;
    for (int i = 0; i < 200; ++i) {
        ViewerCloudProject project;
        project.projectId = QStringLiteral("p%1").arg(i);
        project.projectName = QStringLiteral("Projekt %1").arg(i + 1);
        project.latestBackup.userId = QStringLiteral("owner");
        project.latestBackup.projectUpdatedAt = Instant::fromMilliseconds(1700000000000 + i);
        cloud.projects.append(project);
        cloud.previews.insert(project.projectId, { {}, 1 + i % 30, pictureOf(i) });
    }
    return inputs;
}

void setShadowsShown(QWidget &root, bool shown)
{
    for (QWidget *shadow : root.findChildren<QWidget *>(QStringLiteral("viewer-surface-shadow"))) {
        shadow->setVisible(shown);
    }
}

double timedRepaint(QWidget &root)
{
    const auto start = std::chrono::steady_clock::now();
    root.repaint();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times.empty() ? 0 : times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    testing::drawOffscreenUnlessAsked();
    QApplication app(argc, argv);
    applyViewerTheme(app);
    const int frames = testing::countArgument(argc, argv, 1, 60);

    ViewerTarnelBackdrop backdrop;
    auto *panel = new WelcomePanel(nullptr, &backdrop);
    backdrop.setChild(panel);
    backdrop.resize(1280, 720);
    backdrop.show();
    panel->setInputs(twoHundredCards());
    app.processEvents();
    korvane::backgroundPool()->waitForDone(); // every picture decoded once
    app.processEvents();

    QScrollBar *bar = panel->verticalScrollBar();
    std::vector<double> with;
    std::vector<double> without;
    const auto timeFrames = [&](bool shadows, std::vector<double> &times) {
        // The visibility change settles, and the frame is drawn once untimed, so only drawing is
        // timed: the first repaint after showing or hiding 400 widgets also pays the toolkit's
        // bookkeeping of the change, which scrolling never does.
        setShadowsShown(backdrop, shadows);
        app.processEvents();
        backdrop.repaint();
        for (int i = 0; i < 3; ++i) {
            times.push_back(timedRepaint(backdrop));
        }
    };
    for (int frame = 0; frame < frames; ++frame) {
        bar->setValue((frame * 97) % std::max(1, bar->maximum()));
        app.processEvents();
        timeFrames(true, with);
        timeFrames(false, without);
    }
    // Medians: the raster engine hands large fills to a thread pool, whose wake-ups on a busy
    // machine add rare pauses of tens of milliseconds to either frame.
    const double withMedian = median(with);
    const double withoutMedian = median(without);
    std::printf("200 cloud cards with pictures scrolling on the home screen: %.2f ms per frame "
                "(median)\n",
        withMedian);
    std::printf("the same without surface shadows: %.2f ms per frame (median)\n", withoutMedian);
    std::printf(
        "ratio: %.2f (at most 1.5 wanted)\n", withoutMedian > 0 ? withMedian / withoutMedian : 0.0);
    return 0;
}
