#pragma once

#include "base/mutation_queue.h"
#include "platform/path_policy.h"
#include "shell/settings/viewer_settings.h"

#include <QFuture>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace korvane {

class AppPaths;

// Reads and writes the user settings as the file "settings-v2.json" in the app's per-user data
// folder. Reading never fails: a missing, unreadable, oversized or invalid file gives the
// default settings and is left as it is. Writes replace the file in one step (temporary file,
// flush, rename), so a failed write keeps the settings written before.
//
// Loads and saves run off the calling thread, each after the one asked before it has ended, so
// saves are written in the order they were asked for and a load sees every save asked before
// it.
// The page holds one store for the whole run; destroying it waits for the writes still queued.
class ViewerSettingsStore
{
public:
    static QString fileName() { return QStringLiteral("settings-v2.json"); }

    // Longest text accepted, in UTF-16 code units.
    static constexpr qsizetype kMaximumCharacters = 65536;
    // Longest file read: no UTF-16 code unit takes more than three bytes of UTF-8, so a larger
    // file is too long whatever it holds and is not read at all.
    static constexpr qint64 kMaximumFileBytes = 3 * kMaximumCharacters;

    // A store whose file lies in `folder` (a path of this system), created with its parents on
    // the first save.
    explicit ViewerSettingsStore(QString folder);
    Q_DISABLE_COPY_MOVE(ViewerSettingsStore)

    // The store of this user: in the per-user data folder; without one, in "Ostrel" and
    // "KorvaneViewerDev" under the system temporary folder. The Windows temporary folder
    // belongs to the user; elsewhere it is shared, so the portable form puts the two folders
    // under "Ostrel-" and the user id, which the store makes owner-only and does not use when
    // another user owns it.
    static std::unique_ptr<ViewerSettingsStore> forPaths(const AppPaths &paths);

    // The folder of the settings file and the file's path.
    const QString &folder() const { return m_folder; }
    QString file() const;

    // The settings in the file, or the defaults; never fails.
    QFuture<ViewerSettings> load();
    // Queues the write of `settings`; the result is null when this write succeeded, else its
    // failure (a FileException). A failed write does not stop the ones queued after it.
    QFuture<std::exception_ptr> save(const ViewerSettings &settings);

    // The file's settings or the defaults, read on the calling thread.
    static ViewerSettings readFile(const QString &path);

private:
    ViewerSettingsStore(PathPolicy policy, QString folder, std::optional<QString> privateRoot);
    // Throws FileException when the folder cannot be made or is not the user's own.
    void prepareFolder() const;
    bool isPrivateRootUsable() const;
    PathPolicy m_policy;
    QString m_folder;
    // A folder under a shared temporary folder that must be the user's own, or none.
    std::optional<QString> m_privateRoot;
    // Loads and saves, one at a time in the order asked for, off the calling thread. Last, so
    // that it waits for the work still queued before the members that work reads go.
    MutationQueue m_queue;
};

} // namespace korvane
