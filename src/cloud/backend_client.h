#pragma once

#include "base/json.h"
#include "cloud/backend_auth_client.h"
#include "cloud/backend_http.h"

#include <QFuture>
#include <QObject>

#include <memory>
#include <variant>

namespace korvane {

class BackendRealtimeClient;

// What an edge function answered with a success status: bytes for "application/octet-stream",
// decoded JSON for "application/json", text for anything else.
struct BackendFunctionAnswer
{
    int status = 0;
    std::variant<QByteArray, Json, QString> body;
};

// Our client of the cloud backend: the sign-in client and the calls made with a user's bearer
// token (remote procedures, object storage, edge functions). It owns the exchange it sends
// through; `dispose` stops the sign-in client and aborts what is in flight.
class BackendClient : public QObject
{
    Q_OBJECT

public:
    BackendClient(std::unique_ptr<BackendHttp> http, BackendAuthStorage *verifierStorage,
        std::function<qint64()> nowSeconds = {}, QObject *parent = nullptr);
    ~BackendClient() override;

    BackendAuthClient &auth() { return *m_auth; }
    BackendHttp &http() { return *m_http; }

    // Runs public.<name> with the parameters as the token's user; gives its JSON answer (null
    // for an empty one). Refusals fail with BackendRestFailure.
    QFuture<Json> rpc(const QString &name, const Json &parameters, const QString &accessToken,
        std::chrono::milliseconds timeout);

    // Reads rows of public.<table> that the token's user may see, with the query's select,
    // order, limit and offset; gives the JSON array. Refusals fail with BackendRestFailure.
    QFuture<Json> selectRows(const QString &table, const QUrlQuery &query,
        const QString &accessToken, std::chrono::milliseconds timeout);

    struct ObjectUpload
    {
        QString bucket;
        QString path; // inside the bucket, "/"-separated
        QByteArray content;
        QString contentType;
        QString cacheControl;
        bool upsert = false;
    };
    // Stores an object; without `upsert` an existing one is refused (BackendObjectFailure 409).
    QFuture<void> uploadObject(
        const ObjectUpload &upload, const QString &accessToken, std::chrono::milliseconds timeout);

    // Asks the storage for a signed link to an object, valid for `expiresInSeconds`; gives the
    // link as the storage wrote it (usually relative to the storage endpoint, resolve it with
    // `storageAddressOf`). A refusal fails with BackendObjectFailure.
    QFuture<QString> signObjectLink(const QString &bucket, const QString &path,
        int expiresInSeconds, const QString &accessToken, std::chrono::milliseconds timeout);
    // An address the storage handed out, made absolute against the backend's storage endpoint;
    // an address that already is absolute stays as it is.
    QUrl storageAddressOf(const QString &link) const;

    // Calls an edge function with a JSON body; gives its JSON answer. An error status fails
    // with BackendFunctionFailure carrying the body.
    QFuture<Json> invokeFunction(const QString &name, const Json &body, const QString &accessToken,
        std::chrono::milliseconds timeout);
    // The same call, giving the answer in the form its content type names. With
    // `maxReplyBytes` above 0 the body holds at most that many bytes (a longer answer is cut
    // there, so a caller that allows one byte more than it expects sees the excess).
    QFuture<BackendFunctionAnswer> invokeFunctionForAnswer(const QString &name, const Json &body,
        const QString &accessToken, std::chrono::milliseconds timeout, qint64 maxReplyBytes = 0);

    // The realtime client, when one was given (none: the build has no realtime link).
    BackendRealtimeClient *realtime() const { return m_realtime.get(); }
    // Takes the realtime client, which follows this client's sign-in and goes with it.
    void setRealtime(std::unique_ptr<BackendRealtimeClient> realtime);

    void dispose();

private:
    // The JSON answer of a REST request; refusals fail with BackendRestFailure.
    QFuture<Json> sendForRestJson(const BackendHttpRequest &request);

    std::unique_ptr<BackendHttp> m_http;
    std::unique_ptr<BackendAuthClient> m_auth;
    std::unique_ptr<BackendRealtimeClient> m_realtime;
    bool m_disposed = false;
};

// A storage path with each "/"-separated segment percent-encoded, for a request path.
QString encodedObjectPath(const QString &path);

} // namespace korvane
