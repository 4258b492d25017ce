#pragma once

#include "base/shared_future.h"

#include <QFuture>
#include <QMap>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;

namespace korvane {

class AppPaths;

// The room icons the installed sibling program ships: "ic_room_<id>.svg" files of its room icon
// folder, each checked with isSafeViewerRoomSvg, and the room labels their aria-label names.
// Scans are bounded (128 matching files of at most 32 KiB, links not followed), run off the UI
// thread one at a time, and are rate-limited: on demand at most every 30 s, and every 60 s by a
// timer. The maps are replaced at once, and `changed` sent, only when a scan finds otherwise.
class ViewerRoomIconCatalog : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static inline constexpr qsizetype kMaxFiles = 128;
    static inline constexpr qint64 kMaxFileBytes = 32768;
    static inline constexpr std::chrono::seconds kMinInterval{ 30 };
    static inline constexpr std::chrono::seconds kRescanPeriod{ 60 };

    // `folder` is scanned (none: nothing is found). Without a clock the steady clock counts;
    // `rescanPeriodically` starts the 60 s timer at the first refresh.
    explicit ViewerRoomIconCatalog(std::optional<QString> folder, Clock clock = {},
        bool rescanPeriodically = true, QObject *parent = nullptr);

    // The app's one catalog, over the sibling program's installation in this user's folders;
    // created on first use.
    static ViewerRoomIconCatalog *instance();
    // "Programs/Ostrel Tarnel/app/data/<asset folder>/assets/icons/rooms" under the local
    // application-data folder, or none without one.
    static std::optional<QString> siblingRoomIconFolder(const AppPaths &paths);

    // Scans unless a scan runs (then it is shared) or one started less than 30 s ago. Never fails.
    QFuture<void> refresh();

    // The installed SVG of a room: through the room labels first, else the room name's icon id.
    std::optional<QString> svgFor(const QString &roomName) const;

    const QMap<QString, QString> &svgs() const { return m_svgs; }
    const QMap<QString, QString> &labels() const { return m_labels; }
    const std::optional<QString> &folder() const { return m_folder; }
    int scans() const { return m_scans; }

    struct Scan
    {
        QMap<QString, QString> svgs; // room icon id -> SVG text
        QMap<QString, QString> labels; // normalised room label -> room icon id
    };
    // One scan of `folder`, as a background worker runs it.
    static Scan scanFolder(const QString &folder);

Q_SIGNALS:
    void changed();

private:
    QFuture<void> load();
    void install(const Scan &scan);

    std::optional<QString> m_folder;
    Clock m_clock;
    bool m_rescanPeriodically;
    QTimer *m_timer = nullptr;
    std::optional<std::chrono::steady_clock::time_point> m_lastStart;
    // Each caller follows the scan with a future of its own.
    std::optional<SharedPromise<void>> m_inFlight;
    QMap<QString, QString> m_svgs;
    QMap<QString, QString> m_labels;
    int m_scans = 0;
};

} // namespace korvane
