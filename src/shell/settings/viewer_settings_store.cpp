/*
 * Loads and saves the settings file through one queue. A load passes the bounded read, the
 * character limit, the JSON parser and ViewerSettings::fromJson, and an exception from any of them
 * ends in readFile as default settings. A save makes its JSON bytes at once, then a queued task
 * prepares the folder and writes the file. What goes wrong in that task is handed back as the
 * future's value instead of being thrown.
 */
#include "shell/settings/viewer_settings_store.h"

#include "base/files.h"
#include "platform/app_paths.h"
#include "platform/user_data_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>

namespace korvane {

namespace {

// The bytes of the file, or none when it is larger than the limit; never more than that read.
std::optional<QByteArray> readBounded(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileException(FileFailure::readFailed,
            QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    }
    if (file.size() > limit) {
        return std::nullopt;
    }
    // The file may have grown since its size was asked: read one byte past the limit to know.
    QByteArray bytes = file.read(limit + 1);
    // With the limit of 196608 bytes, a read that returns 196609 shows the file is too long, while
    // exactly 196608 is accepted.
    if (bytes.size() > limit) {
        return std::nullopt;
    }
    return bytes;
}

ViewerSettings settingsFromBytes(const QByteArray &bytes)
{
    // The byte limit alone does not ensure this: 100000 bytes of ASCII pass it but are more than
    // 65536 characters, so they are rejected here.
    if (QString::fromUtf8(bytes).size() > ViewerSettingsStore::kMaximumCharacters) {
        throw FormatException(QStringLiteral("Viewer settings are too large."));
    }
    const Json value = parseJson(bytes);
    if (!value.is_object()) {
        throw FormatException(QStringLiteral("Viewer settings are invalid."));
    }
    return ViewerSettings::fromJson(value);
}

} // namespace

ViewerSettingsStore::ViewerSettingsStore(QString folder)
    : ViewerSettingsStore(PathPolicy::native(), std::move(folder), std::nullopt)
{
}

ViewerSettingsStore::ViewerSettingsStore(
    PathPolicy policy, QString folder, std::optional<QString> privateRoot)
    : m_policy(policy)
    , m_folder(std::move(folder))
    , m_privateRoot(std::move(privateRoot))
{
}

std::unique_ptr<ViewerSettingsStore> ViewerSettingsStore::forPaths(const AppPaths &paths)
{
    const UserDataFolder folder = UserDataFolder::forPaths(paths);
    return std::unique_ptr<ViewerSettingsStore>(
        new ViewerSettingsStore(paths.pathPolicy(), folder.folder(), folder.privateRoot()));
}

QString ViewerSettingsStore::file() const
{
    return m_policy.join(m_folder, fileName());
}

QFuture<ViewerSettings> ViewerSettingsStore::load()
{
    const QString path = file();
    // Asked on the calling thread at the time of the call; the queued task holds only copies and
    // does not touch the store.
    const bool readable = isPrivateRootUsable();
    return m_queue.enqueue([path, readable] {
        // Another user's folder may hold anything: the defaults then.
        return readable ? readFile(path) : ViewerSettings();
    });
}

QFuture<std::exception_ptr> ViewerSettingsStore::save(const ViewerSettings &settings)
{
    const QString path = file();
    // Serialized before queuing, so the task writes the settings as they were at this call,
    // whatever the caller changes later.
    const QByteArray content = writeJsonBytes(settings.toJson());
    return m_queue.enqueue([this, path, content]() -> std::exception_ptr {
        try {
            // Comes first because the folder may not exist yet. If it throws, the write is skipped
            // and the existing file stays untouched.
            prepareFolder();
            writeFileAtomically(path, content);
            return nullptr;
        } catch (...) {
            return std::current_exception();
        }
    });
}

ViewerSettings ViewerSettingsStore::readFile(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        return ViewerSettings();
    }
    try {
        const auto bytes = readBounded(path, kMaximumFileBytes);
        return bytes ? settingsFromBytes(*bytes) : ViewerSettings();
    } catch (const std::exception &) {
        // Anything wrong with the file gives the defaults; the next save replaces it.
        return ViewerSettings();
    }
}

void ViewerSettingsStore::prepareFolder() const
{
    UserDataFolder(m_folder, m_privateRoot).prepare();
}

bool ViewerSettingsStore::isPrivateRootUsable() const
{
    return UserDataFolder(m_folder, m_privateRoot).isUsable();
}

} // namespace korvane
