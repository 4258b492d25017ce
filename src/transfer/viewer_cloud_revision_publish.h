#pragma once

#include "base/instant.h"
#include "cloud/viewer_cloud_account.h"
#include "transfer/viewer_cloud_manifest.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class ViewerCloudPreviewRenderer;
class ViewerCloudRevisionDownload;
struct ViewerCloudBackup;
struct ViewerCloudGeneratedPreview;
struct ViewerCloudProject;
struct ViewerCloudRevisionArtifact;

// Turns a verified package file into the next revision of a cloud project: the package is
// checked against the size and SHA-256 its writer recorded, stored (one object or parts),
// and committed by one procedure call that moves the project's head only while it is still
// the revision the edit started from; otherwise ViewerCloudHeadConflictException. The new
// revision's package is then copied into the package cache, and a preview of it is rendered,
// cached and handed on for publication, neither of which ever fails the publish.
//
// Lives on the UI thread beside the revision download, whose cache and transport it shares.
class ViewerCloudRevisionPublish : public QObject
{
    Q_OBJECT

public:
    static QString photoImportKind() { return QStringLiteral("viewer_photo_import"); }
    static QString projectCreateKind() { return QStringLiteral("viewer_project_create"); }

    // Gives the writer device id of this installation.
    using WriterDeviceId = std::function<QFuture<QString>()>;
    // Publishes a generated preview for a committed revision, in the background.
    using PreviewBackfill = std::function<void(
        const ViewerCloudBackup &revision, const ViewerCloudGeneratedPreview &preview)>;

    ViewerCloudRevisionPublish(ViewerCloudRevisionDownload &downloads,
        std::shared_ptr<ViewerCloudPreviewRenderer> previewRenderer, WriterDeviceId writerDeviceId,
        QObject *parent = nullptr);
    ~ViewerCloudRevisionPublish() override;

    // The next revision of `project` from an edit that started at its latest revision.
    QFuture<ViewerCloudBackup> publishPackage(const QString &file, qint64 byteLength,
        const QString &sha256, const Instant &projectUpdatedAt, const ViewerCloudProject &project,
        const QString &mutationKind);
    // The shared step: `expectedRevisionKey` none for a project's first revision. A reply row
    // that differs from the package (project, SHA-256, size) is still returned, only not
    // cached: callers check it.
    QFuture<ViewerCloudBackup> publishVerifiedPackage(qint64 byteLength,
        const std::optional<QString> &expectedRevisionKey, const QString &mutationKind,
        const ViewerCloudAccount &account, const QString &file, const QString &projectId,
        const QString &projectName, const Instant &projectUpdatedAt, const QString &sha256);

    // Copies a published file into the package cache; every failure is swallowed.
    QFuture<void> cachePublishedPackageBestEffort(const QString &file,
        const ViewerCloudBackup &revision, std::function<void()> requireCurrent = {});
    // Renders the package's preview and writes it to the generated previews of the account;
    // none on any failure.
    QFuture<std::optional<ViewerCloudGeneratedPreview>> preparePackagePreviewBestEffort(
        const QString &accountId, const QString &projectId, const QString &file,
        const QString &sha256);
    // "<cache>/<account>/previews-v1/generated/<sha256>.jpg", then its ".json" beside it.
    QFuture<void> writeGeneratedPreviewCacheForRevision(const QString &accountId,
        const QString &sha256, const ViewerCloudGeneratedPreview &preview);

    void setPreviewBackfill(PreviewBackfill backfill) { m_previewBackfill = std::move(backfill); }
    // Where objects are stored; the transport's upload by default.
    void setObjectStore(ViewerCloudObjectStore store) { m_store = std::move(store); }

private:
    QFuture<QString> uploadVerified(
        const QString &basePath, qint64 byteLength, const QString &file, const QString &sha256);
    // Calls the publish procedure; gives its reply.
    QFuture<Json> publishRevision(const Json &parameters);
    QFuture<ViewerCloudBackup> commitRevision(const Json &parameters, const QString &accountId);

    ViewerCloudRevisionDownload &m_downloads;
    std::shared_ptr<ViewerCloudPreviewRenderer> m_previewRenderer;
    WriterDeviceId m_writerDeviceId;
    PreviewBackfill m_previewBackfill;
    ViewerCloudObjectStore m_store;
};

// The backend's reply to publishing `artifact` as the next revision of `projectId` names that
// project and carries the package; otherwise a FormatException "Nova Cloud revizija nima
// veljavne identitete.", since any other row is no success.
void requirePublishedRevision(const ViewerCloudBackup &revision,
    const ViewerCloudRevisionArtifact &artifact, const QString &projectId);

} // namespace korvane
