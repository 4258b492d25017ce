#pragma once

#include "base/uuid_v4.h"
#include "model/korvane_capture.h"
#include "model/korvane_project.h"
#include "model/normalized_point.h"
#include "model/viewer_cloud_revision_artifact.h"
#include "model/viewer_project_package.h"

#include <QFuture>
#include <QString>

#include <optional>

namespace korvane {

// One photo (or floor-plan image) added to a space of the open cloud project.
struct ViewerCloudPhotoRequest
{
    QString targetFolderId;
    QString targetSpaceId;
    QString photoFile;
    qint64 width = 0; // measured by the caller from the image
    qint64 height = 0;
    std::optional<QString> floorLevelId;
    KorvaneCaptureKind kind = KorvaneCaptureKind::photo;
    // A photo linked from a point of a floor plan: both or neither.
    std::optional<NormalizedPoint> linkPosition;
    std::optional<QString> linkedFromCaptureId;
    std::optional<QString> originalFileName;
    std::optional<QString> photoName;
    // Replaces the package's project record when the caller changed its floor levels too.
    std::optional<KorvaneProject> projectOverride;
};

// Builds the next revision package of an open cloud project: the open package plus one new
// capture, and, for a linked photo, the floor plan's new photo-link marker. Every existing
// photo is re-verified against its length and SHA-256 before it is copied, so no revision is
// built from a photo that changed on disk. Fails with a FormatException carrying the
// Slovenian text the user sees, or a FileException; a failure leaves no folder behind.
class ViewerCloudPhotoPackageService
{
public:
    explicit ViewerCloudPhotoPackageService(SecureRandomSource random = openSslRandomBytes)
        : m_random(std::move(random))
    {
    }

    // On the UI thread: makes sure every photo is extracted, then builds in a worker.
    QFuture<ViewerCloudRevisionArtifact> create(
        const ViewerProjectPackage &package, const ViewerCloudPhotoRequest &request) const;

    // The whole build on the calling thread, once the photos are on disk.
    ViewerCloudRevisionArtifact createNow(
        const ViewerProjectPackage &package, const ViewerCloudPhotoRequest &request) const;

private:
    SecureRandomSource m_random;
};

} // namespace korvane
