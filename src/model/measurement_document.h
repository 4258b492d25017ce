#pragma once

#include "base/instant.h"
#include "base/json.h"
#include "model/floor_plan_edits.h"
#include "model/measurement_enums.h"
#include "model/measurement_line.h"
#include "model/measurement_schema.h"
#include "model/sketch_elements.h"
#include "model/sketch_layer.h"

#include <QHash>
#include <QString>

#include <optional>
#include <set>
#include <vector>

namespace korvane {

// Optional new values for MeasurementDocument::copyWith. The schema version, the drawing
// settings and the locked node ids always stay. Giving floor-plan edits marks them declared.
struct MeasurementDocumentChanges
{
    std::optional<QString> captureId{};
    std::optional<qint64> revision{};
    std::optional<Instant> updatedAt{};
    std::optional<std::vector<MeasurementLine>> lines{};
    std::optional<std::vector<SketchTextNote>> textNotes{};
    std::optional<std::vector<SketchMarker>> markers{};
    std::optional<std::vector<SketchArea>> areas{};
    std::optional<std::vector<SketchLayer>> layers{};
    std::optional<QString> activeLayerId{};
    std::optional<FloorPlanEdits> floorPlanEdits{};
};

// Everything drawn over one capture's photo: measurement lines, text notes, markers, areas
// and the layers that group them, with the drawing settings that come from the capture app.
// An immutable value: edits make copies (copyWith), and a copy is checked with validate()
// before it is committed, shown or stored.
struct MeasurementDocument
{
    int schemaVersion = kMeasurementSchemaVersion; // 7, also after reading an older schema
    QString captureId;
    qint64 revision = 0; // each committed edit adds 1
    Instant updatedAt;
    std::vector<MeasurementLine> lines;
    std::vector<SketchTextNote> textNotes;
    std::vector<SketchMarker> markers;
    std::vector<SketchArea> areas;
    std::vector<SketchLayer> layers{ defaultSketchLayer() }; // 1..32
    QString activeLayerId = defaultSketchLayerId();
    SketchLineVisualStyle lineVisualStyle = SketchLineVisualStyle::lumeralPrecision;
    bool showMeasurementUnits = true;
    // Document-wide defaults of the extension lines of anchored lines.
    SketchLinePattern korvaneExtensionPattern = SketchLinePattern::solid;
    double korvaneExtensionWidthScale = 0.72; // relative to the line's width
    double korvaneExtensionOpacity = 1;
    double korvaneExtensionGap = 0; // between an anchor and its extension line
    double korvaneExtensionOvershoot = 8; // past the measurement line
    std::set<QString> lockedNodeIds; // nodes that editing leaves in place
    FloorPlanEdits floorPlanEdits;
    bool floorPlanEditsDeclared = false; // read with a non-null key, or given to a copy

    bool operator==(const MeasurementDocument &) const = default;

    // A new document: one default layer, active, and the default drawing settings.
    static MeasurementDocument createEmpty(const QString &captureId, const Instant &updatedAt);

    // Whether the JSON carries the "floorPlanEdits" key.
    bool hasFloorPlanEditsMetadata() const
    {
        return floorPlanEditsDeclared || !floorPlanEdits.isEmpty();
    }

    MeasurementDocument copyWith(const MeasurementDocumentChanges &changes) const;

    // Photo-link markers and floor-plan edit surveys pointing at captures that got new ids.
    MeasurementDocument remapPhotoLinkTargets(const QHash<QString, QString> &newIdByOldId) const;

    // Checks every record and the document-wide rules in linear time; throws
    // FormatException with the message of the first fault.
    void validate() const;

    // Reads schemas 1 to 7 (migrating older ones) and checks the result; throws
    // FormatException (JsonTypeError for values of the wrong JSON type).
    static MeasurementDocument fromJson(const Json &value);
    // Schema 7. Equal content gives equal JSON text.
    Json toJson() const;

    // Layer lookups: an unknown id is invisible and locked; the active layer falls back to
    // the first layer.
    const SketchLayer &activeLayer() const;
    const SketchLayer *layerById(const QString &id) const;
    bool isLayerVisible(const QString &id) const;
    bool isLayerLocked(const QString &id) const;
};

} // namespace korvane
