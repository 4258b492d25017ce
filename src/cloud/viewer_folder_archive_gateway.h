#pragma once

#include "cloud/library/viewer_folder_archive.h"

#include <QFuture>

#include <optional>

namespace korvane {

class ViewerCloudService;

// The archived folders of a cloud project on the backend: the list of one project, own or
// team-shared, and archiving or restoring one folder against the revision the caller holds.
// A light object made on demand around the facade, which must outlive the calls.
class ViewerFolderArchiveGateway
{
public:
    explicit ViewerFolderArchiveGateway(ViewerCloudService &service);

    // The project's snapshot; the placeholder (not available) when the backend cannot give
    // one now (the guarded path's `unavailable`). Other failures pass on.
    QFuture<ViewerFolderArchiveSnapshot> loadProjectArchives(const QString &ownerId,
        const QString &projectId, const std::optional<QString> &teamId = {});
    // The snapshot after the change; "Folder archive update was not confirmed." unless it is
    // bound to the expected revision and lists the folder exactly when it was archived.
    QFuture<ViewerFolderArchiveSnapshot> setArchived(bool archived,
        const QString &expectedRevisionKey, const QString &folderId, const QString &ownerId,
        const QString &projectId);

    // A reply as the owner's snapshot of the project asked for; FormatException otherwise.
    static ViewerFolderArchiveSnapshot parseReply(
        const Json &reply, const QString &ownerId, const QString &projectId);

private:
    ViewerCloudService &m_service;
};

} // namespace korvane
