#pragma once

#include <QString>
#include <QStringList>

namespace korvane {

// The files of one hand-over, all in the update folder, named with one stamp (microseconds
// since the epoch) and the app's process id.
struct ViewerUpdateHandOverFiles
{
    QString relaunchFile; // the paths to reopen, read by the restarted app
    QString helperScript; // the helper's own file, which it deletes when it ends
    QString readyFile; // written by the helper: the token, once it has taken over
    QString cancelFile; // written by the app when it gave up waiting: the token

    // Under Windows the helper is a PowerShell script (".ps1"); elsewhere a copy of the helper
    // program, which has no file name extension.
    static ViewerUpdateHandOverFiles named(
        const QString &folder, qint64 stamp, qint64 processId, bool windowsScript);
    QStringList all() const { return { relaunchFile, helperScript, readyFile, cancelFile }; }
};

// What the helper is told: the app's process, the installer, the executable to check and start
// again, the version it must then report, and the hand-over files with the token.
struct ViewerUpdateHelperParameters
{
    qint64 viewerProcessId = 0;
    QString installerPath;
    QString viewerExePath;
    QString expectedVersion; // version + "+" + build
    QString sessionFile;
    QString readyFile;
    QString readyToken;
    QString cancelFile;

    // The helper's named arguments in their fixed order ("-ViewerProcessId", the id, …).
    QStringList arguments() const;
};

struct ViewerUpdateHelperCommand
{
    QString program;
    QStringList arguments;

    bool operator==(const ViewerUpdateHelperCommand &) const = default;
};

// Windows: a hidden PowerShell that runs the helper script with the parameters.
ViewerUpdateHelperCommand windowsUpdateHelperCommand(
    const QString &scriptPath, const ViewerUpdateHelperParameters &parameters);
// Elsewhere: the copy of the helper program, with the same parameters.
ViewerUpdateHelperCommand portableUpdateHelperCommand(
    const QString &helperPath, const ViewerUpdateHelperParameters &parameters);
// The helper script's fixed text (UTF-8).
QByteArray windowsUpdateHelperScript();

// 32 random bytes from the system's secure generator, Base64 with the URL-safe alphabet and
// padding: 44 characters.
QString drawHandOverToken();

} // namespace korvane
