#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvane::testing {

// draft_store_child started as a second window. Killed with SIGKILL when it goes.
class DraftChildProcess
{
public:
    explicit DraftChildProcess(const QStringList &arguments);
    ~DraftChildProcess();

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
