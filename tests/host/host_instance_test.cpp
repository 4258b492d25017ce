/*
 * Runs the host's start in separate processes and checks which launch becomes the primary, which
 * hands its request over and which opens a window of its own. The fixture gives its probes one
 * instance folder and one program path through the environment, so the probes of a test meet on
 * the same instance. A test reads a probe's standard output to learn how far it has come, and ends
 * it by closing its standard input. The last two tests also build HostInstance objects in the test
 * process itself, to hold the lock or to compare installations.
 */
#include "host/host_instance.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Each probe is a separate process of the host's start (host_probe.cpp).
class HostInstanceTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no probe is started without a
    // folder.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // Returns once the process runs, which says nothing about its window; callers wait for the
    // output they need. The caller owns the process, and the destructor of QProcess kills one that
    // still runs.
    std::unique_ptr<QProcess> start(const QStringList &arguments)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The test that holds the lock in its own process uses the same "/i" folder and program
        // path, and both must agree for the two sides to meet.
        environment.insert(
            QStringLiteral("KORVANE_HOST_PROBE_FOLDER"), folder.path() + QStringLiteral("/i"));
        environment.insert(QStringLiteral("KORVANE_HOST_PROBE_PROGRAM"), programPath);
        // Searches a millisecond apart keep the sixty of them short.
        environment.insert(QStringLiteral("KORVANE_HOST_PROBE_INTERVAL"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process->setProcessEnvironment(environment);
        process->start(QStringLiteral(KORVANE_HOST_PROBE), arguments);
        // ASSERT macros return without a value, so a function with a result has to use EXPECT.
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }

    // Waits until the probe has printed `text`; everything it printed so far.
    static QByteArray waitForOutput(QProcess &process, const QByteArray &text)
    {
        QByteArray output;
        // Output arrives in pieces of any size, so they are joined before the search. The 20
        // seconds begin anew with each piece. A timeout or the end of the process also leaves the
        // loop, so callers check for the text again.
        while (!output.contains(text) && process.waitForReadyRead(20000)) {
            output += process.readAllStandardOutput();
        }
        return output;
    }

    struct Finished
    {
        int exitCode = -1;
        QByteArray output;
    };
    static Finished finish(QProcess &process)
    {
        // The end of input makes a probe close its window; without it the primary would run on
        // until the wait below fails. A probe that hands off ends by itself.
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(20000));
        return { process.exitCode(), process.readAllStandardOutput() };
    }

    QTemporaryDir folder;
    QString programPath = QStringLiteral("/opt/korvane/korvane_viewer");
};

TEST_F(HostInstanceTest, ASiblingLaunchHandsItsRequestToThePrimary)
{
    const std::unique_ptr<QProcess> primary = start({});
    // The sibling may start only after this; an earlier one could take the lock first and open the
    // window itself.
    ASSERT_TRUE(waitForOutput(*primary, "window").contains("window"));

    const std::unique_ptr<QProcess> sibling =
        start({ QStringLiteral("--tarnel-bridge-background"), QStringLiteral("/r/zahteva.json") });
    const Finished handOff = finish(*sibling);
    EXPECT_EQ(handOff.exitCode, 0);
    EXPECT_FALSE(handOff.output.contains("window"));
    EXPECT_TRUE(waitForOutput(*primary, "zahteva").contains("request 1 /r/zahteva.json"));

    // Ordinary starts open windows of their own, also with a switch among three arguments or
    // a switch in other letter case; the primary gets nothing from them.
    const QStringList ordinary[] = {
        { QStringLiteral("--tarnel-bridge"), QStringLiteral("/r/a.json"), QStringLiteral("x") },
        { QStringLiteral("--TARNEL-BRIDGE"), QStringLiteral("/r/b.json") },
        { QStringLiteral("/p/hisa.korvane") },
    };
    for (const QStringList &arguments : ordinary) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const std::unique_ptr<QProcess> window = start(arguments);
        EXPECT_TRUE(waitForOutput(*window, "window").contains("window"));
        EXPECT_EQ(finish(*window).exitCode, 0);
    }
    const Finished primaryEnd = finish(*primary);
    EXPECT_EQ(primaryEnd.exitCode, 0);
    // Only output not yet read is left here, so the sibling's own request line is gone; a request
    // found now would come from an ordinary start.
    EXPECT_FALSE(primaryEnd.output.contains("request"));
}

TEST_F(HostInstanceTest, WithoutAPrimaryTheFirstSiblingLaunchOpensTheWindow)
{
    const std::unique_ptr<QProcess> first =
        start({ QStringLiteral("--tarnel-bridge"), QStringLiteral("/r/prva.json") });
    EXPECT_TRUE(waitForOutput(*first, "window").contains("window"));
    EXPECT_EQ(finish(*first).exitCode, 0);
}

TEST_F(HostInstanceTest, AHandOffWithNoOneToTakeItEndsWithOne)
{
    // Another process holds the lock but has no window that serves hand-offs.
    HostInstanceOptions options;
    options.folder = folder.path() + QStringLiteral("/i");
    options.programPath = programPath;
    HostInstance holder({}, options);
    ASSERT_TRUE(holder.isPrimary());

    const std::unique_ptr<QProcess> sibling =
        start({ QStringLiteral("--tarnel-bridge"), QStringLiteral("/r/zahteva.json") });
    const Finished handOff = finish(*sibling);
    EXPECT_EQ(handOff.exitCode, 1);
    // The probe prints its count also when the hand-off fails, which shows that it went on through
    // all sixty searches.
    EXPECT_TRUE(handOff.output.contains("tries 60")) << handOff.output.toStdString();
}

TEST_F(HostInstanceTest, TheInstanceFolderIsTheUsersAlone)
{
    const QString private_ = folder.path() + QStringLiteral("/own");
    ASSERT_TRUE(ensurePrivateFolder(private_));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
        | QFileDevice::ExeOther;
    // The mask leaves out the owner's bits, so 0700 passes and 0750 does not.
    EXPECT_FALSE(QFile::permissions(private_) & others);
    // A link in its place is refused.
    const QString link = folder.path() + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(private_, link));
    // The link leads to the folder that was accepted above, so only its being a link can be the
    // reason.
    EXPECT_FALSE(ensurePrivateFolder(link));

    // Another installation has another name, so it is a primary of its own.
    HostInstanceOptions one{ .programPath = QStringLiteral("/a/korvane_viewer"),
        .folder = private_ };
    HostInstanceOptions two{ .programPath = QStringLiteral("/b/korvane_viewer"),
        .folder = private_ };
    HostInstance first({}, one);
    HostInstance second({}, two);
    // Made while the first is alive, so the name is taken. With no arguments it has nothing to
    // hand over either, which is the state of an ordinary further window.
    HostInstance again({}, one);
    EXPECT_TRUE(first.isPrimary());
    EXPECT_TRUE(second.isPrimary());
    EXPECT_FALSE(again.isPrimary());
    EXPECT_FALSE(again.isHandOff());
}

} // namespace
} // namespace korvane
