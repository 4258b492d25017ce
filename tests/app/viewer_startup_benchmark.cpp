// Processor time of the start-up on the sample project after its project grid is shown: the
// launch intro plays over the page for 3.6 seconds, and what it costs beyond the page's own
// start should stay under one second of processor time. Each round starts the app root with
// the intro and, beside it, the same start without the intro, kept running as long. The page is
// the program's, wired by its table. Run by hand: viewer_startup_benchmark [rounds]
#include "app/wiring/viewer_program_wiring.h"
#include "look/viewer_launch_intro.h"
#include "platform/app_paths.h"
#include "shell/korvane_viewer_app.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_services.h"
#include "support/benchmark_main.h"
#include "support/benchmark_ratio.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

using namespace korvane;

namespace {

constexpr double kGoalSeconds = 1.0;
// After the intro, the frames it leaves behind (the page's own repaint) are counted too.
constexpr int kSettleMilliseconds = 500;
constexpr int kMostMilliseconds = 20000;

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Notes when the project grid is first shown.
class GridWatch : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (shownAt < 0 && event->type() == QEvent::Show
            && watched->objectName() == QLatin1String("viewer-project-grid")) {
            shownAt = processSeconds();
        }
        return false;
    }

    double shownAt = -1;
};

// Runs the event loop, sleeping while there is nothing to do, until `done` holds (checked
// every 10 ms) or `milliseconds` have passed.
void runEventsUntil(const std::function<bool()> &done, int milliseconds)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    check.start(10);
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// One start: the processor seconds from the grid shown until the app is idle again.
double startOnce(bool intro)
{
    const ViewerProgramWiring wiring(AppPaths::system());
    KorvaneViewerAppInputs inputs;
    inputs.launchIntroEnabled = intro;
    inputs.initialPaths = { QStringLiteral(KORVANE_SAMPLE_PACKAGE) };
    inputs.pageFactory = KorvaneViewerPage::factory(wiring.pageServices());

    GridWatch watch;
    qApp->installEventFilter(&watch);
    auto window = std::make_unique<KorvaneViewerApp>(inputs);
    window->resize(1280, 720);
    window->show();
    runEventsUntil([&] { return watch.shownAt >= 0; }, kMostMilliseconds);
    const double shownAt = watch.shownAt;
    qApp->removeEventFilter(&watch);
    if (intro) {
        runEventsUntil([&] { return !window->launchIntro()->isShowingIntro(); }, kMostMilliseconds);
        runEventsUntil([] { return false; }, kSettleMilliseconds);
    } else {
        runEventsUntil(
            [] { return false; }, ViewerLaunchIntro::durationMilliseconds + kSettleMilliseconds);
    }
    const double seconds = processSeconds() - shownAt;
    window.reset();
    QApplication::processEvents();
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir folder;
    testing::keepUserFoldersIn(folder.path());
    testing::drawOffscreenUnlessAsked();
    QApplication app(argc, argv);
    const int rounds = testing::countArgument(argc, argv, 1, 3);

    startOnce(false); // fonts, icons and caches of the first start
    std::vector<double> withIntro;
    std::vector<double> without;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        const bool introFirst = round % 2 == 0;
        const double first = startOnce(introFirst);
        const double second = startOnce(!introFirst);
        withIntro.push_back(introFirst ? first : second);
        without.push_back(introFirst ? second : first);
        ratios.push_back(withIntro.back() / std::max(without.back(), 1e-3));
    }
    const double median = testing::medianOf(withIntro);
    std::printf("processor time after the grid is shown: %.2f s with the intro (%.2f .. %.2f), "
                "%.2f s without it, ratio %.2f\n",
        median, *std::min_element(withIntro.begin(), withIntro.end()),
        *std::max_element(withIntro.begin(), withIntro.end()), testing::medianOf(without),
        testing::medianOf(ratios));
    testing::BenchmarkGoals goals;
    goals.check("start-up, processor seconds after the grid is shown, over 1 s",
        median / kGoalSeconds, 1.0);
    return goals.finish();
}
