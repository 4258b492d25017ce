#include "cloud/viewer_installation_identity.h"

#include "base/async.h"
#include "base/failure.h"
#include "base/files.h"
#include "cloud/cloud_future.h"
#include "platform/file_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>

namespace korvane {

namespace {

const QString &installationIdentityFailureText()
{
    static const QString text = QStringLiteral("Invalid Viewer installation identity.");
    return text;
}

constexpr qint64 kInstallationFileLimit = 100;

// The process-wide table of loads, one per folder (its absolute path's identity); a failed
// load leaves it, so the next request starts afresh.
struct InstallationLoads
{
    QMutex mutex;
    QHash<QString, std::pair<quint64, SharedPromise<QString>>> loads;
    quint64 nextNumber = 1;
};

InstallationLoads &installationLoads()
{
    static InstallationLoads table;
    return table;
}

// Waits for the lock as long as another window or process holds it; the load runs on a
// worker, so the wait blocks nobody else.
FileLock lockInstallationFolder(const QString &directory)
{
    const QString lockPath = joinPath(directory, QStringLiteral("installation-v1.lock"));
    FileLock lock;
    if (lock.lock(lockPath.toStdU16String()) != FileLock::Outcome::locked) {
        throw FileException(FileFailure::createFailed,
            QStringLiteral("Cannot lock the installation identity: ")
                + QString::fromStdString(lock.error().message()));
    }
    return lock;
}

QString readInstallationId(const QString &file)
{
    QFile in(file);
    if (in.size() > kInstallationFileLimit) {
        throw FormatException(installationIdentityFailureText());
    }
    if (!in.open(QIODevice::ReadOnly)) {
        throw FileException(FileFailure::readFailed,
            QStringLiteral("Cannot read the installation identity: ") + in.errorString());
    }
    const QByteArray bytes = in.read(kInstallationFileLimit + 1);
    const QString id = QString::fromUtf8(bytes).trimmed();
    if (bytes.size() > kInstallationFileLimit || !ViewerInstallationIdentity::valid(id)) {
        throw FormatException(installationIdentityFailureText());
    }
    return id;
}

QString createInstallationId(
    const QString &directory, const QString &file, const SecureRandomSource &random)
{
    const QString id = QStringLiteral("viewer-") + makeUuidV4(random);
    unsigned char number[4] = {};
    random(number, sizeof number);
    const quint32 drawn = (quint32(number[0]) << 24 | quint32(number[1]) << 16
                              | quint32(number[2]) << 8 | quint32(number[3]))
        % 2147483647u;
    AtomicWriteOptions options;
    options.temporaryPath = QStringLiteral("%1.pending.%2.%3")
                                .arg(file)
                                .arg(QCoreApplication::applicationPid())
                                .arg(drawn);
    Q_UNUSED(directory);
    writeFileAtomically(file, id.toUtf8(), options);
    // The id names this installation to the backend: only its owner reads it.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return id;
}

} // namespace

bool ViewerInstallationIdentity::valid(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^viewer-[a-f0-9]{8}-[a-f0-9]{4}-4[a-f0-9]{3}-[89ab][a-f0-9]{3}-[a-f0-9]{12}$"));
    return pattern.match(id).hasMatch();
}

QString ViewerInstallationIdentity::loadLocked(
    const QString &directory, const SecureRandomSource &random)
{
    if (!QDir().mkpath(directory)) {
        throw FileException(FileFailure::createFailed,
            QStringLiteral("Cannot create the installation folder ") + directory);
    }
    QFile::setPermissions(
        directory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    FileLock lock = lockInstallationFolder(directory); // released when it goes, on every path
    const QString file = joinPath(directory, QStringLiteral("installation-v1.txt"));
    if (QFileInfo::exists(file)) {
        return readInstallationId(file);
    }
    return createInstallationId(directory, file, random);
}

QFuture<QString> ViewerInstallationIdentity::load() const
{
    const QString directory = QFileInfo(m_directory).absoluteFilePath();
    const QString key = m_policy.identity(directory);
    InstallationLoads &table = installationLoads();
    QMutexLocker locker(&table.mutex); // held until the load is entered, so its failure finds it
    if (const auto found = table.loads.constFind(key); found != table.loads.constEnd()) {
        return found->second.follow();
    }
    const quint64 number = table.nextNumber++;
    // The promise carries exactly what the load threw (a bare run would wrap it), and answers
    // every caller from the worker.
    const SharedPromise<QString> loaded;
    (void)runInBackground([directory, key, number, loaded] {
        try {
            loaded.resolve(loadLocked(directory));
        } catch (...) {
            InstallationLoads &loads = installationLoads();
            {
                QMutexLocker forget(&loads.mutex);
                if (const auto found = loads.loads.constFind(key);
                    found != loads.loads.constEnd() && found->first == number) {
                    loads.loads.erase(found);
                }
            }
            loaded.fail(std::current_exception());
        }
    });
    table.loads.insert(key, { number, loaded });
    return loaded.follow();
}

QFuture<QString> ViewerInstallationIds::installationClientId()
{
    // A failed load is forgotten here too: the callback that forgets it may not have run yet
    // when a caller that saw the failure asks again.
    if (m_load && m_load->source().isFinished() && m_load->source().isCanceled()) {
        m_load.reset();
    }
    if (m_load) {
        return m_load->follow();
    }
    const quint64 number = ++m_loadNumber;
    QFuture<QString> checked;
    try {
        const QString folder = joinPath(m_cacheRoot(), QStringLiteral("installation"));
        checked = continueOn(
            &m_context, ViewerInstallationIdentity(folder).load(), [](QFuture<QString> loaded) {
                const QString id = loaded.result(); // rethrows the load's failure
                if (!ViewerInstallationIdentity::valid(id)) {
                    throw FormatException(installationIdentityFailureText());
                }
                return id;
            });
    } catch (...) {
        return failedFuture<QString>(std::current_exception());
    }
    // Forgotten once it failed, so the next request reads the file again.
    m_load.emplace(&m_context, checked, [this, number] {
        if (m_loadNumber == number && m_load && m_load->source().isCanceled()) {
            m_load.reset();
        }
    });
    return m_load->follow();
}

} // namespace korvane
