/*
 * Checks that the probe counts a process as running unless it can rule it out. The first tests put
 * real and impossible ids to the live system. The last two cover the tasklist route by its
 * argument list and by parsing canned output, so no tasklist is started.
 */
#include "platform/process_probe.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

namespace korvane::process_probe_test {

TEST(ProcessProbe, TheRunningProgramIsRunning)
{
    EXPECT_TRUE(processMayBeRunning(QCoreApplication::applicationPid()));
}

TEST(ProcessProbe, AnEndedProcessIsGone)
{
    // The shell prints its own id and ends; QProcess reaps it, so the id names no process unless
    // the system hands it out again at once.
    QProcess ended;
    ended.start(QStringLiteral("sh"), { QStringLiteral("-c"), QStringLiteral("echo $$") });
    ASSERT_TRUE(ended.waitForFinished());
    const qint64 endedId = ended.readAllStandardOutput().trimmed().toLongLong();
    // toLongLong gives 0 for text that is no number, and 0 counts as running, so unreadable output
    // must stop the test here.
    ASSERT_GT(endedId, 0);
    EXPECT_FALSE(processMayBeRunning(endedId));
}

TEST(ProcessProbe, IdsThatNameNoSingleProcessCountAsRunning)
{
    // For POSIX kill, 0 and negative ids address groups of processes, and 1 << 40 cut to 32 bits
    // would turn into 0.
    for (const qint64 id : { qint64(0), qint64(-1), qint64(-4242), qint64(1) << 40 }) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(processMayBeRunning(id));
    }
}

TEST(ProcessProbe, TasklistIsAskedForOneProcessAsCsvWithoutHeader)
{
    EXPECT_EQ(tasklistArguments(4242),
        QStringList({ QStringLiteral("/FI"), QStringLiteral("PID eq 4242"), QStringLiteral("/FO"),
            QStringLiteral("CSV"), QStringLiteral("/NH") }));
}

TEST(ProcessProbe, TasklistTableIsReadByItsProcessIdColumn)
{
    struct Case
    {
        const char *name;
        int exitCode;
        QByteArray output;
        bool running;
    };
    // Only a whole second field equal to 4242 counts, while a failed call leaves the question open
    // and so reads as running.
    const QList<Case> cases = {
        { "listed", 0, "\"korvane.exe\",\"4242\",\"Console\",\"1\",\"80.000 K\"\r\n", true },
        { "no match", 0, "INFO: No tasks are running which match the specified criteria.\r\n",
            false },
        { "other id that contains it", 0, "\"a.exe\",\"14242\",\"Console\",\"1\",\"1 K\"\r\n",
            false },
        { "id in another column", 0, "\"4242\",\"17\",\"Console\",\"1\",\"1 K\"\r\n", false },
        { "failed", 1, "", true },
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(tasklistShowsProcess(entry.exitCode, entry.output, 4242), entry.running);
    }
}

} // namespace korvane::process_probe_test
