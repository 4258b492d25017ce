#pragma once

#include "base/instant.h"
#include "platform/path_policy.h"
#include "shell/update/viewer_update_manifest.h"
#include "shell/viewer_update.h"

#include <QFuture>
#include <QObject>
#include <QSslConfiguration>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace korvane {

// What the update service reaches of the world: the update origin and TLS settings, its limits,
// the clock, and the replaceable operations of the hand-over. `system()` fills them from the
// build settings and this process; tests hand in their own server, folders and processes.
struct ViewerUpdateServiceOptions
{
    ViewerUpdateOrigin origin;
    std::optional<QSslConfiguration> tls; // none: the system's trusted authorities
    std::chrono::milliseconds networkTimeout{ 6000 };
    std::chrono::milliseconds downloadChunkTimeout{ 600'000 };
    std::function<Instant()> now; // UTC

    PathPolicy pathPolicy = PathPolicy::native();
    QString workingDir; // relative relaunch paths are made absolute against it
    std::function<qint64()> processId;
    std::function<QString()> executablePath;
    // The update folder (not created): installers and hand-over files.
    std::function<QString()> updateFolder;
    // Creates the update folder if needed and checks it is this user's alone; throws if not.
    std::function<void(const QString &folder)> prepareUpdateFolder;
    // Starts a program and returns once it runs, without waiting for it; false if it did not.
    std::function<bool(const QString &program, const QStringList &arguments)> startProcess;
    // The helper program the portable hand-over copies and starts.
    std::function<QString()> helperProgram;
    std::chrono::milliseconds readinessWait{ 8000 };
    std::chrono::milliseconds readinessPoll{ 50 };
    // The process environment's value of a variable (the relaunch session).
    std::function<QString(const QString &name)> environmentValue;

    static ViewerUpdateServiceOptions system();
};

// The updater of the app: checks the channel's release manifest, downloads and verifies a found
// installer, hands it to a helper process that installs it and starts the app again, and reads
// the files that restart should reopen. Every step runs on the UI thread's event loop.
class ViewerUpdateService : public QObject
{
public:
    // The relaunch file name's environment variable, set by the helper for the restarted app.
    static constexpr char kSessionVariable[] = "KORVANE_VIEWER_UPDATE_SESSION";
    // The largest manifest read, in bytes.
    static constexpr qint64 kMaxManifestBytes = 65'536;
    // At most this many paths are reopened, each at most this long.
    static constexpr int kMaxRelaunchPaths = 32;
    static constexpr int kMaxRelaunchPathLength = 32'767;
    static constexpr qint64 kMaxRelaunchFileBytes = 65'536;
    // A ready file longer than this is never the token.
    static constexpr qint64 kMaxReadyFileBytes = 256;

    using ProgressCallback = std::function<void(const ViewerUpdateDownloadProgress &)>;

    explicit ViewerUpdateService(ViewerUpdateServiceOptions options, QObject *parent = nullptr);

    const ViewerUpdateServiceOptions &options() const { return m_options; }
    QUrl manifestAddress() const { return m_options.origin.manifestAddress(); }

    // Loads and checks the manifest; never fails: any failure is `unavailable`.
    QFuture<ViewerUpdateCheckResult> checkDetailed();
    // The decoded manifest object; fails with ViewerUpdateException (format or http),
    // NetworkFailure or TimeoutFailure.
    QFuture<Json> loadManifest(const QUrl &address);
    ViewerUpdateCheckResult parseManifest(const Json &manifest, const Instant &checkTime) const;
    bool isTrustedInstallerUrl(const QUrl &address) const;

    // Downloads the installer into the update folder and checks its size and SHA-256; gives
    // its path. An intact earlier download is reused.
    QFuture<QString> downloadAndVerify(
        const ViewerUpdate &update, ProgressCallback onProgress = {});

    // Hands the verified installer to the helper; true once the helper confirmed it took over
    // (the app must then exit). Fails only when the installer cannot be read.
    QFuture<bool> launchVerifiedInstaller(const QString &installerPath, const ViewerUpdate &update,
        const QStringList &reopenPaths = {});
    // The paths a restart after an update should reopen; empty when none. Never fails.
    QStringList consumeRelaunchPaths();

    // True when the file exists with the release's length and SHA-256. Throws FileException
    // when it exists but cannot be read.
    static bool matchesRelease(const QString &path, const ViewerUpdate &update);
    // The update folder of this user (not created).
    static QString defaultDownloadDirectory();
    // Polls for the ready file until it holds the token or the wait runs out.
    QFuture<bool> waitForHelperReadiness(const QString &readyFile, const QString &token);
    QStringList sanitizeRelaunchPaths(const QStringList &paths) const;
    bool isDirectChild(const QString &file, const QString &folder) const;

private:
    // The hand-over of an installer that matched its release.
    QFuture<bool> handOver(
        const QString &installerPath, const ViewerUpdate &update, const QStringList &reopenPaths);

    ViewerUpdateServiceOptions m_options;
};

} // namespace korvane
