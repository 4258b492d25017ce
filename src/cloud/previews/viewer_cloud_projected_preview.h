#pragma once

#include "cloud/library/viewer_cloud_backup.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace korvane {

class SupabaseViewerCloudTransport;
class ViewerCloudLibraryLoadScope;
class ViewerCloudRevisionDownloads;

// The card preview of a revision without what its owner has archived.
struct ViewerCloudProjectedPreview
{
    QList<QString> visibleCaptureIds; // package order; its size is the card's photo count
    std::optional<QByteArray> coverJpeg; // of the first visible photo that makes a cover

    bool operator==(const ViewerCloudProjectedPreview &) const = default;
};

// Makes projected previews for the cloud facade: opens the revision's package progressively,
// hides the captures of archived folders and photos (and, in the inbox, captures never
// measured), and covers the first visible photo that can be used. Each load holds a load scope
// for the owner, so an account change while it waits ends it with a ViewerCloudLoadException.
// Lives on the UI thread.
class ViewerCloudProjectedPreviewLoader : public QObject
{
public:
    // How a photo of an open package is made ready; by default the photo source queue's
    // `ensure`, which moves it to the front.
    using PhotoReadiness = std::function<QFuture<void>(const QString &sourcePath)>;

    ViewerCloudProjectedPreviewLoader(SupabaseViewerCloudTransport &transport,
        ViewerCloudRevisionDownloads &downloads, QObject *parent = nullptr);
    ~ViewerCloudProjectedPreviewLoader() override;

    void setPhotoReadiness(PhotoReadiness readiness) { m_photoReadiness = std::move(readiness); }

    // None when the package is not cached (or has the wrong size) and `downloadIfMissing` is
    // false. Fails with the account checks' load exceptions, "Cloud preview belongs to another
    // account.", the download's and the package reader's failures, and "Cloud preview package
    // does not match.".
    QFuture<std::optional<ViewerCloudProjectedPreview>> loadProjectedPreview(
        const ViewerCloudBackup &revision, const QSet<QString> &archivedFolderIds,
        const QSet<QString> &archivedPhotoIds, bool downloadIfMissing);

    // Ends every load's scope (their next step fails); for the facade's disposal.
    void dispose();

private:
    struct Run;
    void openPackage(const std::shared_ptr<Run> &run, const QString &packageFile);
    void walkPhotos(const std::shared_ptr<Run> &run, qsizetype candidate);
    void finish(const std::shared_ptr<Run> &run, std::exception_ptr failure);

    SupabaseViewerCloudTransport &m_transport;
    ViewerCloudRevisionDownloads &m_downloads;
    PhotoReadiness m_photoReadiness;
    std::set<std::shared_ptr<ViewerCloudLibraryLoadScope>> m_openScopes;
};

} // namespace korvane
