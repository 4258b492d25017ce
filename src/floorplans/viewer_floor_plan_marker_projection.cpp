#include "floorplans/viewer_floor_plan_marker_projection.h"

#include "base/failure.h"
#include "model/korvane_capture.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <vector>

namespace korvane {

namespace {

// Where a candidate marker comes from; the first source naming an id wins.
enum class MarkerSource { doorPlan, roomAnchor, phoneSource, addition };

class Projector
{
public:
    explicit Projector(const FloorPlanEdits &edits)
        : m_edits(edits)
    {
    }

    void add(const Json &candidate, MarkerSource source);
    // The room list is present when the capture has one or an edit yielded a room marker.
    ViewerFloorPlanMarkerProjection take(bool captureHasRoomList)
    {
        if (captureHasRoomList || m_acceptedRoom) {
            m_projection.roomAnchors = m_rooms;
        }
        return std::move(m_projection);
    }

private:
    bool hasPatch(const QString &id) const;
    bool patchHas(const QString &id, const char *key) const;
    void acceptDoor(Json merged);

    const FloorPlanEdits &m_edits;
    ViewerFloorPlanMarkerProjection m_projection;
    QList<TarnelRoomAnchor> m_rooms;
    QSet<QString> m_seen;
    bool m_acceptedRoom = false;
};

QString textOf(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string()
        ? QString::fromStdString(found->get<std::string>())
        : QString();
}

bool Projector::hasPatch(const QString &id) const
{
    return m_edits.patches().contains(id.toStdString());
}

bool Projector::patchHas(const QString &id, const char *key) const
{
    const auto patch = m_edits.patches().find(id.toStdString());
    return patch != m_edits.patches().end() && patch->is_object() && patch->contains(key);
}

// The door record keeps sizes within 0.001..1 and turns within 0..360.
void Projector::acceptDoor(Json merged)
{
    if (const auto size = merged.find("sizeFraction"); size != merged.end() && size->is_number()) {
        *size = std::clamp(size->get<double>(), 0.001, 1.0);
    }
    if (const auto rotation = merged.find("rotation");
        rotation != merged.end() && rotation->is_number()) {
        double turned = std::fmod(rotation->get<double>(), 360.0);
        *rotation = turned < 0 ? turned + 360 : turned;
    }
    m_projection.doors << ViewerTarnelDoor::fromJson(merged);
}

void Projector::add(const Json &candidate, MarkerSource source)
{
    if (!candidate.is_object()) {
        return;
    }
    const QString id = textOf(candidate, "id");
    if (m_seen.contains(id)) {
        return;
    }
    m_seen.insert(id);
    std::optional<Json> merged = m_edits.apply(candidate);
    if (!merged) {
        return; // deleted by its patch; its id stays taken
    }
    // A door whose symbol parameters were changed is drawn from them, not the stored glyph.
    if (patchHas(id, "doorSpec")) {
        merged->erase("glyphSvg");
    }
    try {
        if (textOf(*merged, "kind") == QLatin1String("room")) {
            m_rooms << TarnelRoomAnchor::fromJson(*merged);
            m_acceptedRoom = true;
        } else {
            acceptDoor(*merged);
        }
    } catch (const FormatException &) {
        return; // a malformed merged marker is left out everywhere
    }
    m_projection.markerJsonById.insert(id, *merged);
    if (source == MarkerSource::phoneSource || source == MarkerSource::addition || hasPatch(id)) {
        m_projection.editedMarkerIds.insert(id);
    }
}

// Projections of plans with edits, keyed by the identity of what a capture record shares with
// its copies: the edits data (held weakly, so an entry goes with the last record holding it)
// and the stored door and room lists (held here, so their addresses cannot be reused while
// an entry compares against them).
class FloorPlanProjectionCache
{
public:
    static FloorPlanProjectionCache &instance()
    {
        static FloorPlanProjectionCache cache;
        return cache;
    }

    SharedFloorPlanMarkerProjection projection(const KorvaneCapture &capture)
    {
        const std::weak_ptr<const void> handle = capture.document.floorPlanEdits.dataHandle();
        QMutexLocker lock(&m_mutex);
        for (const Entry &entry : m_entries) {
            if (entry.matches(handle, capture)) {
                return entry.projection;
            }
        }
        dropReleased();
        // Merged under the lock, so a record's copies never merge twice on two threads.
        Entry entry{ handle, storedDoors(capture), capture.tarnelRoomAnchors,
            std::make_shared<const ViewerFloorPlanMarkerProjection>(
                projectFloorPlanMarkers(capture, capture.document)) };
        m_entries.push_back(entry);
        return entry.projection;
    }

    int count()
    {
        QMutexLocker lock(&m_mutex);
        dropReleased();
        return int(m_entries.size());
    }

private:
    struct Entry
    {
        std::weak_ptr<const void> edits;
        QList<ViewerTarnelDoor> doors;
        std::optional<QList<TarnelRoomAnchor>> rooms;
        SharedFloorPlanMarkerProjection projection;

        bool matches(const std::weak_ptr<const void> &handle, const KorvaneCapture &capture) const
        {
            return !edits.owner_before(handle) && !handle.owner_before(edits)
                && sameList(doors, storedDoors(capture))
                && rooms.has_value() == capture.tarnelRoomAnchors.has_value()
                && (!rooms || sameList(*rooms, *capture.tarnelRoomAnchors));
        }
    };

    static QList<ViewerTarnelDoor> storedDoors(const KorvaneCapture &capture)
    {
        return capture.tarnelDoorPlan ? capture.tarnelDoorPlan->doors : QList<ViewerTarnelDoor>();
    }

    // Lists are compared by their shared data, not their content: copies of a record share it.
    template <typename T>
    static bool sameList(const QList<T> &a, const QList<T> &b)
    {
        return a.size() == b.size() && (a.isEmpty() || a.constData() == b.constData());
    }

    void dropReleased()
    {
        std::erase_if(m_entries, [](const Entry &entry) { return entry.edits.expired(); });
    }

    QMutex m_mutex;
    std::vector<Entry> m_entries;
};

} // namespace

ViewerFloorPlanMarkerProjection projectFloorPlanMarkers(
    const KorvaneCapture &capture, const MeasurementDocument &document)
{
    if (capture.kind != KorvaneCaptureKind::floorPlan) {
        return {};
    }
    const FloorPlanEdits &edits = document.floorPlanEdits;
    if (edits.isEmpty()) {
        ViewerFloorPlanMarkerProjection stored;
        if (capture.tarnelDoorPlan) {
            stored.doors = capture.tarnelDoorPlan->doors;
        }
        stored.roomAnchors = capture.tarnelRoomAnchors;
        return stored;
    }

    Projector projector(edits);
    if (capture.tarnelDoorPlan) {
        for (const ViewerTarnelDoor &door : capture.tarnelDoorPlan->doors) {
            projector.add(door.toJson(), MarkerSource::doorPlan);
        }
    }
    if (capture.tarnelRoomAnchors) {
        for (const TarnelRoomAnchor &anchor : *capture.tarnelRoomAnchors) {
            projector.add(anchor.toJson(), MarkerSource::roomAnchor);
        }
    }
    for (const Json &source : edits.sources()) {
        projector.add(source, MarkerSource::phoneSource);
    }
    for (const Json &addition : edits.additions()) {
        projector.add(addition, MarkerSource::addition);
    }
    return projector.take(capture.tarnelRoomAnchors.has_value());
}

SharedFloorPlanMarkerProjection projectViewerFloorPlanMarkers(const KorvaneCapture &capture)
{
    static const SharedFloorPlanMarkerProjection empty =
        std::make_shared<const ViewerFloorPlanMarkerProjection>();
    if (capture.kind != KorvaneCaptureKind::floorPlan) {
        return empty;
    }
    if (capture.document.floorPlanEdits.isEmpty()) {
        return std::make_shared<const ViewerFloorPlanMarkerProjection>(
            projectFloorPlanMarkers(capture, capture.document));
    }
    return FloorPlanProjectionCache::instance().projection(capture);
}

int cachedFloorPlanMarkerProjectionCount()
{
    return FloorPlanProjectionCache::instance().count();
}

} // namespace korvane
