// The update helper outside Windows: the same procedure as the Windows helper script, with the
// same parameters. The app starts a private copy of this program from the update folder; it
// confirms with the ready file, gives up when the cancel file holds the token, waits for the app
// to end, runs the installer silently, checks the installed version (the version file beside the
// executable) and starts the app again with the relaunch file. After a failure it starts the app
// again when it had already closed, so the user is never left without one.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSaveFile>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

constexpr int kCloseTimeoutMilliseconds = 60'000;
constexpr int kClosePollMilliseconds = 200;
const QString kSessionVariable = u"KORVANE_VIEWER_UPDATE_SESSION"_s;
// The helper deletes its own file only when it is the copy the app made in the update folder.
const QString kHelperCopyPrefix = u"apply-update-"_s;

struct Parameters
{
    qint64 viewerProcessId = 0;
    QString installerPath;
    QString viewerExePath;
    QString expectedVersion;
    QString sessionFile;
    QString readyFile;
    QString readyToken;
    QString cancelFile;
    int closeTimeoutMilliseconds = kCloseTimeoutMilliseconds;
};

// "-Name value" pairs; every parameter of the procedure is mandatory.
Parameters readParameters(const QStringList &arguments)
{
    QHash<QString, QString> named;
    for (qsizetype at = 0; at + 1 < arguments.size(); at += 2) {
        named.insert(arguments[at], arguments[at + 1]);
    }
    const auto take = [&](const QString &name) {
        const QString value = named.value(u'-' + name);
        if (value.isEmpty()) {
            throw std::runtime_error("missing parameter " + name.toStdString());
        }
        return value;
    };
    Parameters parameters;
    bool ok = false;
    parameters.viewerProcessId = take(u"ViewerProcessId"_s).toLongLong(&ok);
    if (!ok || parameters.viewerProcessId < 1) {
        throw std::runtime_error("ViewerProcessId is not a process id");
    }
    parameters.installerPath = take(u"InstallerPath"_s);
    parameters.viewerExePath = take(u"ViewerExePath"_s);
    parameters.expectedVersion = take(u"ExpectedVersion"_s);
    parameters.sessionFile = take(u"SessionFile"_s);
    parameters.readyFile = take(u"ReadyFile"_s);
    parameters.readyToken = take(u"ReadyToken"_s);
    parameters.cancelFile = take(u"CancelFile"_s);
    if (named.contains(u"-CloseTimeoutMilliseconds"_s)) {
        parameters.closeTimeoutMilliseconds = named.value(u"-CloseTimeoutMilliseconds"_s).toInt();
    }
    return parameters;
}

class Helper
{
public:
    explicit Helper(Parameters parameters)
        : m_parameters(std::move(parameters))
    {
    }

    int run()
    {
        try {
            install();
        } catch (const std::exception &failure) {
            std::fprintf(stderr, "%s\n", failure.what());
            m_exitCode = 1;
            if (m_viewerClosed) {
                try {
                    startViewer();
                } catch (...) {
                }
            } else {
                QFile::remove(m_parameters.sessionFile);
            }
        }
        cleanUp();
        return m_exitCode;
    }

private:
    void install()
    {
        if (isCancelled()) {
            throw std::runtime_error("The update handoff was cancelled before the helper started.");
        }
        writeReadyFile();
        QDeadlineTimer deadline(m_parameters.closeTimeoutMilliseconds);
        while (viewerRuns()) {
            if (isCancelled()) {
                throw std::runtime_error(
                    "The update handoff was cancelled while waiting for Viewer.");
            }
            if (deadline.hasExpired()) {
                throw std::runtime_error("Korvane Viewer did not close before the update timeout.");
            }
            QThread::msleep(kClosePollMilliseconds);
        }
        m_viewerClosed = true;
        if (isCancelled()) {
            throw std::runtime_error("The update handoff was cancelled before installation.");
        }
        const int code = QProcess::execute(m_parameters.installerPath, { u"/S"_s });
        if (code != 0) {
            throw std::runtime_error("The silent installer returned " + std::to_string(code) + ".");
        }
        const QString actual = installedVersion();
        if (actual.compare(m_parameters.expectedVersion, Qt::CaseInsensitive) != 0) {
            throw std::runtime_error("Installed version '" + actual.toStdString()
                + "' does not match '" + m_parameters.expectedVersion.toStdString() + "'.");
        }
        m_updated = true;
        startViewer();
    }

    // True when the cancel file holds the token, or exists but cannot be read.
    bool isCancelled() const
    {
        if (!QFileInfo(m_parameters.cancelFile).isFile()) {
            return false;
        }
        QFile file(m_parameters.cancelFile);
        if (!file.open(QIODevice::ReadOnly)) {
            return true;
        }
        return QString::fromUtf8(file.readAll())
                   .compare(m_parameters.readyToken, Qt::CaseInsensitive)
            == 0;
    }

    void writeReadyFile() const
    {
        QSaveFile file(m_parameters.readyFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(m_parameters.readyToken.toUtf8()) < 0
            || !file.commit()) {
            throw std::runtime_error("The ready file could not be written.");
        }
    }

    bool viewerRuns() const
    {
        return ::kill(pid_t(m_parameters.viewerProcessId), 0) == 0 || errno == EPERM;
    }

    // The version the installed app carries: its version file, "<executable>.version".
    QString installedVersion() const
    {
        QFile file(m_parameters.viewerExePath + u".version"_s);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.read(256)).trimmed();
    }

    void startViewer() const
    {
        const QFileInfo executable(m_parameters.viewerExePath);
        if (!executable.isFile()) {
            throw std::runtime_error("Korvane Viewer executable is missing after the update.");
        }
        QProcess viewer;
        viewer.setProgram(executable.absoluteFilePath());
        viewer.setWorkingDirectory(executable.absolutePath());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kSessionVariable, m_parameters.sessionFile);
        viewer.setProcessEnvironment(environment);
        if (!viewer.startDetached()) {
            throw std::runtime_error("Korvane Viewer could not be started.");
        }
    }

    void cleanUp() const
    {
        if (m_updated) {
            QFile::remove(m_parameters.installerPath);
        }
        QFile::remove(m_parameters.readyFile);
        QFile::remove(m_parameters.cancelFile);
        const QString self = QCoreApplication::applicationFilePath();
        if (QFileInfo(self).fileName().startsWith(kHelperCopyPrefix)) {
            QFile::remove(self);
        }
    }

    Parameters m_parameters;
    bool m_updated = false;
    bool m_viewerClosed = false;
    int m_exitCode = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    Parameters parameters;
    try {
        parameters = readParameters(arguments);
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return Helper(std::move(parameters)).run();
}
