/*
 * Makes folders, spaces, captures and packages from just the fields a test cares about and fills
 * in the rest with fixed values. All records share the project id "project", which is also the id
 * that treePackage gives its project, so they fit together when a test puts them into its lists.
 * Times are given as minutes from one fixed instant, so results don't depend on the clock.
 */
#pragma once

#include "model/viewer_project_package.h"

#include <QString>

// Small records for the project tree's tests: a package is built up capture by capture.
namespace korvane::testing {

// A minute is 60,000,000 microseconds, so minute 10 lies 600,000,000 after the start. Equal
// minutes give equal instants, which tests use to force ties.
inline Instant minutesAfterStart(qint64 minutes)
{
    return Instant{ .microsecondsSinceEpoch = 1'700'000'000'000'000 + minutes * 60'000'000 };
}

// Without a parent id the folder is at the top level. The creation time is not set here, and a
// test that sorts by it assigns createdAt afterwards.
inline KorvaneFolder treeFolder(const QString &id, const QString &name,
    std::optional<QString> parentId = std::nullopt, qint64 sortOrder = 0)
{
    KorvaneFolder folder;
    folder.id = id;
    folder.projectId = QStringLiteral("project");
    folder.name = name;
    folder.parentFolderId = std::move(parentId);
    folder.sortOrder = sortOrder;
    return folder;
}

inline KorvaneSpace treeSpace(const QString &id, const QString &name, const QString &folderId,
    qint64 sortOrder = 0, qint64 createdMinute = 0)
{
    KorvaneSpace space;
    space.id = id;
    space.projectId = QStringLiteral("project");
    space.folderId = folderId;
    space.name = name;
    space.sortOrder = sortOrder;
    space.createdAt = minutesAfterStart(createdMinute);
    return space;
}

// Callers name the fields they need with designated initializers, which C++ accepts only in the
// order of declaration. Moving a member here would break those calls.
struct TreeCaptureFields
{
    QString folderId;
    QString spaceId;
    std::optional<QString> floorLevelId;
    qint64 sortOrder = 0;
    qint64 createdMinute = 0;
    KorvaneCaptureKind kind = KorvaneCaptureKind::photo;
    QStringList photoLinkTargets;
};

inline ViewerCapture treeCapture(
    const QString &id, const QString &name, const TreeCaptureFields &fields = {})
{
    ViewerCapture entry;
    KorvaneCapture &capture = entry.capture;
    capture.id = id;
    capture.projectId = QStringLiteral("project");
    capture.photoName = name;
    capture.originalFileName = id + QStringLiteral(".jpg");
    // An empty id means the capture has no folder, and the field is then left as it is, not set to
    // an empty string. The same goes for the space.
    if (!fields.folderId.isEmpty()) {
        capture.folderId = fields.folderId;
    }
    if (!fields.spaceId.isEmpty()) {
        capture.spaceId = fields.spaceId;
    }
    capture.floorLevelId = fields.floorLevelId;
    capture.sortOrder = fields.sortOrder;
    capture.kind = fields.kind;
    capture.createdAt = minutesAfterStart(fields.createdMinute);
    capture.imageWidth = 4032;
    capture.imageHeight = 3024;
    // The document takes the capture's creation time, so that has to be set first, and the markers
    // below need the document's active layer.
    capture.document = MeasurementDocument::createEmpty(id, capture.createdAt);
    for (const QString &target : fields.photoLinkTargets) {
        SketchMarker marker;
        // The number is the count of markers so far, giving marker-0, marker-1 and so on, unique
        // within the capture.
        marker.id = QStringLiteral("marker-%1").arg(capture.document.markers.size());
        marker.symbol = SketchMarkerSymbol::photoLink;
        marker.targetCaptureId = target;
        marker.layerId = capture.document.activeLayerId;
        capture.document.markers.push_back(marker);
    }
    return entry;
}

// Each package starts with the same path and sha256. The tree's benchmark shows why that matters:
// for a new revision, a test has to change sha256 itself.
inline ViewerProjectPackage treePackage(const QString &projectName = QStringLiteral("Hiša"))
{
    ViewerProjectPackage package;
    package.path = QStringLiteral("/tmp/hisa.korvane");
    package.sha256 = QStringLiteral("first");
    package.project.id = QStringLiteral("project");
    package.project.name = projectName;
    return package;
}

} // namespace korvane::testing
