// Processor time per frame of the launch intro over a window of surfaces, in the season (the
// decoration animated) and out of it. Each frame moves the intro to the next step of its 3.6 s
// at 60 frames a second, and the events run until the frame is due, so the window is painted
// and work in the background ends as it would on screen; the processor time counts every
// thread. Prints the time per frame for each stretch of the timeline and in all; checks nothing.
// Run by hand: build/tests/look/launch_intro_benchmark [passes]
#include "look/viewer_brand.h"
#include "look/viewer_launch_intro.h"
#include "look/viewer_tarnel_backdrop.h"
#include "look/viewer_tarnel_surface.h"
#include "look/viewer_theme_scope.h"
#include "seasonal/tarnel_christmas_scope.h"
#include "support/benchmark_main.h"

#include <QApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <ctime>
#include <memory>

using namespace korvane;

namespace {

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The app under the intro: a header with the lockup's destination over a grid of surfaces.
QWidget *appUnderTheIntro()
{
    auto *app = new QWidget;
    auto *column = new QVBoxLayout(app);
    auto *header = new QHBoxLayout;
    header->addWidget(new ViewerLaunchDestination(new ViewerBrandLockup(QStringLiteral("DEV"))));
    header->addStretch();
    column->addLayout(header);
    auto *grid = new QGridLayout;
    for (int i = 0; i < 12; ++i) {
        grid->addWidget(new ViewerTarnelSurface, i / 4, i % 4);
    }
    column->addLayout(grid);
    auto *backdrop = new ViewerTarnelBackdrop;
    backdrop->setChild(app);
    return backdrop;
}

struct Stretch
{
    const char *name;
    double from;
    double to;
    double seconds = 0;
    int frames = 0;
};

void run(QApplication &app, bool season, int passes)
{
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    TarnelChristmasScope::publish(&host)->setState({ season, season });
    auto *intro = new ViewerLaunchIntro(appUnderTheIntro(), true);
    layout->addWidget(intro);
    host.resize(1280, 720);
    host.show();
    app.processEvents();

    Stretch stretches[] = { { "construction", 0, 0.16 }, { "decoration fades in", 0.16, 0.34 },
        { "decoration held", 0.34, 0.67 }, { "decoration fades out", 0.67, 0.86 },
        { "ground fades, sleigh", 0.86, 1.0 } };
    const int frames = ViewerLaunchIntro::durationMilliseconds * 60 / 1000;
    for (int pass = 0; pass < passes; ++pass) {
        for (int frame = 0; frame < frames; ++frame) {
            const double t = (frame + 0.5) / frames;
            const double start = processSeconds();
            intro->seek(t);
            QEventLoop frameLoop;
            QTimer::singleShot(1000 / 60, &frameLoop, &QEventLoop::quit);
            frameLoop.exec();
            const double spent = processSeconds() - start;
            for (Stretch &stretch : stretches) {
                if (t >= stretch.from && t < stretch.to) {
                    stretch.seconds += spent;
                    ++stretch.frames;
                }
            }
        }
    }
    double total = 0;
    int counted = 0;
    std::printf("%s:\n", season ? "in the season" : "out of the season");
    for (const Stretch &stretch : stretches) {
        std::printf("  %-22s %6.2f ms per frame\n", stretch.name,
            1000 * stretch.seconds / std::max(1, stretch.frames));
        total += stretch.seconds;
        counted += stretch.frames;
    }
    std::printf("  %-22s %6.2f ms per frame, %.2f s for the whole intro\n", "in all",
        1000 * total / counted, total / passes);
}

} // namespace

int main(int argc, char **argv)
{
    testing::drawOffscreenUnlessAsked();
    QApplication app(argc, argv);
    applyViewerTheme(app);
    const int passes = testing::countArgument(argc, argv, 1, 3);
    run(app, true, 1); // fonts and caches of the first frames
    run(app, true, passes);
    run(app, false, passes);
    return 0;
}
