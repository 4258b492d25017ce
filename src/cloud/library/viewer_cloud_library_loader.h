#pragma once

#include "base/shared_future.h"
#include "cloud/library/viewer_cloud_library.h"
#include "cloud/library/viewer_cloud_library_cache.h"
#include "cloud/library/viewer_preview_reconciliation.h"
#include "cloud/library/viewer_project_lifecycle.h"
#include "cloud/viewer_cloud_account.h"

#include <QFuture>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace korvane {

struct KorvaneSyncCatalog;
class SupabaseViewerCloudTransport;
class ViewerCloudLibraryLoadScope;

// Loads the signed-in owner's cloud library: the sync catalog (or, where the backend lacks
// it, the revision, archive and head tables), checked row by row, written to the library
// cache, filtered by the lifecycle. When the backend cannot be reached or refuses the
// account, the cached library comes back marked with the reason; data that breaks a rule is
// never hidden behind the cache. Callers of one account share one load in flight.
//
// Owned by ViewerCloudService, which hands it the transport and the cache root.
class ViewerCloudLibraryLoader : public QObject
{
    Q_OBJECT

public:
    ViewerCloudLibraryLoader(SupabaseViewerCloudTransport &transport,
        std::function<QString()> cacheRoot, QObject *parent = nullptr);
    ~ViewerCloudLibraryLoader() override;

    QFuture<ViewerCloudLibrary> loadLibrary();
    // As loadLibrary, from a load begun after this call: one already in flight may have read
    // the backend before a write the caller has just made, so it is waited out, never followed.
    QFuture<ViewerCloudLibrary> loadLibraryAfterWrite();
    QFuture<QList<ViewerCloudProject>> listProjects();
    // The signed-in owner's lifecycle rows (no fallback to the cache on backend failures).
    QFuture<QList<ViewerProjectLifecycle>> loadProjectLifecycle();

    // Sign-in and sign-out: forgets the verified catalog and invalidates every open scope.
    void invalidateLibraryLoads();
    // Given the revisions after every load that read the backend; not owned (none: the
    // do-nothing default).
    void setPreviewReconciliation(ViewerPreviewReconciliation *reconciliation);
    // The service is going: every later call fails as unavailable.
    void dispose();

    bool hasVerifiedCatalog() const { return m_verifiedLibrary.has_value(); }
    // True while a verified catalog base of the signed-in account stands (catalog mode).
    bool hasCurrentVerifiedCatalog() const;
    // After a lifecycle change the next load asks for a full catalog.
    void forgetVerifiedCatalog() { clearVerifiedCatalog(); }
    // Adds a scope to those that sign-in and sign-out invalidate, until it is released.
    void holdScope(const std::shared_ptr<ViewerCloudLibraryLoadScope> &scope)
    {
        m_openScopes.insert(scope);
    }
    void releaseScope(const std::shared_ptr<ViewerCloudLibraryLoadScope> &scope)
    {
        m_openScopes.erase(scope);
    }

private:
    struct InFlight
    {
        quint64 id = 0;
        QString ownerId;
        std::shared_ptr<ViewerCloudLibraryLoadScope> scope;
        SharedPromise<ViewerCloudLibrary> result; // each caller follows with its own future
    };

    QFuture<ViewerCloudLibrary> loadWithLifecycle(
        ViewerCloudAccount account, std::shared_ptr<ViewerCloudLibraryLoadScope> scope);
    QFuture<ViewerCloudLibrary> loadOnce(
        ViewerCloudAccount account, std::shared_ptr<ViewerCloudLibraryLoadScope> scope);
    QFuture<ViewerCloudLibrary> loadTables(
        ViewerCloudAccount account, std::shared_ptr<ViewerCloudLibraryLoadScope> scope);
    QFuture<ViewerCloudLibrary> acceptCatalog(const KorvaneSyncCatalog &catalog,
        const ViewerCloudAccount &account,
        const std::shared_ptr<ViewerCloudLibraryLoadScope> &scope);
    ViewerCloudLibrary fallBackToCache(std::exception_ptr failure,
        const ViewerCloudAccount &account,
        const std::shared_ptr<ViewerCloudLibraryLoadScope> &scope);
    QFuture<QList<ViewerProjectLifecycle>> loadLifecycle(ViewerCloudAccount account,
        std::shared_ptr<ViewerCloudLibraryLoadScope> scope, bool allowCache);
    QFuture<void> writeCacheIgnoringFailure(const ViewerCloudAccount &account,
        const ViewerCloudLibraryCacheContent &content,
        const std::shared_ptr<ViewerCloudLibraryLoadScope> &scope);
    void clearVerifiedCatalog();
    std::optional<ViewerCloudAccount> requireAccount() const;

    SupabaseViewerCloudTransport &m_transport;
    std::function<QString()> m_cacheRoot;
    ViewerPreviewReconciliation m_noReconciliation;
    ViewerPreviewReconciliation *m_previewReconciliation = &m_noReconciliation;
    bool m_disposed = false;
    std::optional<InFlight> m_inFlight;
    quint64 m_lastLoadId = 0;
    std::set<std::shared_ptr<ViewerCloudLibraryLoadScope>> m_openScopes;
    std::optional<ViewerCloudLibrary> m_verifiedLibrary;
    std::optional<qint64> m_verifiedCatalogGeneration;
    std::shared_ptr<ViewerCloudLibraryLoadScope> m_verifiedCatalogScope;
};

} // namespace korvane
