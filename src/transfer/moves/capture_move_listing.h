#pragma once

#include "cloud/library/viewer_cloud_library.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace korvane {

// What a photo move reads of the owner's cloud library listing.

// Loaded from the server, not from the cache, without a load issue.
bool isFreshCloudListing(const ViewerCloudLibrary &library);
// The listed active project, or none.
const ViewerCloudProject *listedCloudProject(
    const ViewerCloudLibrary &library, const QString &projectId);
// The listed active project still has a latest revision of the owner with the pinned key.
bool isStillListedAs(
    const ViewerCloudLibrary &library, const ViewerCloudProject &pinned, const QString &ownerId);
// Where photos of `sourceProjectId` may move: the owner's other active projects but the
// inbox, by their lower-cased names.
QList<ViewerCloudProject> captureMoveCandidates(
    const ViewerCloudLibrary &library, const QString &sourceProjectId, const QString &ownerId);
// The latest revision key of every listed active and archived project.
QHash<QString, QString> listedHeadRevisionKeys(const ViewerCloudLibrary &library);
QSet<QString> unavailableCloudProjectIds(const ViewerCloudLibrary &library);

} // namespace korvane
