// A second process of the installation identity test: loads the id of the folder it is given
// under its lock, as another window of the same user would, and prints it.
#include "base/background_work.h"
#include "cloud/viewer_installation_identity.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    korvane::BackgroundWork background; // its threads end before the application goes
    if (argc != 2) {
        std::fputs("usage: installation_identity_child <folder>\n", stderr);
        return 2;
    }
    try {
        const QString id =
            korvane::ViewerInstallationIdentity::loadLocked(QString::fromLocal8Bit(argv[1]));
        std::fputs(id.toUtf8().constData(), stdout);
        return 0;
    } catch (const std::exception &failure) {
        std::fputs(failure.what(), stderr);
        return 1;
    }
}
