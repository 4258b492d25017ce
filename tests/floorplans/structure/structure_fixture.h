/*
 * Builds the in-memory records and the deterministic editor that the structure tests share. The
 * record helpers stamp the same project id on folders, spaces and captures, so packageOf can put
 * them together as one project without further wiring. scriptedEditor replaces random ids and the
 * clock, which lets tests compare ids and times exactly, and refusalOf turns an edit into one
 * string: the refusal text or a marker for success. Nothing here checks that references resolve,
 * so a test can pass a broken tree.
 */
#pragma once

#include "base/failure.h"
#include "floorplans/structure/viewer_project_structure_editor.h"

#include <QDateTime>
#include <QStringList>

#include <optional>

namespace korvane::testing {

inline const QString kProjectId = QStringLiteral("project-1");

inline KorvaneFolder folderRecord(const QString &id, const QString &name,
    const std::optional<QString> &parentId = std::nullopt, bool root = false)
{
    KorvaneFolder folder;
    folder.id = id;
    folder.projectId = kProjectId;
    folder.name = name;
    folder.parentFolderId = parentId;
    folder.isProjectRoot = root;
    return folder;
}

inline KorvaneSpace spaceRecord(
    const QString &id, const QString &folderId, const QString &name = {})
{
    KorvaneSpace space;
    space.id = id;
    space.projectId = kProjectId;
    space.folderId = folderId;
    // An empty name falls back to the id, so a space made with just "s-b" and "b" is named "s-b".
    space.name = name.isEmpty() ? id : name;
    return space;
}

inline ViewerCapture captureRecord(const QString &id, const std::optional<QString> &folderId,
    const std::optional<QString> &spaceId, KorvaneCaptureKind kind = KorvaneCaptureKind::photo)
{
    ViewerCapture opened;
    opened.capture.id = id;
    opened.capture.projectId = kProjectId;
    opened.capture.folderId = folderId;
    opened.capture.spaceId = spaceId;
    opened.capture.kind = kind;
    opened.capture.roomName = QStringLiteral("Soba");
    opened.capture.imageWidth = 800;
    opened.capture.imageHeight = 600;
    opened.capture.document = MeasurementDocument::createEmpty(id, Instant{});
    opened.sourcePath = QStringLiteral("/tmp/") + id + QStringLiteral(".jpg");
    opened.mediaType = QStringLiteral("image/jpeg");
    opened.byteLength = 1234;
    opened.sha256 = QString(64, QLatin1Char('b'));
    return opened;
}

// A photo-link marker on `capture`'s document pointing at `targetId`.
inline SketchMarker photoLink(const QString &id, const QString &targetId,
    SketchMarkerKind kind = SketchMarkerKind::detail, NormalizedPoint position = { 0.5, 0.5 })
{
    SketchMarker marker;
    marker.id = id;
    marker.position = position;
    marker.label = targetId;
    marker.kind = kind;
    marker.symbol = SketchMarkerSymbol::photoLink;
    marker.targetCaptureId = targetId;
    marker.layerId = defaultSketchLayerId();
    return marker;
}

inline void addMarker(ViewerCapture &opened, const SketchMarker &marker)
{
    opened.capture.document.markers.push_back(marker);
}

inline ViewerProjectPackage packageOf(const QList<KorvaneFolder> &folders,
    const QList<KorvaneSpace> &spaces = {}, const QList<ViewerCapture> &captures = {})
{
    ViewerProjectPackage package;
    package.path = QStringLiteral("/tmp/project.korvane");
    package.project.id = kProjectId;
    package.project.name = QStringLiteral("Hiša Novak");
    package.folders = folders;
    package.spaces = spaces;
    package.captures = captures;
    return package;
}

// 2026-03-01T10:00:00 local time: the editor must store it in UTC.
inline Instant fixedTime()
{
    return Instant{ 1'772'359'200'000'000, false };
}

// An editor with ids "id-1", "id-2", ... and the fixed time.
inline ViewerProjectStructureEditor scriptedEditor()
{
    // The count sits behind a shared pointer so that copies of the closure go on with one
    // sequence; an int captured by value would be copied with its state and could repeat ids. A
    // new scriptedEditor starts again at id-1.
    auto counter = std::make_shared<int>(0);
    return ViewerProjectStructureEditor(
        [counter] { return QStringLiteral("id-%1").arg(++*counter); }, [] { return fixedTime(); });
}

// FormatException is what counts as a refusal. Another exception type passes through and fails the
// test, so it can't be mistaken for an expected refusal text.
inline QString refusalOf(const std::function<void()> &edit)
{
    try {
        edit();
    } catch (const FormatException &failure) {
        return failure.message();
    }
    return QStringLiteral("<accepted>");
}

} // namespace korvane::testing
