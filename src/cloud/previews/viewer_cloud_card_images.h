#pragma once

#include "cloud/library/viewer_cloud_card_image.h"
#include "cloud/library/viewer_cloud_project.h"
#include "cloud/previews/viewer_cloud_project_preview.h"
#include "cloud/viewer_cloud_account.h"

#include <QFuture>
#include <QHash>
#include <QObject>

#include <functional>
#include <optional>

namespace korvane {

class SupabaseViewerCloudTransport;

// A loaded card image: the asset and its verified JPEG.
struct ViewerCloudProjectCardImage
{
    ViewerCloudProjectCardImageMetadata metadata;
    QByteArray jpegBytes;

    bool operator==(const ViewerCloudProjectCardImage &) const = default;
};

// The owner's chosen project pictures: one local file per asset content, loads shared per
// asset and generation, and select and clear as compare-and-set writes against the
// selection's generation, where the backend is the arbiter. A refused write becomes
// ViewerCloudProjectCardImageConflictException.
//
// Owned by the cloud service, which hands it the transport and the cache root.
class ViewerCloudCardImages : public QObject
{
    Q_OBJECT

public:
    ViewerCloudCardImages(SupabaseViewerCloudTransport &transport,
        std::function<QString()> cacheRoot, QObject *parent = nullptr);
    ~ViewerCloudCardImages() override;

    void setJpegCheck(ViewerCloudPreviewJpegCheck check) { m_jpegCheck = std::move(check); }

    // The project's card image, or none without a selection or with a tombstone.
    QFuture<std::optional<ViewerCloudProjectCardImage>> loadProjectCardImage(
        const ViewerCloudProject &project);
    // Chooses a 720 × 405 JPEG made from the capture as the project's card image.
    QFuture<ViewerCloudProjectCardImageMetadata> selectProjectCardImage(
        const QString &captureId, const QByteArray &jpegBytes, const ViewerCloudProject &project);
    // Removes the card image; gives the tombstone.
    QFuture<ViewerCloudProjectCardImageSelection> clearProjectCardImage(
        const ViewerCloudProject &project);

    // "<root>/<owner>/project-card-images-v1/<sha256>.jpg"; FormatException "Cloud project
    // card image digest is invalid." for a digest that is no lower-case SHA-256.
    static QString projectCardImageFile(
        const QString &cacheRoot, const QString &ownerId, const QString &sha256);

    void dispose() { m_disposed = true; }

private:
    struct Load
    {
        quint64 id = 0;
        QFuture<std::optional<ViewerCloudProjectCardImage>> future;
    };

    QFuture<ViewerCloudProjectCardImageMetadata> storeAndSelect(const QString &captureId,
        const QByteArray &jpegBytes, const ViewerCloudProject &project,
        const ViewerCloudAccount &account);
    QFuture<ViewerCloudProjectCardImageMetadata> setSelection(const QString &captureId,
        const QByteArray &jpegBytes, const QString &storagePath, const ViewerCloudProject &project,
        const ViewerCloudAccount &account);
    // The account for a select or clear of the project: the backend must offer card images and
    // the project (and its selected asset) must be the account's, else `foreignText`.
    ViewerCloudAccount requireChangeableProject(
        const ViewerCloudProject &project, const QString &foreignText) const;
    bool isStillOwner(const QString &ownerId) const;

    SupabaseViewerCloudTransport &m_transport;
    std::function<QString()> m_cacheRoot;
    ViewerCloudPreviewJpegCheck m_jpegCheck;
    bool m_disposed = false;
    QHash<QString, Load> m_cardImageLoads;
    quint64 m_lastLoadId = 0;
};

// Turns a refusal of the select or clear procedure into the conflict exception: code "40001"
// or a "korvane_cloud_project_card_image_conflict:<n|none|head>" marker in the message
// ("head": the project's head moved). Other failures are rethrown unchanged.
[[noreturn]] void throwProjectCardImageConflict(std::exception_ptr failure);

} // namespace korvane
