/*
 * Constructs ViewerStartup with a replaced environment and checks what it settles: which files
 * open, whether cloud and updater are there, what lands on disk and how an exit runs. The fixture
 * supplies folders, clock, cloud and process exit that belong to the test, and a test overrides
 * the parts it is about. The constructor already settles the open paths and writes the identity
 * file; start() then makes the window. Two tests pass a page factory that keeps a copy of the
 * ViewerPageInputs, so that they can call its callbacks the way a page would.
 */
#include "shell/viewer_startup.h"

#include "base/json.h"
#include "seasonal/host/viewer_winter_host.h"
#include "shell/fake_cloud_service.h"
#include "shell/korvane_viewer_app.h"
#include "shell/update/viewer_update_relaunch_file.h"
#include "shell/update/viewer_update_service.h"
#include "shell/viewer_build_identity_store.h"
#include "shell/viewer_update_controller.h"
#include "support/gallery.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <stdexcept>

namespace korvane {
namespace {

using testing::FakeCloudService;

// A private per-user folder, a copy of the sample project and a recorded process exit.
class ViewerStartupTest : public ::testing::Test
{
protected:
    // The assertions here are fatal, so a test body does not run without its folder and sample.
    // The sample is copied because a test may then open it without touching the shared one.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_localAppData = m_folder.filePath(QStringLiteral("LocalAppData"));
        m_sample = m_folder.filePath(QStringLiteral("Projekt.korvane"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KORVANE_SAMPLE_PACKAGE), m_sample));
    }

    // With withUserFolder false, AppPaths gets no per-user folder at all, which is not the same as
    // an empty one. The result is a plain value, so a test changes its copy before handing it to
    // ViewerStartup.
    ViewerStartupEnvironment environment(bool withUserFolder = true)
    {
        ViewerStartupEnvironment environment;
        environment.paths = AppPaths(PathPolicy::portable(),
            withUserFolder ? std::optional<QString>(m_localAppData) : std::nullopt);
        // Relative arguments are resolved against this folder: "Projekt.korvane" becomes m_sample.
        environment.workingDir = m_folder.path();
        environment.now = [] { return Instant::fromMilliseconds(1765000000000); };
        environment.consumeRelaunchPaths = [] { return QStringList(); };
        environment.initializeCloud = [] { return std::unique_ptr<ViewerCloudGateway>(); };
        // Recording the code instead of ending the process lets the test go on after an exit. The
        // lambda holds the fixture's address, so the environment must not be used after the
        // fixture is gone.
        environment.exitProcess = [this](int code) { m_exitCodes.append(code); };
        return environment;
    }

    // Spelled out here rather than asked of AppPaths, so a change of the folder layout shows up as
    // a failing test.
    QString identityPath() const
    {
        return m_localAppData + QStringLiteral("/Ostrel/KorvaneViewerDev/")
            + ViewerBuildIdentityStore::fileName();
    }

    QTemporaryDir m_folder;
    QString m_localAppData;
    QString m_sample;
    // A list in call order, so that a second exit would show as well as a wrong code.
    QList<int> m_exitCodes;
};

// Takes the relaunch paths from a real update service instead of the fixture's empty list, and
// checks that the service's host and channel end up in the manifest address.
TEST_F(ViewerStartupTest, TheUpdaterGivesTheRelaunchPathsAndTheChecks)
{
    const QString updates = m_folder.filePath(QStringLiteral("updates"));
    QDir().mkpath(updates);
    const QString relaunch = updates + QStringLiteral("/relaunch-1-2.json");
    QFile file(relaunch);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(relaunchFileContent({ m_sample }));
    // Closing flushes the content to disk; the startup below reads the file through its path.
    file.close();

    ViewerStartupEnvironment withUpdater = environment();
    // An empty function, not one that returns an empty list: the startup then has to ask the
    // update service for the paths.
    withUpdater.consumeRelaunchPaths = {};
    withUpdater.updateService = [&] {
        ViewerUpdateServiceOptions options = ViewerUpdateServiceOptions::system();
        options.origin.updateHost = QStringLiteral("updates.korvane.test");
        options.pathPolicy = PathPolicy::portable();
        options.updateFolder = [updates] { return updates; };
        // Gives the same path whatever variable is asked for, so the real environment of the test
        // run plays no part.
        options.environmentValue = [relaunch](const QString &) { return relaunch; };
        return std::make_unique<ViewerUpdateService>(options);
    };
    ViewerStartup startup({}, withUpdater);
    EXPECT_EQ(startup.openPaths(), QStringList{ m_sample }) << "the relaunch file's paths reopen";
    // The file is used up by the read, so a later start would not open the same paths again.
    EXPECT_FALSE(QFile::exists(relaunch));
    ASSERT_NE(startup.updateService(), nullptr);
    EXPECT_EQ(startup.updateController()->manifestAddress(),
        QUrl(QStringLiteral("https://updates.korvane.test/updates/viewer/dev/latest.json")));
}

// Follows a normal start from the arguments to the closed window. Of the two arguments the project
// comes back as a full path; notes.txt, which is never created here, is left out.
TEST_F(ViewerStartupTest, OpensTheGivenFileInAWindowAndWritesTheIdentity)
{
    ViewerStartup startup(
        { QStringLiteral("Projekt.korvane"), QStringLiteral("notes.txt") }, environment());
    EXPECT_EQ(startup.openPaths(), QStringList{ m_sample });
    EXPECT_FALSE(startup.siblingLaunch());
    EXPECT_EQ(startup.cloudService(), nullptr);
    ASSERT_NE(startup.updateController(), nullptr);
    EXPECT_EQ(startup.updateController()->installedVersion().buildNumber, 104);
    EXPECT_EQ(startup.updateController()->manifestAddress().path(),
        QStringLiteral("/updates/viewer/dev/latest.json"));

    // Read before start() is called, so this also pins that the constructor writes the file.
    QFile identity(identityPath());
    ASSERT_TRUE(identity.open(QIODevice::ReadOnly));
    const Json written = parseJson(identity.readAll().toStdString());
    // A full Git commit hash has 40 hex digits; only the length is checked, as the value changes
    // with the build.
    EXPECT_EQ(written.at("sourceCommit").get<std::string>().size(), 40u);

    bool firstFrame = false;
    QEventLoop loop;
    // Connected before start(), so that a frame shown early is not missed.
    QObject::connect(&startup, &ViewerStartup::firstFrameShown, &loop, [&] {
        firstFrame = true;
        loop.quit();
    });
    KorvaneViewerApp *window = startup.start();
    EXPECT_EQ(window->size(), QSize(1280, 720));
    // Ends the wait after five seconds if no frame comes; firstFrame is then still false and the
    // test fails instead of hanging.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_TRUE(firstFrame);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Korvane Viewer DEV"));
    ASSERT_NE(window->winterHost(), nullptr);
    testing::saveGallery(*window, QStringLiteral("startup-first-screen"), QStringLiteral("shell"));

    // Closing the last window ends the event loop with exit code 0.
    QTimer::singleShot(0, window, [window] { window->close(); });
    EXPECT_EQ(QApplication::exec(), 0);
}

TEST_F(ViewerStartupTest, BackgroundSiblingLaunchOpensNothingAndLeavesOutTheDecorations)
{
    ViewerStartup startup(
        { QStringLiteral("--tarnel-bridge-background"), QStringLiteral("C:/requests/r.json") },
        environment());
    // Fatal, because the next line reads through the optional.
    ASSERT_TRUE(startup.siblingLaunch());
    EXPECT_TRUE(startup.siblingLaunch()->background);
    EXPECT_TRUE(startup.openPaths().isEmpty());
    KorvaneViewerApp *window = startup.start();
    EXPECT_EQ(window->winterHost(), nullptr);
}

// A cloud that throws while it is set up must count as no cloud: the exception stays inside the
// constructor, and the given file still opens.
TEST_F(ViewerStartupTest, StartsWithoutAPerUserFolderOrACloud)
{
    ViewerStartupEnvironment withoutFolder = environment(false);
    withoutFolder.initializeCloud = []() -> std::unique_ptr<ViewerCloudGateway> {
        throw std::runtime_error("session storage could not be set up");
    };
    ViewerStartup startup({ m_sample }, std::move(withoutFolder));
    EXPECT_EQ(startup.openPaths(), QStringList{ m_sample });
    EXPECT_EQ(startup.cloudService(), nullptr);
    EXPECT_FALSE(QFile::exists(identityPath()));
    EXPECT_NE(startup.start(), nullptr);
}

// The arguments come first and a path already present is not added twice: { m_sample } followed by
// { photo, m_sample } gives { m_sample, photo }.
TEST_F(ViewerStartupTest, RelaunchPathsFollowTheArgumentsAndThePageReplacesTheOpenPaths)
{
    const QString photo = m_folder.filePath(QStringLiteral("foto.jpg"));
    ViewerStartupEnvironment relaunch = environment();
    relaunch.consumeRelaunchPaths = [this, photo] { return QStringList{ photo, m_sample }; };
    ViewerPageInputs seen;
    ViewerStartup startup(
        { m_sample }, std::move(relaunch), [&seen](const ViewerPageInputs &inputs) {
            seen = inputs;
            return new QWidget;
        });
    EXPECT_EQ(startup.openPaths(), (QStringList{ m_sample, photo }));

    startup.start();
    EXPECT_EQ(seen.initialPaths, (QStringList{ m_sample, photo }));
    // The page reports its whole list, so m_sample is gone afterwards rather than kept beside
    // photo.
    seen.openPathsChanged({ photo });
    EXPECT_EQ(startup.openPaths(), QStringList{ photo });
}

TEST_F(ViewerStartupTest, ExitReleasesTheCloudOnceThenEndsWithZero)
{
    // Borrowed from the startup, which owns the service; it is read only inside the block where
    // the startup lives.
    FakeCloudService *cloud = nullptr;
    ViewerStartupEnvironment withCloud = environment();
    withCloud.initializeCloud = [&cloud] {
        auto service = std::make_unique<FakeCloudService>(true);
        cloud = service.get();
        return std::unique_ptr<ViewerCloudGateway>(std::move(service));
    };
    ViewerPageInputs seen;
    {
        ViewerStartup startup({}, std::move(withCloud), [&seen](const ViewerPageInputs &inputs) {
            seen = inputs;
            return new QWidget;
        });
        ASSERT_EQ(startup.cloudService(), cloud);
        startup.start();
        // Returns because exitProcess only records, so the checks below can look at the cloud
        // after the exit.
        seen.exit();
        EXPECT_EQ(m_exitCodes, QList<int>{ 0 });
        EXPECT_EQ(cloud->releases(), 1);
        EXPECT_TRUE(cloud->isDisposed());
    }
}

} // namespace
} // namespace korvane
