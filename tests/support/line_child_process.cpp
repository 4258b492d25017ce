/*
 * Runs a child program through one QProcess and talks to it with blocking waits, so a test needs
 * no running event loop. The constructor starts the child, send() and nextLine() alternate while
 * it lives, and remainingLines() drains what is still buffered.
 */
#include "support/line_child_process.h"

#include <signal.h>

namespace korvane::testing {

namespace {

// A safety bound only: a child that hangs fails the test instead of blocking it.
constexpr int kChildWaitMilliseconds = 60000;

} // namespace

LineChildProcess::LineChildProcess(
    const QString &program, const QStringList &arguments, const QStringList &environment)
{
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const QString &entry : environment) {
        // Splits at the first '=' alone: "A=b=c" sets A to "b=c".
        variables.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    }
    m_process.setProcessEnvironment(variables);
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    m_process.start();
    m_process.waitForStarted(kChildWaitMilliseconds);
}

LineChildProcess::~LineChildProcess()
{
    if (isRunning()) {
        killHard();
    }
}

std::optional<QString> LineChildProcess::nextLine()
{
    while (!m_process.canReadLine()) {
        if (m_process.state() != QProcess::Running
            || !m_process.waitForReadyRead(kChildWaitMilliseconds)) {
            // The wait can also end because the child exited, with its last line already buffered,
            // so the buffer is checked again before giving up.
            if (!m_process.canReadLine()) {
                return std::nullopt;
            }
        }
    }
    return QString::fromUtf8(m_process.readLine()).trimmed();
}

void LineChildProcess::send(const QByteArray &line)
{
    m_process.write(line + '\n');
    m_process.waitForBytesWritten(kChildWaitMilliseconds);
}

void LineChildProcess::killHard()
{
    ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
    m_process.waitForFinished(kChildWaitMilliseconds);
}

QStringList LineChildProcess::remainingLines()
{
    // Blank lines are dropped here, whereas nextLine() hands one out as an empty string.
    QStringList lines;
    const QString rest = QString::fromUtf8(m_process.readAllStandardOutput());
    for (const QString &line : rest.split(u'\n', Qt::SkipEmptyParts)) {
        lines.append(line.trimmed());
    }
    return lines;
}

QString LineChildProcess::errorOutput()
{
    return QString::fromUtf8(m_process.readAllStandardError());
}

} // namespace korvane::testing
