/*
 * Runs a child program through blocking calls, so a test can drive it line by line. The
 * constructor starts it, send() and nextLine() then exchange text lines, and killHard() ends it
 * with no chance to clean up. remainingLines() empties the same output buffer that nextLine()
 * reads from, so it belongs after the kill.
 */
#include "editing/drafts/draft_child_process.h"

#include <signal.h>

namespace korvane::testing {

namespace {

// A safety bound only: a child that hangs fails the test instead of blocking it.
constexpr int kChildWaitMilliseconds = 60000;

} // namespace

DraftChildProcess::DraftChildProcess(const QStringList &arguments)
{
    m_process.setProgram(QStringLiteral(KORVANE_DRAFT_STORE_CHILD));
    m_process.setArguments(arguments);
    m_process.start();
    m_process.waitForStarted(kChildWaitMilliseconds);
}

DraftChildProcess::~DraftChildProcess()
{
    // processId() is 0 once the child has ended, and kill() with 0 would signal the test's own
    // process group.
    if (isRunning()) {
        killHard();
    }
}

std::optional<QString> DraftChildProcess::nextLine()
{
    while (!m_process.canReadLine()) {
        if (m_process.state() != QProcess::Running
            || !m_process.waitForReadyRead(kChildWaitMilliseconds)) {
            // The last wait may have brought in a full line even as the child ended, so look again
            // before giving up. Text without a newline stays buffered for remainingLines().
            if (!m_process.canReadLine()) {
                return std::nullopt;
            }
        }
    }
    return QString::fromUtf8(m_process.readLine()).trimmed();
}

void DraftChildProcess::send(const QByteArray &line)
{
    m_process.write(line + '\n');
    m_process.waitForBytesWritten(kChildWaitMilliseconds);
}

void DraftChildProcess::killHard()
{
    ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
    m_process.waitForFinished(kChildWaitMilliseconds);
}

QStringList DraftChildProcess::remainingLines()
{
    QStringList lines;
    const QString rest = QString::fromUtf8(m_process.readAllStandardOutput());
    for (const QString &line : rest.split(u'\n', Qt::SkipEmptyParts)) {
        lines.append(line.trimmed());
    }
    return lines;
}

QString DraftChildProcess::errorOutput()
{
    return QString::fromUtf8(m_process.readAllStandardError());
}

} // namespace korvane::testing
