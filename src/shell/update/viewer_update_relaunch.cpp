/*
 * Carries the list of open files across an update restart. Before the restart the list is cleaned
 * and written as JSON; afterwards the new process finds the file through an environment variable,
 * checks its place and name, reads it and deletes it. The paths are cleaned again after reading,
 * so what the file holds gets no more trust than the original list. Path comparison goes through
 * the configured path policy in both directions.
 */
#include "shell/update/viewer_update_service.h"

#include "base/json.h"
#include "shell/update/viewer_update_folder.h"
#include "shell/update/viewer_update_relaunch_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

// The reader demands exactly this number, so raising it makes relaunch files written by an app
// with the old number unreadable.
constexpr int kRelaunchSchemaVersion = 1;

const QRegularExpression &reopenablePattern()
{
    // The ending must close the text: "\z" does not allow a trailing line break, which "$" would.
    static const QRegularExpression pattern(
        u"\\.(korvane|jpe?g|png|webp)\\z"_s, QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &relaunchNamePattern()
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(u"relaunch-[0-9]+-[0-9]+\\.json"_s));
    return pattern;
}

// The text after the last slash of either kind.
QString relaunchFileNameOf(const QString &path)
{
    // Without any slash both searches give -1, so the text is taken from position 0, which is the
    // whole name.
    return path.mid(qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
}

// The relaunch file's paths when it is one this app writes; none otherwise.
std::optional<QStringList> readRelaunchPaths(const QByteArray &content)
{
    const Json value = parseJson(content);
    if (!value.is_object()) {
        return std::nullopt;
    }
    const auto version = value.find("schemaVersion");
    const auto paths = value.find("paths");
    // One wrong detail rejects the whole file. That includes a list above the limit, although the
    // cleaning step would merely drop the surplus, and a version written as 1.0, which is no JSON
    // integer.
    if (version == value.end() || !version->is_number_integer()
        || version->get<qint64>() != kRelaunchSchemaVersion || paths == value.end()
        || !paths->is_array()
        || paths->size() > std::size_t(ViewerUpdateService::kMaxRelaunchPaths)) {
        return std::nullopt;
    }
    QStringList list;
    for (const Json &entry : *paths) {
        if (!entry.is_string()) {
            return std::nullopt;
        }
        list.append(qStringFromJson(entry));
    }
    return list;
}

} // namespace

QByteArray relaunchFileContent(const QStringList &paths)
{
    Json list = Json::array();
    for (const QString &path : paths) {
        list.push_back(jsonString(path));
    }
    Json content = Json::object();
    content["schemaVersion"] = kRelaunchSchemaVersion;
    content["paths"] = list;
    return writeJsonBytes(content);
}

QString ViewerUpdateService::defaultDownloadDirectory()
{
    return viewerUpdateFolderPath();
}

// Keeps the input order. The length and ending are tested on the path as given, before it is made
// absolute.
QStringList ViewerUpdateService::sanitizeRelaunchPaths(const QStringList &paths) const
{
    const PathPolicy &policy = m_options.pathPolicy;
    QStringList kept;
    QSet<QString> identities;
    for (const QString &path : paths) {
        if (kept.size() >= kMaxRelaunchPaths || path.size() > kMaxRelaunchPathLength
            || !reopenablePattern().match(path).hasMatch()) {
            continue;
        }
        const QString absolute = policy.absolute(path, m_options.workingDir);
        const QString identity = policy.identity(absolute);
        // Two spellings with the same identity are kept once, and the first one wins. The absolute
        // path is returned rather than the identity, which serves for comparison only.
        if (identities.contains(identity)) {
            continue;
        }
        identities.insert(identity);
        kept.append(absolute);
    }
    return kept;
}

bool ViewerUpdateService::isDirectChild(const QString &file, const QString &folder) const
{
    // Plain text rules, as written: the file's folder is the text before its last separator.
    const PathPolicy &policy = m_options.pathPolicy;
    const QString absoluteFile = policy.absolute(file, m_options.workingDir);
    // Outside Windows a backslash is an ordinary character in a file name and must not split the
    // path.
    const qsizetype cut = policy.isWindows()
        ? qMax(absoluteFile.lastIndexOf(u'/'), absoluteFile.lastIndexOf(u'\\'))
        : absoluteFile.lastIndexOf(u'/');
    if (cut < 0) {
        return false;
    }
    QString parent = absoluteFile.left(cut);
    QString absoluteFolder = policy.absolute(folder, m_options.workingDir);
    // "/tmp/a/" becomes "/tmp/a" to match a parent cut before its separator; a lone "/" stays as
    // it is.
    while (absoluteFolder.size() > 1
        && (absoluteFolder.endsWith(u'/')
            || (policy.isWindows() && absoluteFolder.endsWith(u'\\')))) {
        absoluteFolder.chop(1);
    }
    if (parent.isEmpty()) {
        parent = absoluteFile.left(1); // a file in the root folder
    }
    return policy.identity(parent) == policy.identity(absoluteFolder);
}

// Gives an empty list for whatever goes wrong, so a damaged or missing relaunch file cannot stop
// the app from starting.
QStringList ViewerUpdateService::consumeRelaunchPaths()
{
    try {
        const QString value = m_options.environmentValue
            ? m_options.environmentValue(QString::fromLatin1(kSessionVariable)).trimmed()
            : QString();
        if (value.isEmpty()) {
            return {};
        }
        const QString path = m_options.pathPolicy.absolute(value, m_options.workingDir);
        // The path comes from the environment, so both checks must precede any access to the file.
        // A path that fails them is left untouched; otherwise the variable could make the app
        // delete an unrelated file.
        if (!isDirectChild(path, m_options.updateFolder())
            || !relaunchNamePattern().match(relaunchFileNameOf(path)).hasMatch()) {
            return {};
        }
        QFile file(path);
        if (!QFileInfo(path).isFile()) {
            return {};
        }
        if (file.size() > kMaxRelaunchFileBytes) {
            file.remove();
            return {};
        }
        std::optional<QStringList> paths;
        // Failures are caught here and not only by the outer handler, so that control still
        // reaches the removal below.
        try {
            if (file.open(QIODevice::ReadOnly)) {
                paths = readRelaunchPaths(file.read(kMaxRelaunchFileBytes + 1));
            }
        } catch (...) {
        }
        file.close();
        file.remove();
        return paths ? sanitizeRelaunchPaths(*paths) : QStringList();
    } catch (...) {
        return {};
    }
}

} // namespace korvane
