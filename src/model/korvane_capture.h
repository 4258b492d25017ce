#pragma once

#include "base/instant.h"
#include "base/json.h"
#include "model/korvane_capture_location.h"
#include "model/korvane_floor_plan_context.h"
#include "model/measurement_document.h"
#include "model/photo_perspective_correction.h"
#include "model/tarnel_room_anchor.h"
#include "model/tarnel_text_notes.h"
#include "model/viewer_tarnel_door_plan.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvane {

enum class KorvaneCaptureKind { photo, floorPlan };

// What a photo is for: carrying measurements, or a plain photo.
enum class KorvaneCapturePurpose { annotation, photoOnly };

// One photo of a project (or one floor-plan image) with everything recorded about it: its
// place in the project, names, image asset, correction, position, floor-plan link, the
// sibling program's floor-plan data and its measurement document. Its JSON form is the one
// drafts and session state keep; the package manifest reads and writes captures with its
// own stricter checks. The record makes no range checks of its own.
struct KorvaneCapture
{
    QString id;
    QString projectId;
    std::optional<QString> folderId;
    std::optional<QString> spaceId;
    std::optional<QString> floorLevelId;
    QString roomName;
    std::optional<QString> photoName;
    qint64 sortOrder = 0;
    KorvaneCaptureKind kind = KorvaneCaptureKind::photo;
    // Read through purpose(), which lets annotations and floor plans override it.
    KorvaneCapturePurpose storedPurpose = KorvaneCapturePurpose::annotation;
    QString imageAssetName; // captures/<capture id>/source.<extension>
    QString originalFileName;
    qint64 imageWidth = 0;
    qint64 imageHeight = 0;
    std::optional<QString> sourceImageAssetName;
    std::optional<PhotoPerspectiveCorrection> perspectiveCorrection;
    std::optional<KorvaneCaptureLocation> location;
    std::optional<KorvaneFloorPlanContext> floorPlanContext;
    std::optional<QList<TarnelRoomAnchor>> tarnelRoomAnchors;
    std::optional<TarnelTextNotes> tarnelTextNotes;
    std::optional<ViewerTarnelDoorPlan> tarnelDoorPlan;
    MeasurementDocument document;
    Instant createdAt;
    Instant updatedAt;

    bool operator==(const KorvaneCapture &) const = default;

    // Floor plans and photos with annotations are annotation; other photos keep the
    // stored purpose.
    KorvaneCapturePurpose purpose() const;
    bool isPhotoOnly() const { return purpose() == KorvaneCapturePurpose::photoOnly; }
    // The document has a line, text note, marker or area.
    bool hasAnnotations() const;

    // The name shown for the capture everywhere: the trimmed photo name, else the trimmed
    // original file name, else the room name as it is.
    QString displayPhotoName() const;

    // A value given replaces its field; a set clear flag empties its field even when a
    // value is given too. Id, kind, original file name, location and creation time always
    // stay; the copy stores the source's effective purpose.
    struct Changes
    {
        std::optional<QString> projectId{};
        std::optional<QString> folderId{};
        std::optional<QString> spaceId{};
        std::optional<QString> floorLevelId{};
        std::optional<QString> roomName{};
        std::optional<QString> photoName{};
        std::optional<qint64> sortOrder{};
        std::optional<QString> imageAssetName{};
        std::optional<qint64> imageWidth{};
        std::optional<qint64> imageHeight{};
        std::optional<QString> sourceImageAssetName{};
        std::optional<PhotoPerspectiveCorrection> perspectiveCorrection{};
        std::optional<KorvaneFloorPlanContext> floorPlanContext{};
        std::optional<QList<TarnelRoomAnchor>> tarnelRoomAnchors{};
        std::optional<TarnelTextNotes> tarnelTextNotes{};
        std::optional<ViewerTarnelDoorPlan> tarnelDoorPlan{};
        std::optional<MeasurementDocument> document{};
        std::optional<Instant> updatedAt{};
        bool clearFloorLevelId = false;
        bool clearSourceImageAssetName = false;
        bool clearPerspectiveCorrection = false;
        bool clearTarnelRoomAnchors = false;
        bool clearTarnelTextNotes = false;
        bool clearTarnelDoorPlan = false;
        bool clearFloorPlanContext = false;
    };
    KorvaneCapture copyWith(const Changes &changes) const;

    // Reads in a fixed order so that the first failing step decides the failure; a door
    // plan on a capture that is not the floor plan of its floor fails with "Prepared doors
    // do not belong to this floor plan.". Times are held in local time.
    static KorvaneCapture fromJson(const Json &value);
    Json toJson() const;
};

QString captureKindName(KorvaneCaptureKind kind);
QString capturePurposeName(KorvaneCapturePurpose purpose);

} // namespace korvane
