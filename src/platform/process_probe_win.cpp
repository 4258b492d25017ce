/*
 * Runs tasklist for one id and answers true when it cannot start, finish or exit normally;
 * tasklistShowsProcess judges a completed run.
 */
#include "platform/process_probe.h"

#include <QProcess>

namespace korvane {

namespace {

constexpr int kTasklistWaitMilliseconds = 30000;

} // namespace

bool processMayBeRunning(qint64 processId)
{
    if (processId <= 0) {
        return true;
    }
    QProcess tasklist;
    tasklist.start(QStringLiteral("tasklist"), tasklistArguments(processId));
    if (!tasklist.waitForStarted() || !tasklist.waitForFinished(kTasklistWaitMilliseconds)) {
        // Ends a run that outlasted the wait, before the object goes away.
        tasklist.kill();
        return true;
    }
    if (tasklist.exitStatus() != QProcess::NormalExit) {
        return true;
    }
    return tasklistShowsProcess(tasklist.exitCode(), tasklist.readAllStandardOutput(), processId);
}

} // namespace korvane
