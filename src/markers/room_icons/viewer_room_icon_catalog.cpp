/*
 * Keeps an in-memory copy of the sibling program's room icons and answers lookups from it, so a
 * lookup never touches the disk. A refresh passes the shared-scan and rate checks, then a
 * background scan collects icons and labels into a value of its own, and the callback installs
 * that value and completes the future. The worker is given only a copy of the folder path and no
 * access to the catalog's members. Listeners hear of a change only after both maps are replaced.
 */
#include "markers/room_icons/viewer_room_icon_catalog.h"

#include "base/async.h"
#include "markers/viewer_room_icon_names.h"
#include "platform/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

namespace korvane {

namespace {

// The sibling program keeps its bundled assets in this folder of its installation.
const QString kSiblingAssetFolder = QStringLiteral("tarnel_assets");

std::optional<QString> readSmallText(const QFileInfo &file)
{
    QFile input(file.filePath());
    if (!input.open(QIODevice::ReadOnly)) {
        // The two failures differ in effect: this throw ends the whole scan, whereas an oversized
        // file returns nothing and is merely skipped.
        throw std::runtime_error("unreadable");
    }
    // One byte more than allowed tells an oversized file without reading it whole.
    const QByteArray bytes = input.read(ViewerRoomIconCatalog::kMaxFileBytes + 1);
    if (bytes.size() > ViewerRoomIconCatalog::kMaxFileBytes) {
        return std::nullopt;
    }
    return QString::fromUtf8(bytes);
}

} // namespace

ViewerRoomIconCatalog::ViewerRoomIconCatalog(
    std::optional<QString> folder, Clock clock, bool rescanPeriodically, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
    , m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); }))
    , m_rescanPeriodically(rescanPeriodically)
{
}

ViewerRoomIconCatalog *ViewerRoomIconCatalog::instance()
{
    // Created without a parent and never deleted, so the pointer stays valid until the program
    // ends.
    static ViewerRoomIconCatalog *const catalog =
        new ViewerRoomIconCatalog(siblingRoomIconFolder(AppPaths::system()));
    return catalog;
}

std::optional<QString> ViewerRoomIconCatalog::siblingRoomIconFolder(const AppPaths &paths)
{
    if (!paths.localAppDataDir()) {
        return std::nullopt;
    }
    return QDir(*paths.localAppDataDir())
        .filePath(QStringLiteral("Programs/Ostrel Tarnel/app/data/") + kSiblingAssetFolder
            + QStringLiteral("/assets/icons/rooms"));
}

QFuture<void> ViewerRoomIconCatalog::refresh()
{
    // The timer is created on the first refresh, even when no scan follows from it. Its ticks call
    // this same method and so obey the same limits.
    if (m_rescanPeriodically && !m_timer) {
        m_timer = new QTimer(this);
        m_timer->setInterval(kRescanPeriod);
        connect(m_timer, &QTimer::timeout, this, [this] { refresh(); });
        m_timer->start();
    }
    // Tested before the interval, so that callers arriving during a scan wait for its result and
    // do not get a future that is already finished.
    if (m_inFlight) {
        return m_inFlight->follow();
    }
    // The interval counts from the start of the last scan: after a start at 0 s, a call at 29 s
    // returns at once and one at 30 s scans again.
    if (m_lastStart && m_clock() - *m_lastStart < kMinInterval) {
        return QtFuture::makeReadyFuture();
    }
    return load();
}

QFuture<void> ViewerRoomIconCatalog::load()
{
    m_lastStart = m_clock();
    ++m_scans;
    const SharedPromise<void> promise;
    m_inFlight = promise;
    // Copied so that the worker does not read a member of this object.
    const std::optional<QString> folder = m_folder;
    deliverTo(this, runInBackground([folder] { return folder ? scanFolder(*folder) : Scan{}; }),
        [this, promise](const Scan &scan) {
            // The order matters: the running scan is cleared before `changed` can be sent, so a
            // slot that calls refresh() does not join a finished scan, and the promise is resolved
            // last, so waiting callers find the new maps.
            m_inFlight.reset();
            install(scan);
            promise.resolve();
        });
    return promise.follow();
}

ViewerRoomIconCatalog::Scan ViewerRoomIconCatalog::scanFolder(const QString &folder)
{
    // "ic_room_living_room.svg" gives the id "living_room"; capitals, hyphens or an id over 60
    // characters do not match.
    static const QRegularExpression fileName(QStringLiteral("^ic_room_([a-z0-9_]{1,60})\\.svg$"));
    static const QRegularExpression ariaLabel(QStringLiteral("aria-label=\"([^\"]{1,160})\""));
    Scan scan;
    const QDir dir(folder);
    if (!dir.exists()) {
        return scan;
    }
    int matching = 0;
    try {
        const QFileInfoList entries =
            dir.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Unsorted);
        for (const QFileInfo &entry : entries) {
            if (!entry.isFile() || entry.isSymLink()) {
                continue;
            }
            const QRegularExpressionMatch name = fileName.match(entry.fileName());
            // Only matching names are counted, and they count even if the file is rejected below.
            // The listing is unsorted, so which 128 are taken in a fuller folder depends on the
            // order the system returns.
            if (!name.hasMatch() || ++matching > kMaxFiles) {
                continue;
            }
            const std::optional<QString> text = readSmallText(entry);
            if (!text || !isSafeViewerRoomSvg(*text)) {
                continue;
            }
            const QString id = name.captured(1);
            scan.svgs.insert(id, *text);
            const QRegularExpressionMatch label = ariaLabel.match(*text);
            if (label.hasMatch()) {
                // Two files with the same normalised label share one entry, and the one read later
                // wins; both remain reachable by id.
                scan.labels.insert(normalizedViewerRoomName(label.captured(1)), id);
            }
        }
    } catch (const std::exception &) {
        // A failure ends the scan; what was gathered is used.
    }
    return scan;
}

void ViewerRoomIconCatalog::install(const Scan &scan)
{
    // A scan that finds the same content stays silent, which spares the listening icons a repaint
    // every minute.
    if (scan.svgs == m_svgs && scan.labels == m_labels) {
        return;
    }
    m_svgs = scan.svgs;
    m_labels = scan.labels;
    Q_EMIT changed();
}

std::optional<QString> ViewerRoomIconCatalog::svgFor(const QString &roomName) const
{
    // A label leads to an id stored in the same scan, so that lookup finds its SVG. The id derived
    // from the name is only the fallback and may have none.
    const QString id =
        m_labels.value(normalizedViewerRoomName(roomName), viewerRoomIconId(roomName));
    const auto found = m_svgs.constFind(id);
    return found == m_svgs.cend() ? std::nullopt : std::optional<QString>(*found);
}

} // namespace korvane
