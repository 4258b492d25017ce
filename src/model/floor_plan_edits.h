#pragma once

#include "base/json.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace korvane {

enum class FloorPlanMarkerKind { door, measure, stairs, room };

// A floor-plan capture's own changes to the markers shown on it: markers added to the plan,
// patches that change or delete markers by id (its own as well as the sibling program's
// doors and room anchors), marker snapshots sent from the phone (sources) and default
// marker sizes per kind.
//
// Values are built only by fromJson, which checks every marker, patch and nested value, and
// are immutable: the data is shared between copies, so documents copy their edits cheaply.
// Markers and patches are kept as the JSON they were read from.
class FloorPlanEdits
{
public:
    FloorPlanEdits(); // no edits

    // Reads the edits object; throws FormatException with the message of the first fault.
    static FloorPlanEdits fromJson(const Json &value);
    Json toJson() const;

    bool isEmpty() const;

    const std::vector<Json> &additions() const;
    const Json &patches() const; // object: marker id -> patch object
    const std::vector<Json> &sources() const;
    // Present kinds in the order door, measure, stairs, room.
    const std::vector<std::pair<FloorPlanMarkerKind, double>> &markerSizeDefaults() const;

    // The marker (a JSON object with an "id") with the edits merged in, as a new value; nullopt
    // when a patch deletes it.
    std::optional<Json> apply(const Json &marker) const;

    // The edits with the photo ids inside marker surveys renamed by `newIdByOldId`; shares
    // this value's data when no id changes.
    FloorPlanEdits remapPhotoTargets(const QHash<QString, QString> &newIdByOldId) const;

    // True when both hold the very same data (a remap that changed nothing).
    bool sharesDataWith(const FloorPlanEdits &other) const { return m_data == other.m_data; }
    // A handle on the shared data that does not keep it alive, for caches of values worked out
    // from it: the entry may go once the handle has expired.
    std::weak_ptr<const void> dataHandle() const { return m_data; }

    bool operator==(const FloorPlanEdits &other) const;

    struct Data;

private:
    explicit FloorPlanEdits(std::shared_ptr<const Data> data);

    std::shared_ptr<const Data> m_data;
};

} // namespace korvane
