#pragma once

#include "cloud/viewer_cloud_gateway.h"
#include "cloud/viewer_session_storage.h"

#include <QFuture>
#include <QSet>

#include <functional>
#include <memory>

namespace korvane {

class SupabaseViewerCloudTransport;
class ViewerCloudLibraryActions;
class ViewerCloudLibraryLoader;
class ViewerCloudSyncHintStream;
class ViewerCloudCardImages;
class ViewerCloudPreviews;
struct ViewerCloudProject;
class ViewerCloudProjectedPreviewLoader;
class ViewerCloudRevisionDownloads;
class ViewerCloudTeamGateway;
class ViewerInstallationIds;
struct ViewerCloudBackup;
struct ViewerCloudProjectedPreview;

// The one facade of the cloud: the rest of the app reaches the backend only through it and
// its transport, which it owns. It reports the transport's account changes and names the root
// folder of the local cloud cache.
class ViewerCloudService : public ViewerCloudGateway
{
    Q_OBJECT

public:
    // `cacheRoot` gives the cloud cache root anew on every call.
    ViewerCloudService(std::unique_ptr<SupabaseViewerCloudTransport> transport,
        std::function<QString()> cacheRoot, QObject *parent = nullptr);
    ~ViewerCloudService() override;

    std::optional<ViewerCloudAccount> account() const override;
    // The team service lies above the cloud: the program gives the factory that makes it over
    // this service, once, before the first use.
    using TeamGatewayFactory =
        std::function<std::unique_ptr<ViewerCloudTeamGateway>(ViewerCloudService &service)>;
    void setTeamGatewayFactory(TeamGatewayFactory factory);
    // Made on first use and kept until the service is disposed, which disposes it first; none
    // without a factory and once disposed.
    ViewerCloudTeamGateway *teamGateway() override;
    SupabaseViewerCloudTransport &transport() { return *m_transport; }
    ViewerSessionStorageMode sessionStorageMode() const;
    // The cloud cache root; not created here, writers create what they need.
    QString defaultCacheDirectory() const { return m_cacheRoot(); }

    QFuture<void> signIn(const QString &email, const QString &password);
    QFuture<bool> signUp(const QString &email, const QString &password);
    QFuture<void> signOut();
    QFuture<bool> isViewerAdmin() override;
    // The signed-in owner's change hints: a stream that ends at once when the service is
    // disposed or nobody is signed in, else the transport's hints for that account.
    std::unique_ptr<ViewerCloudSyncHintStream> watchOwnerChanges();

    // The signed-in owner's cloud library: its loads, lifecycle and caches. The home screen
    // and the refresh cycle reach the library through it.
    ViewerCloudLibraryLoader &library() { return *m_library; }
    ViewerCloudLibraryActions &libraryActions() { return *m_libraryActions; }
    // The previews of the owner's revisions and the projects' chosen card images.
    ViewerCloudPreviews &previews() { return *m_previews; }
    // One project of the signed-in owner as the backend holds it now (its head, revisions,
    // archive item and lifecycle, never the cache): none when it is missing, archived or
    // trashed (viewer_cloud_project_confirmation.cpp).
    QFuture<std::optional<ViewerCloudProject>> confirmProject(const QString &projectId);
    ViewerCloudCardImages &cardImages() { return *m_cardImages; }

    // The revision downloads of the package transfer, which lies above the cloud core and is
    // given once the service is made; the service owns them and ends them before its
    // transport. None until then: the cloud screens' downloads and projected previews fail.
    void setRevisionDownloads(std::unique_ptr<ViewerCloudRevisionDownloads> downloads);
    ViewerCloudRevisionDownloads *revisionDownloads() const { return m_revisionDownloads.get(); }
    // The card preview of a revision without what its owner archived: the visible capture ids
    // and the cover of the first usable photo, or none when the package is not cached and
    // `downloadIfMissing` is false. Fails with StateFailure "Revision downloads are not
    // available." before the downloads were given.
    QFuture<std::optional<ViewerCloudProjectedPreview>> loadProjectedPreview(
        const ViewerCloudBackup &revision, const QSet<QString> &archivedFolderIds,
        const QSet<QString> &archivedPhotoIds, bool downloadIfMissing);

    // This installation's id, the writer device id of its publishes: loaded once from the
    // folder "installation" below the cache root and kept; a failed load is forgotten. Fails
    // with FormatException "Invalid Viewer installation identity." for a malformed id.
    QFuture<QString> installationClientId();

protected:
    void releaseResources() override;

private:
    // Forgets the verified catalog and invalidates the library loads in flight.
    void invalidateLibraryLoads();

    std::unique_ptr<SupabaseViewerCloudTransport> m_transport;
    std::function<QString()> m_cacheRoot;
    std::unique_ptr<ViewerCloudLibraryLoader> m_library;
    std::unique_ptr<ViewerCloudLibraryActions> m_libraryActions;
    std::unique_ptr<ViewerCloudPreviews> m_previews;
    std::unique_ptr<ViewerCloudCardImages> m_cardImages;
    std::unique_ptr<ViewerInstallationIds> m_installationIds;
    // After the transport, so they end before it.
    std::unique_ptr<ViewerCloudRevisionDownloads> m_revisionDownloads;
    std::unique_ptr<ViewerCloudProjectedPreviewLoader> m_projectedPreviews;
    TeamGatewayFactory m_teamGatewayFactory;
    std::unique_ptr<ViewerCloudTeamGateway> m_teamGateway;
};

} // namespace korvane
