// A window of the viewer for the interrupted photo moves: signed in to the test server in its
// own home folder, it opens the source project's head as its tab, moves the source's first photo
// into the target project and reports with one line each: "pending" once the move is recorded
// as pending (just before its commit is sent), then "ended <status>" when the move has ended.
// It then waits until it is killed or its input closes.
// Arguments: the server's address, its authority's PEM file, the publishable key, the home
// folder, the e-mail, the password, the source and the target project id. Started with TMPDIR
// set to a folder of its own.
#include "../transfer_machine.h"
#include "base/background_work.h"
#include "capture_move_flow_fakes.h"

#include "cloud/library/viewer_cloud_library_loader.h"
#include "cloud/viewer_cloud_configuration.h"
#include "model/korvane_viewer_package_reader.h"
#include "teams/window/viewer_teams_window.h"
#include "transfer/moves/capture_move_listing.h"
#include "transfer/moves/service_capture_move_cloud.h"
#include "transfer/moves/viewer_capture_move_flow.h"
#include "transfer/structure/viewer_cloud_library_view.h"
#include "transfer/viewer_cloud_transfers.h"

#include <QApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QTimer>

#include <iostream>
#include <string>

using namespace korvane;
using namespace korvane::testing;
using namespace Qt::StringLiterals;

namespace {

void answer(const QString &line)
{
    std::cout << line.toStdString() << std::endl;
}

// The page's listing, loaded when made; the window ends before any refresh matters.
class LoadedLibraryView : public ViewerCloudLibraryView
{
public:
    explicit LoadedLibraryView(ViewerCloudLibrary library)
        : m_library(std::move(library))
    {
    }
    ViewerCloudLibrary listing() const override { return m_library; }
    bool isLive() const override { return !m_library.fromCache && !m_library.loadIssue; }

private:
    ViewerCloudLibrary m_library;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    BackgroundWork background; // its threads end before the application goes
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() != 8) {
        std::cerr << "usage: capture_move_child <address> <authority.pem> <key> <home> <e-mail> "
                     "<password> <source> <target>\n";
        return 2;
    }
    QFile authorityFile(arguments.at(1));
    authorityFile.open(QIODevice::ReadOnly);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromData(authorityFile.readAll()));
    const CloudBuildSettings settings{ arguments.at(0), u"localhost"_s, arguments.at(2),
        u"kv_publishable_"_s, u"kv_secret_"_s, QString() };
    ViewerCloudEnvironment environment;
    environment.paths = AppPaths(PathPolicy::portable(), arguments.at(3));
    environment.tls = tls;
    environment.cacheRoot = arguments.at(3) + u"/cache"_s;
    std::unique_ptr<ViewerCloudService> service =
        ViewerCloudConfiguration::initializeIfConfigured(settings, environment);
    useViewerCloudTransfers(*service, std::make_shared<NoPreviewRenderer>());
    useViewerTeamService(*service);
    awaitLong(service->signIn(arguments.at(4), arguments.at(5)), 30000);
    const QString source = arguments.at(6);
    const QString target = arguments.at(7);

    const ViewerCloudLibrary library = awaitLong(service->library().loadLibrary(), 30000);
    const ViewerCloudProject *listed = listedCloudProject(library, source);
    if (!listed) {
        answer(u"failed the source is not listed"_s);
        return 1;
    }
    const QString file =
        awaitLong(viewerCloudTransfersOf(*service)->downloadLatest(*listed), 30000);
    ServiceCaptureMoveCloud cloud(*service, std::make_shared<LoadedLibraryView>(library));
    FakeMovePage page;
    page.account = service->account()->id;
    page.package = std::make_shared<const ViewerProjectPackage>(
        awaitLong(KorvaneViewerPackageReader().open(file), 30000));
    page.cloudProjectId = source;
    ViewerCaptureMoveFlow flow(page, cloud);
    flow.moveCapturesToProject({ source + u"-0"_s });
    if (!page.dialogAnswer) {
        answer(u"failed no dialog: "_s + page.status);
        return 1;
    }
    page.answer(ViewerCaptureMoveDestination{ .projectId = target });

    bool pendingTold = false;
    bool endTold = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!pendingTold && flow.hasUnconfirmedMove()) {
            pendingTold = true;
            answer(u"pending"_s);
        }
        if (!endTold && !flow.running() && !page.busy) {
            endTold = true;
            answer(u"ended "_s + page.status);
        }
    });
    watch.start(5);
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            QCoreApplication::quit();
        }
    });
    return QCoreApplication::exec();
}
