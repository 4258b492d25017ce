#pragma once

#include "cloud/cloud_future.h"
#include "cloud/library/viewer_cloud_backup.h"
#include "cloud/library/viewer_preview_reconciliation.h"
#include "cloud/previews/viewer_cloud_project_preview.h"
#include "cloud/viewer_cloud_account.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class SupabaseViewerCloudTransport;
class ViewerCloudPreviewRenderer;

// The previews of the owner's revisions for the home screen: the published preview (local
// copy, else downloaded), else the generated one, else one made from the verified cached
// package. Generated previews are published later in the background (backfill), one task
// per revision, a failed one not before 300 s; one reconciliation per service walks a loaded
// library for generated previews still to publish. Loads of one preview are shared.
//
// Owned by the cloud service, which hands it the transport and the cache root; all state
// lives as long as the object.
class ViewerCloudPreviews : public QObject, public ViewerPreviewReconciliation
{
    Q_OBJECT

public:
    static constexpr qint64 kBackfillBackOffMs = 300'000;

    ViewerCloudPreviews(SupabaseViewerCloudTransport &transport, std::function<QString()> cacheRoot,
        QObject *parent = nullptr);
    ~ViewerCloudPreviews() override;

    // What makes a preview from a package (the codec unless a test gives a fake), the JPEG
    // test, and the clock of the back-off (milliseconds).
    void setRenderer(std::shared_ptr<ViewerCloudPreviewRenderer> renderer)
    {
        m_renderer = std::move(renderer);
    }
    void setJpegCheck(ViewerCloudPreviewJpegCheck check) { m_jpegCheck = std::move(check); }
    void setClock(std::function<qint64()> nowMs) { m_nowMs = std::move(nowMs); }

    // The preview of a revision of the signed-in owner, or none when there is none to show.
    QFuture<std::optional<ViewerCloudProjectPreview>> loadProjectPreview(
        const ViewerCloudBackup &revision);

    // Publishes a generated preview of the revision; never fails to its caller.
    QFuture<void> backfillGeneratedPreview(
        const ViewerCloudBackup &revision, const ViewerCloudProjectPreview &preview);

    // Starts walking `revisions` for generated previews to publish unless a walk runs; returns
    // at once. Called after every successful library load.
    void scheduleGeneratedPreviewReconciliation(
        const QList<ViewerCloudBackup> &revisions, const ViewerCloudAccount &account);
    // The library load's hook: the same.
    void schedule(
        const QList<ViewerCloudBackup> &revisions, const ViewerCloudAccount &account) override
    {
        scheduleGeneratedPreviewReconciliation(revisions, account);
    }
    // The running reconciliation's end, or a finished future.
    QFuture<void> reconciliation() const;

    // Stores a preview made at publication in the generated cache of its revision.
    QFuture<void> writeGeneratedPreviewCache(const ViewerCloudAccount &account,
        const ViewerCloudProjectPreview &preview, const QString &revisionSha256);

    void dispose() { m_disposed = true; }

private:
    struct Load
    {
        quint64 id = 0;
        SharedFutureResult<std::optional<ViewerCloudProjectPreview>>
            result; // one future per caller
    };

    QFuture<std::optional<ViewerCloudProjectPreview>> loadOnce(
        const ViewerCloudBackup &revision, const ViewerCloudAccount &account);
    void loadFromGeneratedOrPackage(const ViewerCloudBackup &revision,
        const ViewerCloudAccount &account, std::exception_ptr publishedFailure,
        std::function<void(std::optional<ViewerCloudProjectPreview>)> resolve,
        std::function<void(std::exception_ptr)> fail);
    void loadFromPackage(const ViewerCloudBackup &revision, const ViewerCloudAccount &account,
        std::exception_ptr publishedFailure,
        std::function<void(std::optional<ViewerCloudProjectPreview>)> resolve,
        std::function<void(std::exception_ptr)> fail);
    void publishGenerated(const ViewerCloudBackup &revision,
        const ViewerCloudProjectPreview &preview, const ViewerCloudAccount &account,
        std::function<void(bool backOff)> finish);
    void reconcileFrom(std::shared_ptr<QList<ViewerCloudBackup>> revisions, qsizetype index,
        ViewerCloudAccount account, quint64 walk);
    void endReconciliation(quint64 walk);
    bool isStillOwner(const QString &ownerId) const;

    SupabaseViewerCloudTransport &m_transport;
    std::function<QString()> m_cacheRoot;
    std::shared_ptr<ViewerCloudPreviewRenderer> m_renderer;
    ViewerCloudPreviewJpegCheck m_jpegCheck;
    std::function<qint64()> m_nowMs;
    bool m_disposed = false;

    QHash<QString, Load> m_previewLoads;
    quint64 m_lastLoadId = 0;
    QSet<QString> m_previewBackfillsInFlight;
    QHash<QString, qint64> m_previewBackfillRetryAfter; // earliest next try, ms since the epoch
    struct Walk
    {
        quint64 id = 0;
        SharedPromise<void> done;
    };
    std::optional<Walk> m_previewReconciliation;
    quint64 m_lastWalkId = 0;
};

} // namespace korvane
