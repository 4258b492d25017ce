/*
 * Adds links to the plan of floorPlan(): photos of the same project, a survey that lists photos,
 * and markers that point to a capture. The helpers return captures and markers by value, so a test
 * can pass one result on to the next, for example a surveyed plan through withMarkers() to
 * viewerCapture().
 */
#pragma once

#include "floor_plan_fixture.h"

#include "model/viewer_project_package.h"

#include <QStringList>

namespace korvane::testing {

// A photo of the fixture plan's project.
inline KorvaneCapture linkedPhoto(const QString &id, std::optional<QString> floorLevelId = {})
{
    KorvaneCapture photo;
    photo.id = id;
    photo.projectId = QStringLiteral("project-1");
    photo.kind = KorvaneCaptureKind::photo;
    photo.floorLevelId = std::move(floorLevelId);
    photo.imageWidth = 400;
    photo.imageHeight = 300;
    photo.document = MeasurementDocument::createEmpty(id, Instant{});
    return photo;
}

// The fixture plan under another id, with the survey of marker `markerId` listing `photoIds`.
inline KorvaneCapture planWithSurvey(
    const QString &planId, const char *markerId, const QStringList &photoIds)
{
    KorvaneCapture plan = floorPlan();
    plan.id = planId;
    // The document was created for the old id "plan", so it is created again for the new one.
    plan.document = MeasurementDocument::createEmpty(planId, Instant{});
    for (ViewerTarnelDoor &door : plan.tarnelDoorPlan->doors) {
        // Only the marker with this id gets a survey; an id the plan lacks leaves all its markers
        // as they were.
        if (door.id() == QLatin1String(markerId)) {
            Json survey{ { "schemaVersion", 1 }, { "photoCaptureIds", Json::array() } };
            for (const QString &id : photoIds) {
                survey["photoCaptureIds"].push_back(id.toStdString());
            }
            Json json = door.json;
            json["survey"] = survey;
            // The marker is read again from the extended JSON rather than changed in place, so
            // whatever fromJson() takes from the survey matches the stored JSON.
            door = ViewerTarnelDoor::fromJson(json);
        }
    }
    return plan;
}

// A photo-link marker to `targetId` on the default layer.
inline SketchMarker photoLinkMarker(
    const QString &id, const QString &targetId, double x, double y, const QString &label = {})
{
    SketchMarker marker;
    marker.id = id;
    marker.position = NormalizedPoint{ x, y };
    marker.label = label;
    marker.symbol = SketchMarkerSymbol::photoLink;
    marker.targetCaptureId = targetId;
    marker.layerId = defaultSketchLayerId();
    return marker;
}

inline KorvaneCapture withMarkers(KorvaneCapture plan, std::vector<SketchMarker> markers)
{
    plan.document.markers = std::move(markers);
    return plan;
}

inline ViewerCapture viewerCapture(const KorvaneCapture &capture)
{
    // The path is made from the id, so "photo-1" gives "/missing/photo-1.png". No file is created
    // for it.
    return ViewerCapture{ capture,
        QStringLiteral("/missing/") + capture.id + QStringLiteral(".png"),
        QStringLiteral("image/png"), 0, QString() };
}

} // namespace korvane::testing
