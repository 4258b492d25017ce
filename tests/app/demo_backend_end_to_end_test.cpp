// The local backend scripts/run.sh starts, started the way it starts it (scripts/cloud-dev.sh in
// a backend folder of its own, on a free port), with the settings the script writes for the
// viewer's build (its certificate authority included, as a development build takes it):
// - the cloud client signs in as the demo user, finds the demo project in the cloud library
//   under the sample package's own name, opens its head, makes one edit, publishes it and sees
//   the new head, which stays the head when the backend starts again (the seed runs again);
// - the program, wired as its main wires it and started as the run command starts it with the
//   backend (no files), starts on the home screen, signs in through its cloud dialog and,
//   started again with the kept session, opens the demo project for editing; the gallery keeps
//   the start, the signed-in top bar, the dialog listing the project and the editor with its
//   toolbar;
// - the program with the demo project open takes a floor plan the sibling published into the
//   project's structure: the plan shows as a capture after the refresh, which publishes it once
//   as the project's next revision and keeps the plan's receipt.
// Stopping the script stops everything it started.
#include "app/program_window.h"
#include "app/wiring/viewer_program_wiring.h"
#include "base/background_work.h"
#include "base/json.h"
#include "bridge/tarnel_floor_plan_fixture.h"
#include "cloud/cloud_await.h"
#include "cloud/library/viewer_cloud_library.h"
#include "cloud/library/viewer_cloud_library_loader.h"
#include "cloud/screens/viewer_cloud_dialog.h"
#include "cloud/viewer_cloud_configuration.h"
#include "cloud/viewer_cloud_service.h"
#include "editing/edit_controller.h"
#include "home/cloud_card_grid.h"
#include "home/cloud_library_section.h"
#include "home/cloud_project_card.h"
#include "home/cloud_project_preview_strip.h"
#include "home/welcome_panel.h"
#include "look/accessibility_settings.h"
#include "look/viewer_launch_intro.h"
#include "look/viewer_modal_dialog.h"
#include "look/viewer_theme_scope.h"
#include "model/korvane_viewer_package_reader.h"
#include "model/viewer_edited_package_service.h"
#include "shell/korvane_viewer_app.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_hooks.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_services.h"
#include "shell/page/page_status.h"
#include "shell/page/page_tabs.h"
#include "shell/viewer_startup.h"
#include "support/child_process.h"
#include "support/event_waits.h"
#include "support/gallery.h"
#include "teams/screens/viewer_shared_projects_panel.h"
#include "teams/window/viewer_teams_window.h"
#include "transfer/transfer_machine.h"
#include "transfer/viewer_cloud_revision_publish.h"
#include "transfer/viewer_cloud_transfers.h"
#include "workspace/capture_navigation_controller.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/layout/workspace_layout_controller.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace korvane::demo_backend_end_to_end_test {
namespace {

using namespace korvane::testing;
using namespace Qt::StringLiterals;

constexpr int kStartLimitMs = 180'000; // a first start makes the cluster and publishes the sample
const QString kGalleryFolder = u"demo-backend"_s;
// The demo project is named as the sample package names itself.
const QString kDemoProjectName = u"Vzorčno stanovanje"_s;

// The NAME=value lines of a file.
std::map<QString, QString> settingsIn(const QString &path)
{
    std::map<QString, QString> settings;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n')) {
            const qsizetype equals = line.indexOf('=');
            if (equals > 0) {
                settings[QString::fromUtf8(line.left(equals))] =
                    QString::fromUtf8(line.mid(equals + 1));
            }
        }
    }
    return settings;
}

// Processes whose command line names `folder`.
int processesNaming(const QString &folder)
{
    int count = 0;
    for (const QString &pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QFile commandLine(u"/proc/%1/cmdline"_s.arg(pid));
        if (pid.toInt() > 0 && commandLine.open(QIODevice::ReadOnly)
            && commandLine.readAll().contains(QFile::encodeName(folder))) {
            ++count;
        }
    }
    return count;
}

// The backend as the run command starts it, in a folder of its own and on a free port.
class DemoBackend
{
public:
    DemoBackend()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        start();
    }

    ~DemoBackend() { stop(); }

    // Starts the script in the backend's folder, on its port, and waits until it serves. It
    // starts from a folder the test's user alone may enter, as a clone may be.
    void start()
    {
        m_script = startChild({ "/bin/bash",
            { "-c", "cd \"$0\" && exec /bin/bash \"$@\"", m_startFolder.path().toStdString(),
                KORVANE_SOURCE_DIR "/scripts/cloud-dev.sh", KORVANE_BUILD_DIR },
            { "KORVANE_CLOUD_DEV_DIR=" + folder().toStdString(),
                "KORVANE_CLOUD_DEV_PORT=" + std::to_string(m_port) },
            {}, m_root.filePath(u"cloud-dev.log"_s).toStdString() });
        for (int waited = 0; !QFile::exists(folder() + u"/settings"_s); waited += 100) {
            if (waited > kStartLimitMs || waitpid(m_script, nullptr, WNOHANG) != 0) {
                m_script = -1;
                throw std::runtime_error("the backend did not start: " + log().toStdString());
            }
            QThread::msleep(100);
        }
        settings = settingsIn(folder() + u"/settings"_s);
    }

    void stop()
    {
        if (m_script > 0) {
            stopChild(m_script, SIGTERM);
            m_script = -1;
        }
    }

    // Owner-only, right below /tmp: as root the script hands it to the cluster's user, who
    // must reach it.
    QString folder() const { return m_root.path(); }

    // What the script printed, over all its starts.
    QString log() const { return text(u"cloud-dev.log"_s); }

    // A file of the backend's folder, such as its logs.
    QString text(const QString &name) const
    {
        QFile file(m_root.filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    CloudBuildSettings buildSettings() const
    {
        return CloudBuildSettings{ settings.at(u"KORVANE_CLOUD_URL"_s),
            settings.at(u"KORVANE_CLOUD_HOST_SUFFIX"_s), settings.at(u"KORVANE_CLOUD_KEY"_s),
            u"kv_publishable_"_s, u"kv_secret_"_s, settings.at(u"KORVANE_CLOUD_CA_FILE"_s) };
    }

    QString demoEmail() const { return settings.at(u"KORVANE_CLOUD_DEMO_EMAIL"_s); }

    // Runs `sql` on the backend's database as the cluster's owner, with `variables` as psql
    // variables (quoted in the text as :'name'); gives what it printed, rows unaligned.
    QString runSql(const QString &sql, const std::map<QString, QString> &variables) const
    {
        QStringList arguments = { u"-X"_s, u"-q"_s, u"-tA"_s, u"-v"_s, u"ON_ERROR_STOP=1"_s,
            u"-h"_s, folder() + u"/socket"_s, u"-U"_s,
            geteuid() == 0 ? u"postgres"_s : qEnvironmentVariable("USER"), u"-d"_s, u"korvane"_s };
        for (const auto &[name, value] : variables) {
            arguments << u"-v"_s << name + u'=' + value;
        }
        QProcess psql;
        psql.start(u"/usr/lib/postgresql/15/bin/psql"_s, arguments);
        psql.write(sql.toUtf8());
        psql.closeWriteChannel();
        if (!psql.waitForFinished(60'000) || psql.exitCode() != 0) {
            throw std::runtime_error("psql failed: " + psql.readAllStandardError().toStdString());
        }
        return QString::fromUtf8(psql.readAllStandardOutput()).trimmed();
    }
    QString demoPassword() const
    {
        QFile file(settings.at(u"KORVANE_CLOUD_DEMO_PASSWORD_FILE"_s));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll().trimmed());
    }

    std::map<QString, QString> settings;

private:
    QTemporaryDir m_root{ u"/tmp/korvane-demo-XXXXXX"_s };
    QTemporaryDir m_startFolder{ u"/tmp/korvane-demo-start-XXXXXX"_s }; // owner-only
    quint16 m_port = 0;
    pid_t m_script = -1;
};

class DemoBackendEndToEnd : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_backend = new DemoBackend; }
    static void TearDownTestSuite()
    {
        const QString folder = s_backend->folder();
        s_backend->stop();
        EXPECT_EQ(processesNaming(folder), 0) << "the backend left a process running";
        delete s_backend;
        s_backend = nullptr;
    }

    static DemoBackend *s_backend;
};
DemoBackend *DemoBackendEndToEnd::s_backend = nullptr;

TEST_F(DemoBackendEndToEnd, TheDemoUserEditsThePublishedSampleAndSeesTheNewHead)
{
    QTemporaryDir home;
    ViewerCloudEnvironment environment;
    environment.paths = AppPaths(PathPolicy::portable(), home.path());
    environment.cacheRoot = home.filePath(u"cache"_s);
    auto service =
        ViewerCloudConfiguration::initializeIfConfigured(s_backend->buildSettings(), environment);
    ASSERT_TRUE(service) << "the backend's settings were not taken";
    ViewerCloudTransfers &transfers =
        useViewerCloudTransfers(*service, std::make_shared<NoPreviewRenderer>());

    await(service->signIn(s_backend->demoEmail(), s_backend->demoPassword()));
    ASSERT_TRUE(service->account());
    const ViewerCloudLibrary library = awaitLong(service->library().loadLibrary());
    const auto demo = std::find_if(library.projects.begin(), library.projects.end(),
        [](const ViewerCloudProject &project) { return project.projectName == kDemoProjectName; });
    ASSERT_NE(demo, library.projects.end());
    // Published as the program publishes the sample: under its package's id, with its preview.
    EXPECT_EQ(demo->projectId, u"sample-project"_s);
    ASSERT_TRUE(demo->latestBackup.preview);
    EXPECT_GT(demo->latestBackup.preview->captureCount, 0);

    const QString file = awaitLong(transfers.downloadLatest(*demo));
    const ViewerProjectPackage opened = awaitLong(KorvaneViewerPackageReader().open(file));
    ASSERT_FALSE(opened.captures.isEmpty());
    const KorvaneCapture &capture = opened.captures.front().capture;
    ViewerEditController editor(capture.document, opened.captures.front().sha256,
        double(capture.imageWidth), double(capture.imageHeight));
    ASSERT_TRUE(editor.addText(NormalizedPoint{ 0.5, 0.5 }, u"Preverjeno"_s));

    const ViewerCloudRevisionArtifact edited = awaitLong(ViewerEditedPackageService().create(
        opened, { { capture.id, editor.document() } }, capture.id));
    const ViewerCloudBackup published =
        awaitLong(transfers.publish().publishPackage(edited.file, edited.byteLength, edited.sha256,
            edited.exportedAt, *demo, ViewerCloudRevisionPublish::photoImportKind()));
    EXPECT_EQ(published.sha256, edited.sha256);
    EXPECT_NE(published.sha256, demo->latestBackup.sha256);

    service->library().invalidateLibraryLoads();
    const ViewerCloudLibrary after = awaitLong(service->library().loadLibrary());
    const auto head = std::find_if(after.projects.begin(), after.projects.end(),
        [&](const ViewerCloudProject &project) { return project.projectId == demo->projectId; });
    ASSERT_NE(head, after.projects.end());
    EXPECT_EQ(head->latestBackup.sha256, edited.sha256);
    await(service->signOut());

    // The backend starts again and its seed runs again: the demo user's edit stays the head.
    s_backend->stop();
    s_backend->start();
    EXPECT_EQ(s_backend->runSql(u"SELECT revision_key FROM public.korvane_project_heads "
                                "WHERE project_id = :'project'"_s,
                  { { u"project"_s, demo->projectId } }),
        edited.sha256)
        << "the seed published the sample over the demo user's revision";
    EXPECT_TRUE(
        s_backend->log().contains(u"sample-project keeps its current revision "_s + edited.sha256))
        << s_backend->log().toStdString();
    // Both starts were quiet about the folder they started from.
    for (const QString &log : { u"cloud-dev.log"_s, u"postgres.log"_s }) {
        EXPECT_FALSE(s_backend->text(log).contains(u"could not change directory"_s))
            << log.toStdString() << ":\n"
            << s_backend->text(log).toStdString();
    }

    awaitLong(edited.dispose());
    awaitLong(opened.dispose());
}

// The program as its main builds it from the wiring table, in a folder of its own, with the
// cloud service a viewer built for the demo backend makes (no updater, the built-in icons).
class DemoProgram : public ProgramWindow
{
public:
    DemoProgram(const DemoBackend &backend, const QString &folder)
        : ProgramWindow(folder, [settings = backend.buildSettings()](const AppPaths &paths) {
            ViewerCloudEnvironment cloudEnvironment;
            cloudEnvironment.paths = paths;
            return ViewerCloudConfiguration::initializeIfConfigured(settings, cloudEnvironment);
        })
    {
    }

    // Presses a top-bar button by its key.
    bool press(const QString &key)
    {
        auto *button = window->findChild<QAbstractButton *>(key);
        if (!button || !button->isEnabled()) {
            return false;
        }
        button->click();
        settle();
        return true;
    }

    ViewerCloudDialog *cloudDialog() const
    {
        return dynamic_cast<ViewerCloudDialog *>(
            window->findChild<QWidget *>(u"viewer-cloud-dialog-body"_s));
    }

    // Opens the cloud dialog from the top bar and waits until it lists the project of `name`;
    // gives the project's id, empty when it did not come.
    QString listProject(const QString &name = kDemoProjectName)
    {
        if (!press(u"viewer-topbar-cloud"_s)) {
            return QString();
        }
        QString projectId;
        runUntil(
            [&] {
                ViewerCloudDialog *dialog = cloudDialog();
                if (dialog && !dialog->isBusy()) {
                    for (const ViewerCloudProject &project : dialog->projects()) {
                        projectId = project.projectName == name ? project.projectId : projectId;
                    }
                }
                return !projectId.isEmpty();
            },
            60'000);
        settle();
        return projectId;
    }

    // Opens the listed project of the dialog: its head downloads into a tab of its owner.
    bool openFromCloudDialog(const QString &projectId)
    {
        ViewerCloudDialog *dialog = cloudDialog();
        auto *open = dialog
            ? dialog->frame()->findChild<QPushButton *>(u"viewer-cloud-open-"_s + projectId)
            : nullptr;
        if (!open) {
            return false;
        }
        open->click();
        const bool opened = runUntil(
            [&] {
                return !page->tabs().tabs().isEmpty() && !page->status().isBusy() && !cloudDialog();
            },
            60'000);
        settle();
        return opened;
    }
};

// The page takes the account the program starts with (a session stored by an earlier sign-in);
// a sign-in while it runs reaches the page through the cloud synchronisation's seam.
TEST_F(DemoBackendEndToEnd, TheProgramSignsInAndItsOwnerEditsTheDemoProject)
{
    QTemporaryDir folder;
    {
        // Signed out, the top bar's cloud button opens the dialog with its sign-in.
        DemoProgram program(*s_backend, folder.path());
        ASSERT_NE(program.page, nullptr);
        ASSERT_NE(program.cloud(), nullptr) << "the program made no cloud service";
        // Started without files, as the run command starts it with the backend: the home screen.
        QWidget *home = program.window->findChild<QWidget *>(u"viewer-home"_s);
        ASSERT_NE(home, nullptr);
        EXPECT_TRUE(home->isVisible());
        EXPECT_TRUE(program.page->tabs().tabs().isEmpty());
        saveGallery(*program.window, u"start-without-files"_s, kGalleryFolder);
        ASSERT_TRUE(program.press(u"viewer-topbar-cloud"_s));
        ViewerCloudDialog *dialog = program.cloudDialog();
        ASSERT_NE(dialog, nullptr);
        auto *signIn = dialog->frame()->findChild<QPushButton *>(u"viewer-cloud-sign-in"_s);
        ASSERT_NE(signIn, nullptr);
        signIn->click();
        program.settle();
        ViewerModalDialog *form = dialog->credentialsDialog();
        ASSERT_NE(form, nullptr);
        form->findChild<QLineEdit *>(u"viewer-cloud-email"_s)->setText(s_backend->demoEmail());
        form->findChild<QLineEdit *>(u"viewer-cloud-password"_s)
            ->setText(s_backend->demoPassword());
        form->findChild<QPushButton *>(u"viewer-cloud-credentials-continue"_s)->click();
        ASSERT_TRUE(runUntil([&] { return program.cloud()->account() && !program.cloudDialog(); }));
        program.settle();
    }

    DemoProgram program(*s_backend, folder.path());
    ASSERT_NE(program.page, nullptr);
    ASSERT_TRUE(program.cloud() && program.cloud()->account()) << "the session was not kept";

    // The home screen lists the owner's projects once the page's library is loaded; expanded,
    // each is a card.
    const auto homeScreen = [&]() -> WelcomePanel * {
        auto *home =
            dynamic_cast<WelcomePanel *>(program.window->findChild<QWidget *>(u"viewer-home"_s));
        return home && home->isVisible() ? home : nullptr;
    };
    const auto isDemo = [](const ViewerCloudProject &project) {
        return project.projectName == kDemoProjectName;
    };
    ASSERT_TRUE(runUntil(
        [&] {
            WelcomePanel *home = homeScreen();
            const QList<ViewerCloudProject> listed =
                home ? home->cloudSection()->inputs().projects : QList<ViewerCloudProject>();
            return std::any_of(listed.begin(), listed.end(), isDemo);
        },
        60'000));
    ASSERT_TRUE(program.press(u"home-section-cloud-toggle"_s));
    ASSERT_TRUE(runUntil([&] {
        WelcomePanel *home = homeScreen();
        const QList<CloudProjectCard *> cards =
            home ? home->cloudSection()->grid()->cards() : QList<CloudProjectCard *>();
        return std::any_of(cards.begin(), cards.end(),
            [&](const CloudProjectCard *card) { return isDemo(card->inputs().project); });
    }));
    // Beside them stands the section of projects teams share, fed by the page's team refresh.
    ASSERT_TRUE(runUntil([&] {
        auto *shared =
            program.window->findChild<ViewerSharedProjectsPanel *>(u"home-shared-projects"_s);
        return shared && shared->isVisible() && shared->inputs().overview.has_value()
            && shared->inputs().accountId == program.cloud()->account()->id;
    }));
    // Its card then shows the project's preview picture with the photo count.
    ASSERT_TRUE(runUntil(
        [&] {
            WelcomePanel *home = homeScreen();
            const QList<CloudProjectCard *> cards =
                home ? home->cloudSection()->grid()->cards() : QList<CloudProjectCard *>();
            return std::any_of(cards.begin(), cards.end(), [&](const CloudProjectCard *card) {
                return isDemo(card->inputs().project) && card->inputs().preview
                    && card->inputs().preview->captureCount > 0
                    && card->previewStrip()->hasPicture();
            });
        },
        60'000))
        << "the demo project's card shows no preview";
    program.settle();
    saveGallery(*program.window, u"home-signed-in"_s, kGalleryFolder);
    const QString projectId = program.listProject();
    ASSERT_FALSE(projectId.isEmpty());
    saveGalleryImage(renderWithPopup(*program.window, program.cloudDialog()->frame()),
        u"cloud-dialog-signed-in"_s, kGalleryFolder);

    // Opening the project downloads its head into a tab of its signed-in owner.
    ASSERT_TRUE(program.openFromCloudDialog(projectId));
    QWidget *topBar = program.window->findChild<QWidget *>(u"viewer-topbar"_s);
    ASSERT_NE(topBar, nullptr);
    EXPECT_NE(program.window->findChild<QAbstractButton *>(u"viewer-topbar-account"_s), nullptr);
    saveGallery(*topBar, u"top-bar-signed-in"_s, kGalleryFolder);

    // On a photo, the owner's edit button opens the editing tools.
    auto &workspace = dynamic_cast<KorvaneWorkspaceController &>(program.page->workspace());
    const QList<ViewerCapture> captures = program.page->tabs().view().package->captures;
    ASSERT_FALSE(captures.isEmpty());
    if (program.page->tabs().view().projectGridOpen) {
        workspace.layout()->toggleProjectGrid();
    }
    ASSERT_TRUE(waitFor(workspace.navigation().selectCaptureFromTree(captures.front())));
    ASSERT_TRUE(runUntil([&] {
        return !program.page->status().isBusy() && program.page->tabs().view().photoBytes;
    }));
    program.settle();
    ASSERT_TRUE(program.press(u"viewer-topbar-edit"_s));
    QWidget *toolbar = nullptr;
    ASSERT_TRUE(runUntil([&] {
        toolbar = program.window->findChild<QWidget *>(u"viewer-editor-toolbar"_s);
        return toolbar && toolbar->isVisible();
    }));
    EXPECT_TRUE(toolbar->isEnabled());
    program.settle();
    saveGallery(*program.window, u"editor-signed-in"_s, kGalleryFolder);
}

// The sibling publishes a floor plan into the open project's structure; the program's refresh
// imports it as a floor-plan capture, publishes that once as the project's next revision, opens
// it and keeps the plan's receipt, so that a later refresh publishes nothing.
TEST_F(DemoBackendEndToEnd, TheOpenProjectTakesTheSiblingsFloorPlanAndPublishesItOnce)
{
    // The demo project is the sample under its package's own id, which names its structure.
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath(u"program"_s));
    DemoProgram program(*s_backend, folder.filePath(u"program"_s));
    ASSERT_NE(program.page, nullptr);
    ASSERT_NE(program.cloud(), nullptr);
    await(program.cloud()->signIn(s_backend->demoEmail(), s_backend->demoPassword()));
    ASSERT_TRUE(runUntil([&] { return program.page->account().has_value(); }, 60'000));
    const QString projectId = program.listProject();
    ASSERT_EQ(projectId, u"sample-project"_s);
    ASSERT_TRUE(program.openFromCloudDialog(projectId));
    const QString ownerId = program.page->account()->id;
    const std::map<QString, QString> project = { { u"owner"_s, ownerId },
        { u"project"_s, projectId } };
    const auto revisions = [&] {
        return s_backend->runSql(u"SELECT count(*) FROM public.korvane_project_backups "
                                 "WHERE user_id = :'owner'::uuid AND project_id = :'project'"_s,
            project);
    };
    const QString before = revisions();

    const QByteArray image = pngImage(64, 48, 7);
    const KorvaneTarnelFloorPlan plan = plainPlan(u"f1"_s, u"Pritličje"_s, image, 64, 48);
    Json snapshot = { { "version", 1 }, { "projectId", jsonString(projectId) },
        { "projectName", "Vzorčno stanovanje" }, { "updatedAt", "2026-03-01T10:00:00Z" },
        { "floors", Json::array({ Json{ { "id", "f1" }, { "name", "Pritličje" } } }) },
        { "rooms", Json::array() }, { "floorPlans", Json::array({ plan.toJson() }) } };
    std::map<QString, QString> seed = project;
    seed[u"snapshot"_s] = QString::fromUtf8(writeJson(snapshot));
    seed[u"image"_s] = QString::fromLatin1(image.toHex());
    s_backend->runSql(
        u"INSERT INTO public.korvane_structure_floor_plan_images (user_id, project_id, sha256, "
        "content) VALUES (:'owner'::uuid, :'project', encode(sha256(decode(:'image', 'hex')), "
        "'hex'), decode(:'image', 'hex'));"
        "INSERT INTO public.korvane_structure_snapshots (user_id, project_id, version, snapshot) "
        "VALUES (:'owner'::uuid, :'project', 1, :'snapshot'::jsonb);"_s,
        seed);

    // The change hint brings a refresh; the test asks for one every two seconds too, in case
    // the hint comes late or the page was busy (a refresh asked for while one runs is skipped).
    const auto planShown = [&] {
        const PagePackage &open = program.page->tabs().view().package;
        return open
            && std::any_of(
                open->captures.begin(), open->captures.end(), [](const ViewerCapture &capture) {
                    return capture.capture.kind == KorvaneCaptureKind::floorPlan;
                });
    };
    QElapsedTimer sinceAsked;
    ASSERT_TRUE(runUntil(
        [&] {
            if (!sinceAsked.isValid() || sinceAsked.elapsed() > 2000) {
                program.page->cloudSync().refreshLinkedStructure(false);
                sinceAsked.start();
            }
            return planShown() && !program.page->status().isBusy();
        },
        60'000))
        << program.page->status().text().toStdString();
    program.settle();
    EXPECT_EQ(revisions().toInt(), before.toInt() + 1) << "published once";
    const QString head = s_backend->runSql(u"SELECT revision_key FROM public.korvane_project_heads "
                                           "WHERE user_id = :'owner'::uuid AND project_id = "
                                           ":'project'"_s,
        project);
    EXPECT_EQ(head, program.page->tabs().view().package->sha256) << "the new head is open";
    EXPECT_TRUE(runUntil(
        [&] {
            return s_backend->runSql(u"SELECT generation FROM public.korvane_structure_acks "
                                     "WHERE user_id = :'owner'::uuid AND project_id = "
                                     ":'project'"_s,
                       project)
                == u"1"_s;
        },
        60'000))
        << "the applied version acknowledged";
    QStringList receipts;
    for (QDirIterator files(folder.path(), QDir::Files, QDirIterator::Subdirectories);
         files.hasNext();) {
        const QString path = files.next();
        receipts.append(path.contains(u"tarnel-plan-receipts-v1"_s) ? path : QString());
    }
    receipts.removeAll(QString());
    EXPECT_FALSE(receipts.isEmpty()) << "the plan's receipt is kept";

    // A later refresh finds the plan imported and publishes nothing.
    const QFuture<void> again = program.page->cloudSync().refreshLinkedStructure(false);
    ASSERT_TRUE(runUntil([&] { return again.isFinished(); }, 60'000));
    program.settle();
    EXPECT_EQ(revisions().toInt(), before.toInt() + 1);
    EXPECT_FALSE(program.page->status().isError()) << program.page->status().text().toStdString();
    saveGallery(*program.window, u"floor-plan-from-sibling"_s, kGalleryFolder);
}

} // namespace
} // namespace korvane::demo_backend_end_to_end_test
