#include "shell/page/korvane_viewer_page.h"
#include "shell/viewer_startup.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst(); // the program's own path

    korvane::ViewerStartup startup(arguments, korvane::ViewerStartupEnvironment::system(),
        korvane::KorvaneViewerPage::factory());
    startup.start();
    return QApplication::exec();
}
