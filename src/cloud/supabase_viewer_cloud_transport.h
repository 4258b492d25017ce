#pragma once

#include "base/json.h"
#include "cloud/backend_client.h"
#include "cloud/bounded_http_get.h"
#include "cloud/cloud_call_failures.h"
#include "cloud/viewer_cloud_account.h"
#include "cloud/viewer_session_storage.h"

#include <QFuture>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class SecureGotrueAsyncStorage;
class ViewerCloudSyncHintStream;

// The one object that talks to the cloud backend for the app: it owns the backend client and
// the session storage, keeps the stored session, the session generation and the signed-in
// account in step with the sign-in client's events, and carries every authenticated call.
//
// The session generation moves at every sign-in event that may change the session, at
// sign-out and at disposal; each authenticated call notes it at its start and refuses to
// deliver its result when it moved, so results of an earlier session never arrive.
class SupabaseViewerCloudTransport : public QObject
{
    Q_OBJECT

public:
    static constexpr auto kUserCheckTimeout = std::chrono::seconds(8);
    static constexpr auto kGuardedCallTimeout = std::chrono::seconds(20);
    static constexpr auto kAdminCallTimeout = std::chrono::seconds(15);
    static constexpr auto kInvitationEmailTimeout = std::chrono::seconds(45);
    static constexpr auto kUploadTimeout = std::chrono::seconds(120);

    // Builds the transport around a created client, restores the stored session (a session
    // that cannot be restored is ignored) and follows the sign-in events.
    static std::unique_ptr<SupabaseViewerCloudTransport> initialize(
        std::unique_ptr<BackendClient> client, QString sessionKey,
        std::unique_ptr<ViewerSessionStorage> storage,
        std::unique_ptr<SecureGotrueAsyncStorage> verifierStorage = {});
    ~SupabaseViewerCloudTransport() override;

    std::optional<ViewerCloudAccount> account() const;
    quint64 sessionGeneration() const { return m_generation; }
    bool isClosed() const { return m_closed; }
    bool isSignOutInProgress() const { return m_signOutInProgress; }
    ViewerSessionStorageMode sessionStorageMode() const { return m_storage->mode(); }
    BackendClient &client() { return *m_client; }

    QFuture<void> signIn(const QString &email, const QString &password);
    QFuture<bool> signUp(const QString &email, const QString &password);
    QFuture<void> signOut();

    // Throws StateFailure when the transport is closed or a sign-out runs.
    void requireAuthWindowOpen() const;
    // The signed-in user; throws StateFailure when closed or signed out (not for a sign-out
    // in progress).
    BackendUser requireUser() const;

    using TokenCall = std::function<QFuture<Json>(const QString &accessToken)>;
    // Runs `call` with the session's token after the sign-in service confirmed the user;
    // failures become ViewerTeamException (see mapGuardedCallFailure).
    QFuture<Json> teamAuthenticatedCall(TokenCall call, GuardedCallOptions options = {});
    QFuture<Json> teamRpc(const QString &name, const Json &parameters);
    QFuture<Json> teamSendInvitationEmail(const QString &invitationId);
    static constexpr auto kLiveStructureTimeout = std::chrono::seconds(25);
    // The live-structure function with `body` on the guarded path
    // (supabase_viewer_cloud_transport_structure.cpp); its three retarget refusals pass on as
    // they came when the body's "action" is "retarget".
    QFuture<Json> bindStructureSource(const Json &body);

    using AdminDecoder = std::function<Json(const Json &reply)>;
    // The administration path; failures become ViewerAdminConsoleException.
    QFuture<Json> adminRpc(
        const QString &name, AdminDecoder decoder, const Json &parameters = Json::object());
    QFuture<bool> isViewerAdmin();

    // Throws FormatException unless the path lies in the owner's own folder: it starts with
    // the owner id and "/", holds neither "\\" nor "//", and no segment is "." or "..".
    static void requireOwnedStoragePath(const QString &storagePath, const QString &ownerId);
    // Object storage of the signed-in owner (supabase_viewer_cloud_transport_storage.cpp).
    // The bucket of every object of the app.
    static const QString kProjectBucket;
    static constexpr int kSignedLinkSeconds = 60;
    static constexpr qint64 kMaxBoundedDownloadBytes = 524288;
    // Uploads a local file once: false when the object is already there (409).
    QFuture<bool> createImmutableObject(
        const QString &contentType, const QString &filePath, const QString &storagePath);
    // Uploads a local file to the owner's path with the cache-control "0", replacing an object
    // already there.
    QFuture<void> uploadObject(
        const QString &contentType, const QString &filePath, const QString &storagePath);
    // The bytes of an object of the bucket through a signed link valid for 60 s, at most
    // `byteLimit` (1 to 524,288) bytes, fetched by a client made for this one download.
    QFuture<QByteArray> downloadBounded(const QString &storagePath, qint64 byteLimit);

    // The procedures of previews and card images
    // (supabase_viewer_cloud_transport_pictures.cpp); each requires a signed-in user and gives
    // the procedure's answer as it came.
    QFuture<Json> publishPreview(const Json &parameters);
    QFuture<Json> setProjectCardImage(const Json &parameters);
    QFuture<Json> clearProjectCardImage(const Json &parameters);

    // The client for direct reads from object storage, made on first use and dropped
    // whenever the session changes; the factory also makes the one-download clients.
    BoundedHttpGet &storageHttpClient();
    void setStorageHttpClientFactory(std::function<std::unique_ptr<BoundedHttpGet>()> factory);
    bool hasStorageHttpClient() const { return m_storageHttpClient != nullptr; }

    // The owner's library (supabase_viewer_cloud_transport_library.cpp). Each requires a
    // signed-in user; a call that outlives its user fails with ViewerCloudLoadException
    // (signInRequired). Procedures a backend lacks ("PGRST202", "42883") give none and are not
    // asked again by this transport.
    static constexpr auto kCatalogTimeout = std::chrono::seconds(15);
    static constexpr auto kHistoryTimeout = std::chrono::seconds(15);
    static constexpr auto kBestEffortListTimeout = std::chrono::seconds(3);
    // Table reads, lifecycle calls and archive writes must not hang a shared load for good.
    static constexpr auto kLibraryCallTimeout = std::chrono::seconds(60);
    static constexpr int kBackupPageRows = 500;
    static constexpr int kArchivePageRows = 1000;
    QFuture<std::optional<Json>> loadCurrentCatalog(std::optional<qint64> knownGeneration);
    QFuture<QList<Json>> listBackupRows();
    QFuture<QList<Json>> listArchiveRows();
    QFuture<QList<Json>> listHeadRows();
    // One project of the signed-in owner (supabase_viewer_cloud_transport_projects.cpp): its
    // head row or none; its revision rows, newest first, in pages of 500 (more than 2,000 fail
    // with "Cloud backup catalog is too large."); whether an archive item marks it archived.
    static constexpr qsizetype kMaxBackupRows = 2000;
    QFuture<std::optional<Json>> readProjectHeadRow(const QString &projectId);
    QFuture<QList<Json>> listProjectBackupRows(const QString &projectId);
    QFuture<bool> isProjectArchived(const QString &projectId);
    // Best effort within 3 s: none on any failure.
    QFuture<std::optional<QList<Json>>> loadPreviewRowsBestEffort();
    QFuture<std::optional<QList<Json>>> loadProjectCardImageRowsBestEffort();
    QFuture<std::optional<Json>> loadProjectLifecycleRows();
    // "trash", "restore" or "archive_set" of one row; another action is an ArgumentFailure.
    QFuture<Json> mutateProjectLifecycle(const QString &action, const Json &parameters);
    QFuture<void> setArchiveRow(
        const QString &itemId, const QString &projectId, const QString &itemType, bool archived);
    QFuture<std::optional<QList<Json>>> loadProjectHistoryRows(
        const std::optional<QString> &beforeCreatedAt, const std::optional<QString> &beforeId,
        const QString &projectId);

    // Flags about optional backend procedures, each owned by the part that reads it.
    bool lifecycleUnavailable = false;
    bool catalogAvailable = true;
    bool historyAvailable = true;
    bool previewsSupported = true;
    bool cardImagesSupported = true;

    // The hints of the owner's realtime channel; nothing happens until the stream is listened
    // to (see ViewerCloudSyncHintStream).
    std::unique_ptr<ViewerCloudSyncHintStream> watchSyncChanges(const QString &ownerId);

    // Closes everything; later calls do nothing. The account is absent from then on.
    void dispose();

Q_SIGNALS:
    // The new account, or none when signed out; only when the account's id or e-mail changed.
    void accountChanged(const std::optional<korvane::ViewerCloudAccount> &account);
    // A sign-in with a password (or a sign-up that signed in) started a new session, or the
    // start's restore of an expired stored session came through after asking the service; after
    // `accountChanged`, and also when the account is the one signed in before.
    void signedIn(const korvane::ViewerCloudAccount &account);
    // The account stream ended (disposal).
    void accountStreamClosed();

private:
    SupabaseViewerCloudTransport(std::unique_ptr<BackendClient> client, QString sessionKey,
        std::unique_ptr<ViewerSessionStorage> storage,
        std::unique_ptr<SecureGotrueAsyncStorage> verifierStorage);

    // A procedure call as the signed-in user, bound to that user: the result of a call whose
    // user changed meanwhile fails with ViewerCloudLoadException (signInRequired).
    QFuture<Json> userRpc(
        const QString &name, const Json &parameters, std::chrono::milliseconds timeout);
    QFuture<QList<Json>> listTableRows(const QString &table, const QString &order, int pageRows);
    // One table of the signed-in user's rows, read in pages of `pageRows` (0: one read) until
    // a short page; more than `maxRows` rows (0: no limit) fail as a catalog too large.
    struct TableRead
    {
        QString table;
        QList<QPair<QString, QString>> equalTo; // column, value
        QString order;
        int pageRows = 0;
        qsizetype maxRows = 0;
        QString columns{}; // empty: all
        bool onePage = false; // at most `pageRows` rows in one request
    };
    QFuture<QList<Json>> listTableRows(const TableRead &read);
    QFuture<std::optional<QList<Json>>> listRowsBestEffort(
        const QString &procedure, const QString &invalidText, bool *supported);

    void restoreStoredSession();
    void handleAuthEvent(const BackendAuthEvent &event);
    void persist(const BackendAuthEvent &event);
    void emitAccount();
    void dropStorageHttpClient();
    std::optional<QString> currentAccessToken() const;

    std::unique_ptr<ViewerSessionStorage> m_storage;
    std::unique_ptr<SecureGotrueAsyncStorage> m_verifierStorage;
    std::unique_ptr<BackendClient> m_client;
    QString m_sessionKey;
    QMetaObject::Connection m_subscription;
    bool m_closed = false;
    bool m_signOutInProgress = false;
    bool m_accountStreamClosed = false;
    quint64 m_generation = 0;
    std::optional<QString> m_lastSeenAccessToken;
    std::optional<QString> m_lastEmittedAccountKey;
    // A local file's upload to the owner's path; `upsert` replaces an object already there.
    QFuture<void> uploadOwnedFile(const QString &contentType, const QString &filePath,
        const QString &storagePath, const QString &cacheControl, bool upsert);

    std::unique_ptr<BoundedHttpGet> m_storageHttpClient;
    std::function<std::unique_ptr<BoundedHttpGet>()> m_storageHttpClientFactory;
};

} // namespace korvane
