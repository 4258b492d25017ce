// Processor time of an idle window with the winter decorations on: the program's window on the
// home screen, on the sample's project grid and on the sample's first photo, its clock in the
// season (16 December) and, for the reference, out of it (16 March). Each run is a process of
// its own: after the settling time (counted from the photo's selection on the photo view) it
// measures the whole process's processor time (every thread: the UI thread and Qt's raster
// pool) over the measured time, as a share of one core. In the season the sky's cycle then runs
// from 15 s to 30 s, the sleigh's crossing included. The goal: at most 2.5 % of one core on
// every screen in the season, which leaves room for a processor twice as slow.
//
// Run by hand, pinned away from other work:
//   taskset -c 6,7 build/tests/seasonal/seasonal_idle_benchmark [settle-seconds [seconds]]
// It draws offscreen unless QT_QPA_PLATFORM names a platform (xvfb-run with
// QT_QPA_PLATFORM=xcb starts it as a user would).
#include "app/wiring/viewer_program_wiring.h"
#include "platform/app_paths.h"
#include "seasonal/host/viewer_winter_host.h"
#include "shell/korvane_viewer_app.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_services.h"
#include "shell/page/page_tab.h"
#include "shell/page/page_tabs.h"
#include "support/benchmark_main.h"
#include "support/benchmark_ratio.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>

using namespace korvane;

namespace {

constexpr double kGoalPercent = 2.5;
constexpr int kSettleSeconds = 15;
constexpr int kMeasuredSeconds = 15;

double cpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void runEventsFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// How long the sample may take to open before the photo view is given up.
constexpr int openingSeconds = 120;

// The project grid's tile of the first photo of the package the window opened, while it shows.
QWidget *firstPhotoTile(QWidget &window)
{
    for (QWidget *widget : window.findChildren<QWidget *>()) {
        auto *page = dynamic_cast<KorvaneViewerPage *>(widget); // no meta-object of its own
        const PageTab *tab = page ? page->tabs().activeTab() : nullptr;
        if (tab && tab->view.package && !tab->view.package->captures.isEmpty()) {
            QWidget *tile = window.findChild<QWidget *>(QStringLiteral("viewer-project-grid-open-")
                + tab->view.package->captures.first().capture.id);
            return tile && tile->isVisible() ? tile : nullptr;
        }
    }
    return nullptr;
}

// Opens the first photo of the package the window opened as a user does, with Enter on its
// tile in the project grid (again while the page is still busy with the package), until the
// grid gives way to the photo; false when it did not in time.
bool openFirstPhoto(QWidget &window)
{
    QElapsedTimer waiting;
    waiting.start();
    bool asked = false;
    while (waiting.elapsed() < openingSeconds * 1000) {
        QWidget *tile = firstPhotoTile(window);
        if (asked && !tile) {
            return true;
        }
        if (tile) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(tile, &enter);
            asked = true;
        }
        runEventsFor(500);
    }
    return false;
}

// In the process of its own: the window on `screen` ("home", "grid" or "photo"), its clock in
// the season or not; prints "<process %> <UI thread %> <moving 0/1>".
int measureIdleWindow(const QString &screen, bool inSeason, int settleSeconds, int seconds)
{
    const ViewerProgramWiring wiring(AppPaths::system());
    KorvaneViewerAppInputs inputs;
    inputs.launchIntroEnabled = false;
    if (screen != QLatin1String("home")) {
        inputs.initialPaths = { QStringLiteral(KORVANE_SAMPLE_PACKAGE) };
    }
    const QDateTime start(QDate(2026, inSeason ? 12 : 3, 16), QTime(12, 0), Qt::LocalTime);
    QElapsedTimer running;
    running.start();
    inputs.clock = [start, running] { return start.addMSecs(running.elapsed()); };
    inputs.pageFactory = KorvaneViewerPage::factory(wiring.pageServices());

    auto window = std::make_unique<KorvaneViewerApp>(inputs);
    window->resize(1280, 720);
    window->show();
    if (screen == QLatin1String("photo")) {
        if (!openFirstPhoto(*window)) {
            std::fprintf(stderr, "the sample did not open within %d s\n", openingSeconds);
            return 1;
        }
        // Opening the photo can leave the offscreen platform with no active window, which
        // stops the decorations as in the background; a user's window stays active.
        window->activateWindow();
    }
    runEventsFor(settleSeconds * 1000);
    const double processBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double threadBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    QElapsedTimer wall;
    wall.start();
    runEventsFor(seconds * 1000);
    const double wallSeconds = wall.nsecsElapsed() / 1e9;
    const double process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
    const double thread = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadBefore;
    const ViewerWinterHost *host = window->findChild<ViewerWinterHost *>();
    const bool moving = host && host->state().active && host->state().animated;
    std::printf(
        "%.3f %.3f %d\n", 100 * process / wallSeconds, 100 * thread / wallSeconds, moving ? 1 : 0);
    return 0;
}

struct IdleFigure
{
    double processPercent = -1;
    double uiThreadPercent = -1;
    bool moving = false;
};

IdleFigure runMeasurement(const QString &screen, bool inSeason, int settleSeconds, int seconds)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--measure"), screen,
            inSeason ? QStringLiteral("season") : QStringLiteral("out"),
            QString::number(settleSeconds), QString::number(seconds) });
    child.waitForFinished(-1);
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    IdleFigure figure;
    if (fields.size() == 3) {
        figure.processPercent = fields[0].toDouble();
        figure.uiThreadPercent = fields[1].toDouble();
        figure.moving = fields[2] == "1";
    }
    return figure;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir folder;
    testing::keepUserFoldersIn(folder.path());
    testing::drawOffscreenUnlessAsked();
    QApplication app(argc, argv);
    if (argc == 6 && qstrcmp(argv[1], "--measure") == 0) {
        return measureIdleWindow(QString::fromLocal8Bit(argv[2]), qstrcmp(argv[3], "season") == 0,
            std::atoi(argv[4]), std::atoi(argv[5]));
    }
    const int settleSeconds = testing::countArgument(argc, argv, 1, kSettleSeconds);
    const int seconds = testing::countArgument(argc, argv, 2, kMeasuredSeconds);
    QFile load(QStringLiteral("/proc/loadavg"));
    const QByteArray loadAverage =
        load.open(QIODevice::ReadOnly) ? load.readAll().trimmed() : QByteArray("unknown");
    std::printf("idle window, %d s after %d s of settling, on %s; load average %s\n", seconds,
        settleSeconds, qPrintable(QGuiApplication::platformName()), loadAverage.constData());
    testing::BenchmarkGoals goals;
    for (const QString screen :
        { QStringLiteral("home"), QStringLiteral("grid"), QStringLiteral("photo") }) {
        const IdleFigure season = runMeasurement(screen, true, settleSeconds, seconds);
        const IdleFigure out = runMeasurement(screen, false, settleSeconds, seconds);
        std::printf("%s: %.2f %% of one core in the season (UI thread %.2f %%, decorations %s), "
                    "%.2f %% out of it: ratio %.1f\n",
            qPrintable(screen), season.processPercent, season.uiThreadPercent,
            season.moving ? "moving" : "NOT MOVING", out.processPercent,
            season.processPercent / std::max(out.processPercent, 0.01));
        // A window that could not be measured misses its goal.
        const double ratio = season.processPercent < 0 ? std::numeric_limits<double>::infinity()
                                                       : season.processPercent / kGoalPercent;
        goals.check("idle " + screen.toStdString() + " in the season, % of one core, over 2.5 %",
            ratio, 1.0);
    }
    return goals.finish();
}
