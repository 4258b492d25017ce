// A window of the viewer for the publish fault tests: the real page, signed in to the test
// server, with the file draft store in its own home folder and the publish timers on a clock
// the test advances. It reads one command a line and answers each with one line:
//   open                the owner's one cloud project in a tab  -> "opened <tabs>"
//   edit <text>         a text note on the first photo, its draft written and its publish
//                       scheduled                               -> "edited <1 when written>"
//   advance <ms>        the clock                               -> "advanced"
//   settle              waits until nothing runs                -> the state line
//   state               "state <tabs> <busy> <armed> <pending> <error>|<status>"
//   signout, signin     the account                             -> "signed out", "signed in"
//   quit                the page goes as on a normal exit       -> "bye"
// Arguments: the server's address, its authority's PEM file, the publishable key, the home
// folder, the e-mail and the password. Started with TMPDIR set, so that the test sees its
// temporary folders.
#include "../cloud/fake_realtime.h"
#include "../transfer/transfer_machine.h"
#include "base/background_work.h"
#include "cloud_sync_fakes.h"

#include "cloud/viewer_cloud_configuration.h"
#include "editing/drafts/file_viewer_draft_store.h"
#include "editing/edit_controller.h"
#include "shell/page/page_status.h"
#include "shell/page/page_tabs.h"
#include "shell/tabs/page_file_opener.h"
#include "shell/tabs/page_open_tabs.h"
#include "shell/tabs/page_sessions.h"
#include "sync/page/tab_draft_controller.h"
#include "sync/page/tab_publish_cloud.h"
#include "sync/page/tab_publish_controller.h"
#include "transfer/viewer_cloud_transfers.h"

#include <QApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QSslCertificate>

#include <chrono>
#include <cstdio>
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

// The events of a few rounds, so that what was queued has run.
void settleRounds()
{
    for (int round = 0; round < 10; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

class Window
{
public:
    Window(const QStringList &arguments)
        : m_home(arguments.at(3))
        , m_email(arguments.at(4))
        , m_password(arguments.at(5))
    {
        QFile authorityFile(arguments.at(1));
        authorityFile.open(QIODevice::ReadOnly);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromData(authorityFile.readAll()));
        const CloudBuildSettings settings{ arguments.at(0), u"localhost"_s, arguments.at(2),
            u"kv_publishable_"_s, u"kv_secret_"_s, QString() };
        ViewerCloudEnvironment environment;
        environment.paths = paths();
        environment.tls = tls;
        environment.cacheRoot = m_home + u"/cache"_s;
        m_service = ViewerCloudConfiguration::initializeIfConfigured(settings, environment);
        useViewerCloudTransfers(*m_service, std::make_shared<NoPreviewRenderer>());
        if (!m_service->account()) {
            awaitLong(m_service->signIn(m_email, m_password));
        }

        SwitchableEditing *editing = nullptr;
        PageServices services =
            syncPageServices(m_files, std::make_shared<QStringList>(), &editing);
        services.draftStore = [this] { return FileViewerDraftStore::forCurrentChannel(paths()); };
        const ViewerCloudServiceHandle cloud(m_service.get());
        useViewerCloudSync(services, cloud,
            { .timers = m_timers,
                .parts = [this, cloud](CloudSyncParts &parts, KorvaneViewerPage &page) {
                    auto drafts = std::make_shared<TabDraftController>(
                        page, viewerTabPublishCloudOf(cloud), m_timers);
                    m_drafts = drafts.get();
                    parts.drafts = std::move(drafts);
                } });
        m_page = startSyncPage(services, m_service.get());
        editing->allowed = true;
        runUntil([this] {
            const CloudLibraryFields &library = sync().library().fields();
            return library.live && !library.loading;
        });
        settle();
    }

    ~Window() { quit(); }

    void run(const QString &line)
    {
        const QString command = line.section(u' ', 0, 0);
        const QString rest = line.section(u' ', 1);
        if (command == u"open") {
            open();
        } else if (command == u"edit") {
            edit(rest);
        } else if (command == u"advance") {
            m_timers->advance(std::chrono::milliseconds(rest.toLongLong()));
            answer(u"advanced"_s);
        } else if (command == u"settle") {
            settle();
            answer(state());
        } else if (command == u"state") {
            answer(state());
        } else if (command == u"signout") {
            awaitLong(m_service->signOut());
            runUntil([this] { return !m_page->account(); });
            settleRounds();
            answer(u"signed out"_s);
        } else if (command == u"signin") {
            awaitLong(m_service->signIn(m_email, m_password));
            runUntil([this] { return m_page->account().has_value(); });
            settleRounds();
            answer(u"signed in"_s);
        } else if (command == u"quit") {
            quit();
            answer(u"bye"_s);
        } else {
            answer(u"unknown "_s + command);
        }
    }

private:
    AppPaths paths() const { return AppPaths(PathPolicy::portable(), m_home); }
    PageCloudSync &sync() const { return *PageCloudSync::of(*m_page); }

    // Until the page is idle for a while: a resume opens its tabs one busy step after another.
    void settle()
    {
        int quiet = 0;
        runUntil(
            [&] {
                const bool idle =
                    !m_page->status().isBusy() && !m_drafts->publishing().tabBeingPublished();
                quiet = idle ? quiet + 1 : 0;
                return quiet > 20;
            },
            60000);
    }

    void open()
    {
        const ViewerCloudProject project = sync().library().fields().projects.value(0);
        const QString file =
            awaitLong(viewerTabPublishCloudOf(ViewerCloudServiceHandle(m_service.get()))
                          ->downloadRevision(project.latestBackup));
        awaitLong(m_page->openTabs().opener().openKorvanePath(file,
            { .cloudOwnerId = m_page->account()->id,
                .cloudProjectId = project.projectId,
                .recentOrigin = ViewerRecentFileOrigin::korvaneCloud }));
        settle();
        answer(u"opened %1"_s.arg(m_page->tabs().tabs().size()));
    }

    void edit(const QString &text)
    {
        PageViewState &view = m_page->tabs().view();
        const ViewerCapture &capture = view.package->captures.first();
        std::shared_ptr<ViewerEditController> editor = view.editors.value(capture.capture.id);
        if (!editor) {
            editor =
                std::make_shared<ViewerEditController>(capture.capture.document, capture.sha256,
                    double(capture.capture.imageWidth), double(capture.capture.imageHeight));
            view.editors.insert(capture.capture.id, editor);
        }
        editor->setTool(ViewerEditorTool::text);
        editor->addText({ 0.3, 0.3 }, text);
        // What the editor's change handler does: the tab's record, its draft, its publish.
        m_page->openTabs().sessions().saveActiveSession();
        const bool written = sync().persistSessionDraft(*m_page->tabs().activeTab());
        sync().scheduleAutomaticCloudPublish();
        answer(u"edited %1"_s.arg(written ? 1 : 0));
    }

    QString state() const
    {
        const std::shared_ptr<PageTab> tab = m_page->tabs().tabs().value(0);
        if (!tab) {
            return u"state 0"_s;
        }
        return u"state %1 %2 %3 %4 %5|%6"_s.arg(m_page->tabs().tabs().size())
            .arg(m_page->status().isBusy() ? 1 : 0)
            .arg(m_drafts->publishing().isPublishTimerArmed(*tab) ? 1 : 0)
            .arg(TabPublishController::sessionHasPendingCloudEdits(*tab) ? 1 : 0)
            .arg(tab->statusIsError ? 1 : 0)
            .arg(tab->status);
    }

    void quit()
    {
        if (m_page) {
            m_page.reset();
            korvane::backgroundPool()->waitForDone();
        }
    }

    QString m_home;
    QString m_email;
    QString m_password;
    QTemporaryDir m_files;
    std::shared_ptr<FakeRealtimeTimers> m_timers = std::make_shared<FakeRealtimeTimers>();
    std::unique_ptr<ViewerCloudService> m_service;
    std::unique_ptr<KorvaneViewerPage> m_page;
    TabDraftController *m_drafts = nullptr;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    BackgroundWork background; // its threads end before the application goes
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() != 6) {
        std::cerr << "usage: sync_publish_child <address> <authority.pem> <key> <home> <e-mail> "
                     "<password>\n";
        return 2;
    }
    Window window(arguments);
    answer(u"ready"_s);
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            QCoreApplication::quit();
            return;
        }
        try {
            window.run(QString::fromStdString(line).trimmed());
        } catch (const std::exception &failure) {
            answer(u"failed "_s + QString::fromUtf8(failure.what()));
        }
        if (line == "quit") {
            QCoreApplication::quit();
        }
    });
    return QCoreApplication::exec();
}
