#include "shell/update/viewer_update_service.h"

#include "base/async.h"
#include "base/files.h"
#include "base/shared_future.h"
#include "shell/update/viewer_update_handover.h"
#include "shell/update/viewer_update_relaunch_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

// A cancel file the helper cannot read would leave it free to install after the user was told
// the update failed, so its write is tried again a few times.
constexpr int kCancelWriteAttempts = 3;

void removeFiles(const QStringList &paths)
{
    for (const QString &path : paths) {
        QFile::remove(path);
    }
}

// Puts the helper into its file: the script under Windows, elsewhere a private copy of the helper
// program that the helper deletes when it ends. Gives the command that starts it.
ViewerUpdateHelperCommand writeHelper(const ViewerUpdateHandOverFiles &files,
    const ViewerUpdateHelperParameters &parameters, const ViewerUpdateServiceOptions &options)
{
#ifdef _WIN32
    Q_UNUSED(options);
    writeFileAtomically(files.helperScript, windowsUpdateHelperScript());
    return windowsUpdateHelperCommand(files.helperScript, parameters);
#else
    const QString helper = options.helperProgram ? options.helperProgram() : QString();
    if (helper.isEmpty() || !QFile::copy(helper, files.helperScript)
        || !QFile::setPermissions(files.helperScript,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        throw FileException(
            FileFailure::writeFailed, u"The update helper %1 could not be prepared."_s.arg(helper));
    }
    return portableUpdateHelperCommand(files.helperScript, parameters);
#endif
}

bool writeCancelFile(const QString &path, const QString &token)
{
    for (int attempt = 0; attempt < kCancelWriteAttempts; ++attempt) {
        try {
            writeFileAtomically(path, token.toUtf8());
            return true;
        } catch (...) {
        }
    }
    return false;
}

// True when the ready file holds the token (blanks around it allowed); never throws for the
// file system.
bool holdsToken(const QString &readyFile, const QString &token)
{
    QFile file(readyFile);
    if (!QFileInfo(readyFile).isFile() || file.size() > ViewerUpdateService::kMaxReadyFileBytes
        || !file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray content = file.read(ViewerUpdateService::kMaxReadyFileBytes + 1);
    return content.size() <= ViewerUpdateService::kMaxReadyFileBytes
        && QString::fromUtf8(content).trimmed() == token;
}

} // namespace

QFuture<bool> ViewerUpdateService::waitForHelperReadiness(
    const QString &readyFile, const QString &token)
{
    SharedPromise<bool> promise;
    auto *poll = new QTimer(this);
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    const auto wait = m_options.readinessWait;
    const auto check = [=] {
        if (std::chrono::milliseconds(elapsed->elapsed()) >= wait) {
            promise.resolve(false);
        } else if (holdsToken(readyFile, token)) {
            promise.resolve(true);
        }
        if (promise.isFinished()) {
            poll->stop();
            poll->deleteLater();
        }
    };
    connect(poll, &QTimer::timeout, this, check);
    poll->start(m_options.readinessPoll);
    check();
    return promise.future();
}

QFuture<bool> ViewerUpdateService::launchVerifiedInstaller(
    const QString &installerPath, const ViewerUpdate &update, const QStringList &reopenPaths)
{
    // The installer is hashed again off the UI thread; only a failure to read it is passed on.
    QFuture<bool> matched =
        runInBackground([installerPath, update] { return matchesRelease(installerPath, update); });
    return continueOn(
        this, matched, [this, installerPath, update, reopenPaths](QFuture<bool> done) {
            return finishedResult(done) ? handOver(installerPath, update, reopenPaths)
                                        : QtFuture::makeReadyFuture(false);
        });
}

QFuture<bool> ViewerUpdateService::handOver(
    const QString &installerPath, const ViewerUpdate &update, const QStringList &reopenPaths)
{
    ViewerUpdateHandOverFiles files;
    try {
        const QString executable = QFileInfo(m_options.executablePath()).absoluteFilePath();
        if (!QFileInfo(executable).isFile()) {
            return QtFuture::makeReadyFuture(false);
        }
        const QString folder = m_options.updateFolder();
        m_options.prepareUpdateFolder(folder);
        const qint64 processId = m_options.processId();
        if (processId < 1) {
            return QtFuture::makeReadyFuture(false);
        }
        const Instant now = m_options.now ? m_options.now() : Instant::now();
#ifdef _WIN32
        constexpr bool windowsScript = true;
#else
        constexpr bool windowsScript = false;
#endif
        files = ViewerUpdateHandOverFiles::named(
            folder, now.microsecondsSinceEpoch, processId, windowsScript);
        const ViewerUpdateHelperParameters parameters{ processId,
            QFileInfo(installerPath).absoluteFilePath(), QDir::toNativeSeparators(executable),
            update.latestVersion + u'+' + QString::number(update.latestBuild), files.relaunchFile,
            files.readyFile, drawHandOverToken(), files.cancelFile };
        writeFileAtomically(
            files.relaunchFile, relaunchFileContent(sanitizeRelaunchPaths(reopenPaths)));
        const ViewerUpdateHelperCommand command = writeHelper(files, parameters, m_options);
        if (!m_options.startProcess(command.program, command.arguments)) {
            removeFiles(files.all());
            return QtFuture::makeReadyFuture(false);
        }
        // From here on the helper may read the files at any moment: they stay.
        const QString cancelFile = files.cancelFile;
        const QString token = parameters.readyToken;
        return continueOn(this, waitForHelperReadiness(files.readyFile, token),
            [cancelFile, token](QFuture<bool> done) {
                bool ready = false;
                try {
                    ready = finishedResult(done);
                } catch (...) {
                    // A failed wait counts as a helper that never got ready.
                }
                if (!ready) {
                    writeCancelFile(cancelFile, token);
                }
                return ready;
            });
    } catch (...) {
        // No helper was started: nothing reads these files.
        removeFiles(files.all());
        return QtFuture::makeReadyFuture(false);
    }
}

} // namespace korvane
