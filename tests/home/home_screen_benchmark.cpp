// One frame of the home screen while it scrolls: 200 cloud project cards with their pictures
// in the welcome panel on the backdrop, the same frame drawn once with the surfaces' shadows and
// once without them, interleaved step by step. Only the repaints are timed. With shadows it
// should cost at most 1.5 times the frame without. Run by hand:
// build/tests/home/home_screen_benchmark [frames].
#include "home/cloud_library_section.h"
#include "home/welcome_panel.h"
#include "look/viewer_tarnel_backdrop.h"
#include "look/viewer_theme_scope.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QScrollBar>
#include <QThreadPool>

#include <chrono>
#include <cstdio>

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

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    applyViewerTheme(app);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;

    ViewerTarnelBackdrop backdrop;
    auto *panel = new WelcomePanel(nullptr, &backdrop);
    backdrop.setChild(panel);
    backdrop.resize(1280, 720);
    backdrop.show();
    panel->setInputs(twoHundredCards());
    app.processEvents();
    QThreadPool::globalInstance()->waitForDone(); // every picture decoded once
    app.processEvents();

    QScrollBar *bar = panel->verticalScrollBar();
    double with = 0;
    double without = 0;
    for (int frame = 0; frame < frames; ++frame) {
        bar->setValue((frame * 97) % std::max(1, bar->maximum()));
        app.processEvents();
        // The visibility change settles before each timed repaint, so only drawing is timed.
        setShadowsShown(backdrop, true);
        app.processEvents();
        with += timedRepaint(backdrop);
        setShadowsShown(backdrop, false);
        app.processEvents();
        without += timedRepaint(backdrop);
    }
    with /= frames;
    without /= frames;
    std::printf(
        "200 cloud cards with pictures scrolling on the home screen: %.2f ms per frame\n", with);
    std::printf("the same without surface shadows: %.2f ms per frame\n", without);
    std::printf("ratio: %.2f (at most 1.5 wanted)\n", without > 0 ? with / without : 0.0);
    return 0;
}
