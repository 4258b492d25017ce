/*
 * Names the files of one hand-over and builds the command line that starts the helper. The same
 * parameter list serves both platforms; only the program and the options in front of it differ.
 * The token drawn here goes to the helper as an argument and is later compared with the ready
 * file's content.
 */
#include "shell/update/viewer_update_handover.h"

#include <QDir>
#include <QRandomGenerator>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

constexpr int kTokenBytes = 32;

} // namespace

ViewerUpdateHandOverFiles ViewerUpdateHandOverFiles::named(
    const QString &folder, qint64 stamp, qint64 processId, bool windowsScript)
{
    // Stamp 1700000000000000 and process 42 give "relaunch-1700000000000000-42.json". The
    // restarted app accepts only relaunch names of this digits-dash-digits form, so a change here
    // must be matched in its name pattern.
    const QString suffix = QString::number(stamp) + u'-' + QString::number(processId);
    const QDir dir(folder);
    const auto path = [&](const QString &name) {
        return QDir::toNativeSeparators(dir.filePath(name));
    };
    return { path(u"relaunch-"_s + suffix + u".json"_s),
        path(u"apply-update-"_s + suffix + (windowsScript ? u".ps1"_s : QString())),
        path(u"ready-"_s + suffix + u".txt"_s), path(u"cancel-"_s + suffix + u".txt"_s) };
}

QStringList ViewerUpdateHelperParameters::arguments() const
{
    return { u"-ViewerProcessId"_s, QString::number(viewerProcessId), u"-InstallerPath"_s,
        installerPath, u"-ViewerExePath"_s, viewerExePath, u"-ExpectedVersion"_s, expectedVersion,
        u"-SessionFile"_s, sessionFile, u"-ReadyFile"_s, readyFile, u"-ReadyToken"_s, readyToken,
        u"-CancelFile"_s, cancelFile };
}

ViewerUpdateHelperCommand windowsUpdateHelperCommand(
    const QString &scriptPath, const ViewerUpdateHelperParameters &parameters)
{
    // "-File" and the script path must stay last: PowerShell passes whatever follows them to the
    // script instead of reading it as its own options.
    QStringList arguments{ u"-NoLogo"_s, u"-NoProfile"_s, u"-NonInteractive"_s, u"-WindowStyle"_s,
        u"Hidden"_s, u"-ExecutionPolicy"_s, u"Bypass"_s, u"-File"_s, scriptPath };
    arguments += parameters.arguments();
    return { u"powershell.exe"_s, arguments };
}

ViewerUpdateHelperCommand portableUpdateHelperCommand(
    const QString &helperPath, const ViewerUpdateHelperParameters &parameters)
{
    return { helperPath, parameters.arguments() };
}

QString drawHandOverToken()
{
    QByteArray bytes(kTokenBytes, Qt::Uninitialized);
    for (char &byte : bytes) {
        byte = char(QRandomGenerator::system()->bounded(256));
    }
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
}

} // namespace korvane
