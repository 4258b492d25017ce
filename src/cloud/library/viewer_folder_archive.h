#pragma once

#include "base/json.h"
#include "model/korvane_capture.h"
#include "model/korvane_folder.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace korvane {

// One archived folder of a cloud project.
struct ViewerFolderArchiveRecord
{
    QString folderId;

    bool operator==(const ViewerFolderArchiveRecord &) const = default;

    // "Invalid folder archive record." unless the folder id, time and revision key hold.
    static ViewerFolderArchiveRecord fromJson(const Json &value);
};

// The archived folders of a project, bound to the revision the backend keeps them for. The
// placeholder (not available) stands in where the backend offers no folder archive.
struct ViewerFolderArchiveSnapshot
{
    static constexpr int kMaxRecords = 10000;

    bool available = false;
    QString ownerId;
    QString projectId;
    std::optional<QString> revisionKey;
    QList<ViewerFolderArchiveRecord> records;

    bool operator==(const ViewerFolderArchiveSnapshot &) const = default;

    QSet<QString> archivedFolderIds() const;
    static ViewerFolderArchiveSnapshot placeholder(
        const QString &ownerId, const QString &projectId);
    // Throws FormatException with the snapshot's English texts.
    static ViewerFolderArchiveSnapshot fromJson(const Json &value);
};

// The archived folders with every folder below them, whatever the package's folder order;
// a project root is never archived, nor hidden through its parent.
QSet<QString> archivedFolderBranchIds(
    const QList<KorvaneFolder> &folders, const QSet<QString> &archivedFolderIds);

struct ViewerProjectArchiveProjection
{
    QSet<QString> excludedCaptureIds; // hidden directly or through an archived folder
    QSet<QString> hiddenFolderIds; // the archived branches
};

ViewerProjectArchiveProjection viewerProjectArchiveProjection(const QList<KorvaneFolder> &folders,
    const QList<KorvaneCapture> &captures, const QSet<QString> &archivedFolderIds,
    const QSet<QString> &archivedPhotoIds);

} // namespace korvane
