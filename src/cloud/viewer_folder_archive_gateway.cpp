#include "cloud/viewer_folder_archive_gateway.h"

#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud/viewer_cloud_service.h"
#include "cloud/viewer_team_exception.h"

#include "base/when_finished.h"

#include <QCoreApplication>

namespace korvane {

ViewerFolderArchiveGateway::ViewerFolderArchiveGateway(ViewerCloudService &service)
    : m_service(service)
{
}

ViewerFolderArchiveSnapshot ViewerFolderArchiveGateway::parseReply(
    const Json &reply, const QString &ownerId, const QString &projectId)
{
    if (!reply.is_object()) {
        throw FormatException(QStringLiteral("Missing folder archive snapshot."));
    }
    ViewerFolderArchiveSnapshot snapshot = ViewerFolderArchiveSnapshot::fromJson(reply);
    if (snapshot.projectId != projectId || snapshot.ownerId != ownerId) {
        throw FormatException(QStringLiteral("Folder archive scope changed."));
    }
    return snapshot;
}

QFuture<ViewerFolderArchiveSnapshot> ViewerFolderArchiveGateway::loadProjectArchives(
    const QString &ownerId, const QString &projectId, const std::optional<QString> &teamId)
{
    const Json parameters = { { "p_owner_id", jsonString(ownerId) },
        { "p_project_id", jsonString(projectId) },
        { "p_team_id", teamId ? jsonString(*teamId) : Json() } };
    // One handler for the reply and its failure: Qt's onFailed reads the result of a call
    // cancelled on the way (the transport going with the program), which it does not have.
    return continueOn(QCoreApplication::instance(),
        m_service.transport().teamRpc(QStringLiteral("korvane_folder_archive_list"), parameters),
        [ownerId, projectId](QFuture<Json> done) {
            try {
                return parseReply(finishedResult(done), ownerId, projectId);
            } catch (const ViewerTeamException &failure) {
                if (failure.failure() != ViewerTeamFailure::unavailable) {
                    throw;
                }
                return ViewerFolderArchiveSnapshot::placeholder(ownerId, projectId);
            }
        });
}

QFuture<ViewerFolderArchiveSnapshot> ViewerFolderArchiveGateway::setArchived(bool archived,
    const QString &expectedRevisionKey, const QString &folderId, const QString &ownerId,
    const QString &projectId)
{
    const Json parameters = { { "p_owner_id", jsonString(ownerId) },
        { "p_project_id", jsonString(projectId) }, { "p_folder_id", jsonString(folderId) },
        { "p_archived", archived },
        { "p_expected_revision_key", jsonString(expectedRevisionKey) } };
    // The transport finishes the call on this thread (the client's replies): then is safe.
    return m_service.transport()
        .teamRpc(QStringLiteral("korvane_folder_archive_set"), parameters)
        .then([=](Json reply) {
            ViewerFolderArchiveSnapshot snapshot = parseReply(reply, ownerId, projectId);
            if (snapshot.revisionKey != expectedRevisionKey
                || snapshot.archivedFolderIds().contains(folderId) != archived) {
                throw FormatException(QStringLiteral("Folder archive update was not confirmed."));
            }
            return snapshot;
        });
}

} // namespace korvane
