/*
 * Tests how the viewer hands a checked installer to a helper process that installs it and starts
 * the app again. The first tests fix the helper's command line, script, file names and token
 * without starting anything. The fixture then builds a fake app and a fake installer as shell
 * scripts and replaces the service's clock, process id and process starter. With these, the tests
 * cover a mismatched installer, a helper that does not confirm or does not start, and the
 * readiness file. The last test runs the real helper program from launch to relaunch.
 */
#include "shell/update/viewer_update_handover.h"

#include "base/sha256.h"
#include "shell/update/viewer_update_service.h"
#include "support/event_waits.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace korvane::viewer_update_handover_test {
namespace {

using namespace Qt::StringLiterals;
using testing::runUntil;
using testing::waitFor;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A missing file reads as empty, so callers can poll for a file that has yet to appear.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &content, bool executable = false)
{
    QFile file(path);
    // ASSERT_TRUE only leaves this function, so after a failed open the calling test still runs
    // on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
    // The script must be written out and closed before it is run, since a system may refuse to
    // execute a file that is still open for writing.
    file.close();
    if (executable) {
        file.setPermissions(
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

const ViewerUpdateHelperParameters kParameters{ 4321,
    u"C:\\U\\KorvaneViewer-DEV-0.9.70.105-x64-Setup-unsigned.exe"_s,
    u"C:\\Program Files\\Korvane Viewer\\korvane_viewer.exe"_s, u"0.9.70+105"_s,
    u"C:\\U\\relaunch-17-4321.json"_s, u"C:\\U\\ready-17-4321.txt"_s, u"token"_s,
    u"C:\\U\\cancel-17-4321.txt"_s };

TEST(UpdateHandOverTest, WindowsCommandAndScriptAreFixed)
{
    const ViewerUpdateHelperCommand command =
        windowsUpdateHelperCommand(u"C:\\U\\apply-update-17-4321.ps1"_s, kParameters);
    EXPECT_EQ(command.program, u"powershell.exe"_s);
    // The order matters: PowerShell passes everything after -File and the script path on to the
    // script, so its own options have to come first.
    const QStringList golden{ u"-NoLogo"_s, u"-NoProfile"_s, u"-NonInteractive"_s,
        u"-WindowStyle"_s, u"Hidden"_s, u"-ExecutionPolicy"_s, u"Bypass"_s, u"-File"_s,
        u"C:\\U\\apply-update-17-4321.ps1"_s, u"-ViewerProcessId"_s, u"4321"_s, u"-InstallerPath"_s,
        u"C:\\U\\KorvaneViewer-DEV-0.9.70.105-x64-Setup-unsigned.exe"_s, u"-ViewerExePath"_s,
        u"C:\\Program Files\\Korvane Viewer\\korvane_viewer.exe"_s, u"-ExpectedVersion"_s,
        u"0.9.70+105"_s, u"-SessionFile"_s, u"C:\\U\\relaunch-17-4321.json"_s, u"-ReadyFile"_s,
        u"C:\\U\\ready-17-4321.txt"_s, u"-ReadyToken"_s, u"token"_s, u"-CancelFile"_s,
        u"C:\\U\\cancel-17-4321.txt"_s };
    EXPECT_EQ(command.arguments, golden);
    // Nine arguments belong to PowerShell, including the script path, and eight name and value
    // pairs belong to the script: 9 + 16 = 25.
    EXPECT_EQ(command.arguments.size(), 25);
    // The portable helper is started directly, so it takes the same pairs without the first nine
    // arguments.
    EXPECT_EQ(portableUpdateHelperCommand(u"/u/apply-update-17-4321"_s, kParameters).arguments,
        golden.mid(9));

    const QByteArray script = windowsUpdateHelperScript();
    EXPECT_EQ(script, readAll(QStringLiteral(KORVANE_UPDATE_GOLDEN_DIR "/apply-update.ps1")))
        << "the helper script changed; review it and update the golden file";
}

TEST(UpdateHandOverTest, FilesAndTokenAreNamedForOneHandOver)
{
    // The time and the process id go into each name, so two hand-overs in one folder do not share
    // files. The last argument chooses the .ps1 ending for the helper script.
    const auto files = ViewerUpdateHandOverFiles::named(u"/u"_s, 1700000000000001, 42, false);
    EXPECT_EQ(files.all(),
        (QStringList{ u"/u/relaunch-1700000000000001-42.json"_s,
            u"/u/apply-update-1700000000000001-42"_s, u"/u/ready-1700000000000001-42.txt"_s,
            u"/u/cancel-1700000000000001-42.txt"_s }));
    EXPECT_TRUE(
        ViewerUpdateHandOverFiles::named(u"/u"_s, 1, 2, true).helperScript.endsWith(u".ps1"_s));

    const QString token = drawHandOverToken();
    // 32 bytes in Base64 take eleven groups of four characters, and the last group holds only two
    // bytes, which gives 44 characters with one equals sign at the end.
    EXPECT_EQ(token.size(), 44);
    EXPECT_TRUE(token.endsWith(u'='));
    // The URL form of Base64 uses a minus and an underscore in place of these two characters.
    EXPECT_FALSE(token.contains(u'+') || token.contains(u'/'));
    EXPECT_EQ(QByteArray::fromBase64(token.toLatin1(), QByteArray::Base64UrlEncoding).size(), 32);
    EXPECT_NE(token, drawHandOverToken());
}

// A hand-over in a private folder: a fake app executable, a fake installer whose exit code the
// test chooses, and the helper's command as it was started.
class UpdateLaunchTest : public ::testing::Test
{
protected:
    QTemporaryDir temporary;
    QString folder = temporary.filePath(u"updates"_s);
    QString installDir = temporary.filePath(u"install"_s);
    QString executable = QDir(installDir).filePath(u"korvane_viewer"_s);
    QString relaunchRecord = temporary.filePath(u"relaunched.txt"_s);
    QString installerRan = temporary.filePath(u"installer-ran.txt"_s);
    QString installer =
        temporary.filePath(u"KorvaneViewer-DEV-0.9.70.105-x64-Setup-unsigned.exe"_s);
    ViewerUpdate update;
    QList<QStringList> started; // program, then arguments
    // By default the start is only recorded and reported as a success. No helper runs, so no
    // readiness file is ever written.
    std::function<bool(const QString &, const QStringList &)> starter =
        [this](const QString &program, const QStringList &arguments) {
            started.append(QStringList{ program } + arguments);
            return true;
        };
    qint64 processId = 4321;

    void SetUp() override
    {
        // The scripts below are written into existing folders, so this one has to be made first.
        QDir().mkpath(installDir);
        // The app records the relaunch file it was given and its working folder.
        writeFile(executable,
            "#!/bin/sh\nprintf '%s\\n%s\\n' \"$KORVANE_VIEWER_UPDATE_SESSION\" \"$(pwd)\" > '"
                + relaunchRecord.toUtf8() + "'\n",
            true);
        writeInstaller(0);
    }

    // The installer leaves the new version beside the executable and ends with `exitCode`.
    void writeInstaller(int exitCode)
    {
        // The script notes its first argument and gives up with 9 unless that is /S. The version
        // file is written before the chosen exit code is returned, so a failing installer still
        // leaves the new version behind and only its exit code tells of the failure.
        writeFile(installer,
            "#!/bin/sh\necho \"$1\" > '" + installerRan.toUtf8()
                + "'\n[ \"$1\" = /S ] || exit 9\n"
                  "printf '0.9.70+105' > '"
                + executable.toUtf8() + ".version'\nexit " + QByteArray::number(exitCode) + "\n",
            true);
        const QByteArray content = readAll(installer);
        update.channel = u"DEV"_s;
        update.currentBuild = 104;
        update.latestVersion = u"0.9.70"_s;
        update.latestBuild = 105;
        // The digest and the length are taken again from the file just written, because a
        // different exit code changes the script and the old digest would no longer match.
        update.sha256 = sha256Hex(content).toUpper();
        update.length = content.size();
    }

    ViewerUpdateServiceOptions options()
    {
        ViewerUpdateServiceOptions options = ViewerUpdateServiceOptions::system();
        options.now = [] { return Instant{ 1700000000000001, true }; };
        // The id, the paths and the starter are looked up through the fixture at each call, so a
        // test can change them after the service is built.
        options.processId = [this] { return processId; };
        options.executablePath = [this] { return executable; };
        options.updateFolder = [this] { return folder; };
        options.startProcess = [this](const QString &program, const QStringList &arguments) {
            return starter(program, arguments);
        };
        options.helperProgram = [] { return QStringLiteral(KORVANE_UPDATE_HELPER); };
        // Short times keep the tests without a confirming helper quick: such a launch gives up
        // after 300 ms.
        options.readinessWait = std::chrono::milliseconds(300);
        options.readinessPoll = std::chrono::milliseconds(10);
        return options;
    }

    bool launch(ViewerUpdateService &service, const QStringList &reopen = {})
    {
        QFuture<bool> future = service.launchVerifiedInstaller(installer, update, reopen);
        EXPECT_TRUE(waitFor(future));
        return future.result();
    }

    QStringList folderEntries() const
    {
        return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }
};

TEST_F(UpdateLaunchTest, AMismatchedInstallerTouchesNothing)
{
    update.sha256 = QString(64, u'0');
    ViewerUpdateService service(options());
    EXPECT_FALSE(launch(service));
    EXPECT_TRUE(started.isEmpty());
    // The folder does not exist yet, which shows that the installer is checked before anything is
    // prepared for the hand-over.
    EXPECT_FALSE(QDir(folder).exists());

    QFuture<bool> unreadable = service.launchVerifiedInstaller(temporary.path(), update, {});
    update.length = 0;
    ASSERT_TRUE(waitFor(unreadable));
    EXPECT_FALSE(unreadable.result()) << "a folder is no installer";
}

TEST_F(UpdateLaunchTest, WithoutConfirmationTheTokenGoesToTheCancelFile)
{
    ViewerUpdateService service(options());
    EXPECT_FALSE(launch(service, { u"/p/a.korvane"_s }));
    ASSERT_EQ(started.size(), 1);
    const QStringList command = started.constFirst();
    // Each value directly follows its name in the command, so the token is found one place after
    // its option.
    const QString token = command.at(command.indexOf(u"-ReadyToken"_s) + 1);
    const QString prefix = folder + u"/"_s;
    EXPECT_EQ(command.constFirst(), prefix + u"apply-update-1700000000000001-4321"_s);
    EXPECT_EQ(readAll(prefix + u"cancel-1700000000000001-4321.txt"_s), token.toUtf8());
    // The helper may still start: the files it reads stay.
    EXPECT_EQ(folderEntries(),
        (QStringList{ u"apply-update-1700000000000001-4321"_s,
            u"cancel-1700000000000001-4321.txt"_s, u"relaunch-1700000000000001-4321.json"_s }));
    EXPECT_EQ(readAll(prefix + u"relaunch-1700000000000001-4321.json"_s),
        R"({"schemaVersion":1,"paths":["/p/a.korvane"]})");
    // The expected version joins the version and the build with a plus sign, here 0.9.70 and 105.
    EXPECT_EQ(command.at(command.indexOf(u"-ExpectedVersion"_s) + 1), u"0.9.70+105"_s);
}

TEST_F(UpdateLaunchTest, AHelperThatDoesNotStartLeavesNoFiles)
{
    // The service learns of the failed start at once and has to take back the files it had already
    // written.
    starter = [](const QString &, const QStringList &) { return false; };
    ViewerUpdateService service(options());
    EXPECT_FALSE(launch(service));
    EXPECT_TRUE(folderEntries().isEmpty());

    // Without a valid process id the helper could not wait for the app to close, so the launch
    // must fail before the starter is called. The first starter recorded nothing, so the list has
    // to be empty still.
    processId = 0;
    starter = [this](const QString &program, const QStringList &arguments) {
        started.append(QStringList{ program } + arguments);
        return true;
    };
    EXPECT_FALSE(launch(service));
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(UpdateLaunchTest, ReadinessNeedsTheTokenInASmallFile)
{
    ViewerUpdateService service(options());
    QDir().mkpath(folder);
    const QString ready = QDir(folder).filePath(u"ready.txt"_s);
    // Blanks and a line end around the token are ignored. The last content would also match once
    // trimmed, but at 305 bytes the file is too large to be accepted.
    const std::pair<QByteArray, bool> cases[] = {
        { "token\n", true },
        { "  token  ", true },
        { "other", false },
        { "token" + QByteArray(300, ' '), false },
    };
    for (const auto &[content, confirmed] : cases) {
        writeFile(ready, content);
        QFuture<bool> wait = service.waitForHelperReadiness(ready, u"token"_s);
        ASSERT_TRUE(waitFor(wait));
        EXPECT_EQ(wait.result(), confirmed) << content.constData();
    }
}

// The hand-over end to end with the helper program and a fake app process.
struct EndToEndCase
{
    const char *name;
    int installerExit;
    // When false, the fake app outlives the helper's wait for it to close.
    bool appEnds;
    int helperExit;
    bool relaunched;
    // The installer is removed only after a successful installation.
    bool installerKept;
    // The relaunched app reads this file, so it stays when there is a relaunch and goes when there
    // is none.
    bool relaunchFileKept;
};

TEST_F(UpdateLaunchTest, HelperInstallsAndRelaunches)
{
    // A failed installation still brings the app back, though the helper ends with 1. If the app
    // does not close, nothing is installed and nothing is started a second time.
    const EndToEndCase cases[] = {
        { "installed", 0, true, 0, true, false, true },
        { "installer fails", 2, true, 1, true, true, true },
        { "app does not end", 0, false, 1, false, true, false },
    };
    for (const EndToEndCase &entry : cases) {
        SCOPED_TRACE(entry.name);
        // Each case needs a new installer, since a successful run deletes the old one and the exit
        // code is part of the script.
        writeInstaller(entry.installerExit);
        // Records of the case before would pass for results of this one.
        QFile::remove(relaunchRecord);
        QFile::remove(installerRan);
        QFile::remove(executable + u".version"_s);
        QProcess app;
        app.start(u"sleep"_s, { u"30"_s });
        ASSERT_TRUE(app.waitForStarted());
        // The helper waits for this process, which has to be running before its id is handed over.
        processId = app.processId();
        auto helper = std::make_shared<QProcess>();
        // The starter refers to variables of this pass of the loop, so it may only be called
        // during it; the next pass replaces it before launching again.
        starter = [&](const QString &program, const QStringList &arguments) {
            // A shortened wait for the app to close keeps the test quick.
            helper->start(
                program, arguments + QStringList{ u"-CloseTimeoutMilliseconds"_s, u"500"_s });
            return helper->waitForStarted();
        };
        ViewerUpdateServiceOptions helperOptions = options();
        // A real program now has to start up and write the readiness file, for which 300 ms could
        // be too short.
        helperOptions.readinessWait = std::chrono::milliseconds(8000);
        ViewerUpdateService service(helperOptions);
        // The launch succeeds while the app is still running: the helper confirms first and only
        // then waits for the app to close.
        EXPECT_TRUE(launch(service, { u"/p/a.korvane"_s, u"/p/b.png"_s }));
        if (entry.appEnds) {
            app.kill();
            // Waiting also collects the ended child. Until then its process id stays taken, and
            // the helper could go on seeing the app as alive.
            app.waitForFinished();
        }
        ASSERT_TRUE(runUntil([&] { return helper->state() == QProcess::NotRunning; }, 20000));
        EXPECT_EQ(helper->exitCode(), entry.helperExit)
            << helper->readAllStandardError().constData();
        EXPECT_EQ(QFile::exists(installerRan), entry.appEnds);
        EXPECT_EQ(QFile::exists(installer), entry.installerKept);
        const QStringList left = folderEntries();
        // At most the relaunch file may remain, so the helper script, the readiness file and the
        // cancel file must be gone.
        EXPECT_EQ(left.size(), entry.relaunchFileKept ? 1 : 0) << left.join(u' ').toStdString();
        if (entry.relaunched) {
            // The helper may end before the relaunched app has written its record. Two line ends
            // mean that both lines, the relaunch file and the working folder, are complete.
            ASSERT_TRUE(runUntil([&] { return readAll(relaunchRecord).count('\n') == 2; }, 5000));
            const QList<QByteArray> record = readAll(relaunchRecord).split('\n');
            const QString session = QString::fromUtf8(record[0]);
            EXPECT_EQ(QString::fromUtf8(record[1]), installDir);
            ViewerUpdateServiceOptions restarted = options();
            // The restarted service gets the relaunch file's path from its environment, just as
            // the relaunched app did.
            restarted.environmentValue = [session](const QString &) { return session; };
            EXPECT_EQ(ViewerUpdateService(restarted).consumeRelaunchPaths(),
                (QStringList{ u"/p/a.korvane"_s, u"/p/b.png"_s }));
            // Reading the paths uses the file up, so a later start does not open them again.
            EXPECT_FALSE(QFile::exists(session));
        } else {
            EXPECT_FALSE(QFile::exists(relaunchRecord));
        }
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished();
        }
        // Whatever a failed check left behind must not be counted in the next case.
        for (const QString &name : folderEntries()) {
            QFile::remove(QDir(folder).filePath(name));
        }
    }
}

} // namespace
} // namespace korvane::viewer_update_handover_test
