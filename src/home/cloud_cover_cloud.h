#pragma once

#include "cloud/library/viewer_cloud_card_image.h"
#include "cloud/library/viewer_cloud_project.h"
#include "cloud/previews/viewer_cloud_card_images.h"
#include "model/viewer_project_package.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

namespace korvane {

class KorvaneViewerPage;

// What the project covers ask of the cloud: the card images, the latest revision opened in
// full, and a cover made of one of its photos. The program's goes to the page's cloud service;
// tests give their own.
class CloudCoverCloud
{
public:
    virtual ~CloudCoverCloud();

    // The page's gateway is the full cloud service: without it nothing below is asked.
    virtual bool isAvailable() const = 0;
    // The project's selected image, from the local card-image cache or downloaded and verified.
    virtual QFuture<std::optional<ViewerCloudProjectCardImage>> loadProjectCardImage(
        const ViewerCloudProject &project) = 0;
    virtual QFuture<ViewerCloudProjectCardImageMetadata> selectProjectCardImage(
        const QString &captureId, const QByteArray &jpegBytes,
        const ViewerCloudProject &project) = 0;
    // Sent with the selection's generation as the expected one; gives the tombstone.
    virtual QFuture<ViewerCloudProjectCardImageSelection> clearProjectCardImage(
        const ViewerCloudProject &project) = 0;
    // The project's latest revision downloaded (or found verified in the package cache) and
    // opened fully, every photo extracted and checked. The caller disposes the package.
    virtual QFuture<ViewerProjectPackage> openLatestRevision(const ViewerCloudProject &project) = 0;
    // The 720 × 405 cover JPEG of a photo of an open package, turned upright and cut to fill,
    // made on a worker once the photo is extracted.
    virtual QFuture<QByteArray> coverFromPhoto(const QString &photoPath) = 0;
};

// The covers' cloud over the page's gateway, when that is the full cloud service.
std::unique_ptr<CloudCoverCloud> pageCloudCoverCloud(KorvaneViewerPage &page);

} // namespace korvane
