#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvane::testing {

// A child program the test talks to in lines: commands on its standard input, one answer per
// line on its standard output. Killed with SIGKILL when it goes, so it dies with a failed test.
class LineChildProcess
{
public:
    // `environment`: "NAME=value" entries over the test's own.
    LineChildProcess(
        const QString &program, const QStringList &arguments, const QStringList &environment = {});
    ~LineChildProcess();

    bool isRunning() const { return m_process.state() == QProcess::Running; }
    qint64 processId() const { return m_process.processId(); }
    // The next line of its output, or none when it ended (or stayed silent for a minute).
    std::optional<QString> nextLine();
    void send(const QByteArray &line);
    // kill -9, then waits until the system has reaped it (and so dropped its locks).
    void killHard();
    // Everything it printed that nextLine() did not hand out yet, after it ended.
    QStringList remainingLines();
    QString errorOutput();

private:
    QProcess m_process;
};

} // namespace korvane::testing
