/*
 * Decides at startup whether this process is the primary of its installation, and acts on the
 * result. The constructor classifies the arguments, derives the instance name from the program
 * path and tries for a lock file in a private folder. The lock's holder serves hand-offs from the
 * window it opens, while a sibling launch without the lock sends its request to the holder's
 * socket. Lock and socket share the folder and name, so both sides find each other from the
 * program path alone.
 */
#include "host/host_instance.h"

#include "host/hand_off_link.h"
#include "host/host_window.h"
#include "platform/channel_messenger.h"
#include "shell/viewer_startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korvane {

namespace {

std::vector<std::string> utf8Arguments(const QStringList &arguments)
{
    std::vector<std::string> result;
    for (const QString &argument : arguments) {
        result.push_back(argument.toStdString());
    }
    return result;
}

} // namespace

// Creates only the last folder level; one that already exists must pass the same checks. lstat
// does not follow a link, so a link fails the directory test. Mode 0755 leaves 055 under the 077
// mask and is narrowed to 0700, while 0700 passes unchanged.
bool ensurePrivateFolder(const QString &folder)
{
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat info = {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode)
        || info.st_uid != ::getuid()) {
        return false;
    }
    return (info.st_mode & 077) == 0 || ::chmod(path.constData(), 0700) == 0;
#else
    return QDir().mkpath(folder);
#endif
}

HostInstanceOptions HostInstanceOptions::system()
{
    HostInstanceOptions options;
    options.programPath = QCoreApplication::applicationFilePath();
    // Kept short: a local socket's path has a small limit.
    options.folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
        + QStringLiteral("/korvane");
    return options;
}

// The instance name reads m_options, which works because that member is declared, and so
// initialised, first.
HostInstance::HostInstance(const QStringList &arguments, HostInstanceOptions options)
    : m_options(std::move(options))
    , m_launch(classifySiblingLaunch(utf8Arguments(arguments)))
    , m_instanceName(
          QString::fromStdString(bridgeInstanceName(m_options.programPath.toStdU16String())))
{
    // Without its private folder no window is primary: sibling launches then fail (1), and
    // ordinary starts still open their windows.
    if (!ensurePrivateFolder(m_options.folder)) {
        return;
    }
    m_lock = std::make_unique<QLockFile>(
        m_options.folder + QLatin1Char('/') + m_instanceName + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0); // only a lock of a process that is gone is stale
    // A zero timeout makes this a single try, so a start never waits for the current primary.
    m_primary = m_lock->tryLock(0);
    if (!m_primary) {
        m_lock.reset();
    }
}

// Destroying m_lock releases the lock, so the instance must outlive the window that serves
// hand-offs.
HostInstance::~HostInstance() = default;

QString HostInstance::serverPath() const
{
    return m_options.folder + QLatin1Char('/') + m_instanceName;
}

int HostInstance::handOff(int *tries)
{
    if (!m_launch) {
        return 1;
    }
    QLocalSocket socket;
    if (!connectToPrimary(
            socket, serverPath(), m_options.searchAttempts, m_options.searchIntervalMs, tries)) {
        return 1;
    }
    const std::vector<std::uint8_t> text = encodeHandOff(*m_launch);
    const QByteArray bytes(reinterpret_cast<const char *>(text.data()), qsizetype(text.size()));
    return sendHandOff(socket, handOffTag, bytes, m_options.sendTimeoutMs) ? 0 : 1;
}

HostWindow *HostInstance::openWindow(QWidget *content, ChannelMessenger &messenger)
{
    // Only a primary starts hidden, since a later launch can still reach it.
    const bool startHidden = m_primary && m_launch && m_launch->background;
    auto *window = new HostWindow(messenger, startHidden);
    // Content goes in before the server listens, because the window refuses hand-offs until it has
    // content.
    window->setContent(content);
    if (m_primary) {
        // The window is the server's parent, so the pointer captured by the callback stays valid
        // as long as the server does.
        auto *server = new HandOffServer(
            [window](std::uint32_t tag, const QByteArray &bytes) {
                return window->receiveHandOff(tag, bytes);
            },
            window);
        server->listen(serverPath());
    }
    return window;
}

ViewerStartupEnvironment HostInstance::hosted(ViewerStartupEnvironment environment)
{
    // The callback keeps this pointer, so the instance must still exist when the environment opens
    // its window.
    environment.hostWindow = [this](QWidget *app) {
        HostWindow *window = openWindow(app, ChannelMessenger::process());
        return ViewerHostWindow{ window, window->isStartHidden() };
    };
    return environment;
}

} // namespace korvane
