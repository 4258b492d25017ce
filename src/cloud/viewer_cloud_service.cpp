/*
 * Joins the parts of the cloud behind one object: most calls are passed on to the transport, the
 * library loader or the preview parts, which are all built on the one transport owned here.
 * Changes of the account travel the other way, from the transport's signals out through the
 * gateway's. Two parts come later: the team service is made by its factory on first use, and
 * projected previews work only after `setRevisionDownloads`. Disposal releases the parts in a
 * fixed order and ends with the transport.
 */
#include "cloud/viewer_cloud_service.h"

#include "base/service_failures.h"
#include "cloud/cloud_future.h"
#include "cloud/library/viewer_cloud_library_actions.h"
#include "cloud/library/viewer_cloud_library_loader.h"
#include "cloud/previews/viewer_cloud_card_images.h"
#include "cloud/previews/viewer_cloud_previews.h"
#include "cloud/previews/viewer_cloud_projected_preview.h"
#include "cloud/realtime/viewer_cloud_sync_hint_stream.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud/viewer_cloud_revision_downloads.h"
#include "cloud/viewer_cloud_team_gateway.h"
#include "cloud/viewer_installation_identity.h"

namespace korvane {

// Members are initialised in the order the class declares them, not in the order of this list. The
// transport, the cache root and the library must therefore stay declared ahead of the parts that
// are built from them.
ViewerCloudService::ViewerCloudService(std::unique_ptr<SupabaseViewerCloudTransport> transport,
    std::function<QString()> cacheRoot, QObject *parent)
    : ViewerCloudGateway(parent)
    , m_transport(std::move(transport))
    , m_cacheRoot(std::move(cacheRoot))
    , m_library(std::make_unique<ViewerCloudLibraryLoader>(*m_transport, m_cacheRoot))
    , m_libraryActions(
          std::make_unique<ViewerCloudLibraryActions>(*m_transport, *m_library, m_cacheRoot))
    , m_previews(std::make_unique<ViewerCloudPreviews>(*m_transport, m_cacheRoot))
    , m_cardImages(std::make_unique<ViewerCloudCardImages>(*m_transport, m_cacheRoot))
    , m_installationIds(std::make_unique<ViewerInstallationIds>(m_cacheRoot))
{
    connect(m_transport.get(), &SupabaseViewerCloudTransport::accountChanged, this,
        &ViewerCloudGateway::signInChanged);
    connect(m_transport.get(), &SupabaseViewerCloudTransport::signedIn, this,
        &ViewerCloudGateway::signedIn);
    // Every library load that read the backend publishes the generated previews it finds.
    m_library->setPreviewReconciliation(m_previews.get());
}

ViewerCloudService::~ViewerCloudService()
{
    // Called here and not in the base destructor, where the override of `releaseResources` could
    // no longer be reached. After an earlier `dispose` it does nothing. A failure is swallowed
    // because an exception leaving a destructor ends the process.
    try {
        dispose();
    } catch (...) {
    }
}

std::optional<ViewerCloudAccount> ViewerCloudService::account() const
{
    return m_transport->account();
}

void ViewerCloudService::setTeamGatewayFactory(TeamGatewayFactory factory)
{
    // Takes effect only until the first team service exists; one already made is kept.
    m_teamGatewayFactory = std::move(factory);
}

ViewerCloudTeamGateway *ViewerCloudService::teamGateway()
{
    // Without this check a call after disposal could make a new team service that nothing would
    // dispose.
    if (isDisposed()) {
        return nullptr;
    }
    if (!m_teamGateway && m_teamGatewayFactory) {
        m_teamGateway = m_teamGatewayFactory(*this);
    }
    return m_teamGateway.get();
}

ViewerSessionStorageMode ViewerCloudService::sessionStorageMode() const
{
    return m_transport->sessionStorageMode();
}

QFuture<void> ViewerCloudService::signIn(const QString &email, const QString &password)
{
    // Loads already under way are invalidated before the session begins to change, so that none of
    // them finishes as if it belonged to the new one. This holds even if the sign-in then fails.
    invalidateLibraryLoads();
    return m_transport->signIn(email, password);
}

QFuture<bool> ViewerCloudService::signUp(const QString &email, const QString &password)
{
    return m_transport->signUp(email, password);
}

QFuture<void> ViewerCloudService::signOut()
{
    invalidateLibraryLoads();
    return m_transport->signOut();
}

void ViewerCloudService::invalidateLibraryLoads()
{
    m_library->invalidateLibraryLoads();
}

QFuture<bool> ViewerCloudService::isViewerAdmin()
{
    return m_transport->isViewerAdmin();
}

std::unique_ptr<ViewerCloudSyncHintStream> ViewerCloudService::watchOwnerChanges()
{
    // A disposed or signed-out service answers with an ended stream, so callers need no separate
    // case for it.
    const std::optional<ViewerCloudAccount> signedIn = isDisposed() ? std::nullopt : account();
    if (!signedIn) {
        return ViewerCloudSyncHintStream::ended();
    }
    return m_transport->watchSyncChanges(signedIn->id);
}

void ViewerCloudService::setRevisionDownloads(
    std::unique_ptr<ViewerCloudRevisionDownloads> downloads)
{
    m_projectedPreviews.reset(); // it reads through the downloads it was made with
    m_revisionDownloads = std::move(downloads);
    // Handing in none switches projected previews off: the loader stays empty and
    // `loadProjectedPreview` fails with a StateFailure.
    if (m_revisionDownloads) {
        m_projectedPreviews =
            std::make_unique<ViewerCloudProjectedPreviewLoader>(*m_transport, *m_revisionDownloads);
    }
}

QFuture<std::optional<ViewerCloudProjectedPreview>> ViewerCloudService::loadProjectedPreview(
    const ViewerCloudBackup &revision, const QSet<QString> &archivedFolderIds,
    const QSet<QString> &archivedPhotoIds, bool downloadIfMissing)
{
    if (!m_projectedPreviews) {
        return failedFuture<std::optional<ViewerCloudProjectedPreview>>(
            StateFailure(QStringLiteral("Revision downloads are not available.")));
    }
    return m_projectedPreviews->loadProjectedPreview(
        revision, archivedFolderIds, archivedPhotoIds, downloadIfMissing);
}

QFuture<QString> ViewerCloudService::installationClientId()
{
    return m_installationIds->installationClientId();
}

void ViewerCloudService::releaseResources()
{
    // The team service first, then the library's scopes; the transport goes last.
    if (m_teamGateway) {
        // Reached through the member, because `dispose` has already set the flag that makes
        // `teamGateway()` return null.
        m_teamGateway->dispose();
    }
    // Detached before the previews are disposed below, so the library no longer points at them
    // when they go.
    m_library->setPreviewReconciliation(nullptr);
    m_library->dispose();
    m_previews->dispose();
    m_cardImages->dispose();
    // Exists only while revision downloads are set.
    if (m_projectedPreviews) {
        m_projectedPreviews->dispose();
    }
    m_transport->dispose();
}

} // namespace korvane
