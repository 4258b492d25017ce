#include "app/wiring/viewer_program_wiring.h"
#include "base/background_work.h"
#include "host/host_instance.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_services.h"
#include "shell/viewer_startup.h"

#include <QApplication>

// The program: a sibling request for a window that already runs is handed over; otherwise the
// window is built from the wiring table (app/viewer_program_wiring.cpp), which says what fills
// each seam of start-up, the page and the workspace.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The pool of background work goes after everything below, before the application object.
    korvane::BackgroundWork background;
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst(); // the program's own path
    korvane::HostInstance host(arguments); // a sibling request for another window goes there
    if (host.isHandOff()) {
        return host.handOff();
    }

    const korvane::ViewerProgramWiring wiring(korvane::AppPaths::system(), &host);
    korvane::ViewerStartup startup(arguments,
        wiring.startUp(korvane::ViewerStartupEnvironment::system()),
        korvane::KorvaneViewerPage::factory(wiring.pageServices()));
    startup.start();
    const int exitCode = QApplication::exec();
    korvane::finishBackgroundWork(); // while the windows that wait for it still live
    return exitCode;
}
