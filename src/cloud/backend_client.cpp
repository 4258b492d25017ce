/*
 * Turns calls made with a user's bearer token into HTTP requests under the backend's REST, storage
 * and function paths, and turns the replies into futures. A call builds a BackendHttpRequest,
 * sends it through the one BackendHttp owned here, and settles a SharedPromise once the reply
 * arrives. Error statuses become the failure type of that service, while exceptions from the
 * exchange or from decoding are passed on through the same future. The sign-in client sends
 * through the same exchange, so shutdown has to go from the realtime client to the sign-in client
 * and then to the exchange.
 */
#include "cloud/backend_client.h"

#include "cloud/backend_answers.h"
#include "cloud/backend_client_failures.h"
#include "cloud/cloud_future.h"
#include "cloud/realtime/backend_realtime_client.h"

#include <QUrl>

namespace korvane {

namespace {

// Sets neither body nor Content-Type, so a caller that sends content adds both.
BackendHttpRequest authorizedPost(
    const QString &path, const QString &accessToken, std::chrono::milliseconds timeout)
{
    BackendHttpRequest request;
    request.method = QByteArrayLiteral("POST");
    request.path = path;
    request.headers.append({ QByteArrayLiteral("Authorization"), bearerHeader(accessToken) });
    request.timeout = timeout;
    return request;
}

// Encodes a slash too, so a name remains one path segment: "a b/c" becomes "a%20b%2Fc". The
// encoded bytes are plain ASCII, which makes the Latin-1 conversion lossless.
QString encodedSegment(const QString &segment)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

// An edge function's call with a JSON body.
BackendHttpRequest functionRequest(const QString &name, const Json &body,
    const QString &accessToken, std::chrono::milliseconds timeout)
{
    BackendHttpRequest request = authorizedPost(
        QStringLiteral("/functions/v1/") + encodedSegment(name), accessToken, timeout);
    request.headers.append(
        { QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json") });
    request.body = writeJsonBytes(body);
    return request;
}

} // namespace

QString encodedObjectPath(const QString &path)
{
    // Split before encoding, because encoding the whole path would turn its separators into "%2F".
    // "photos/a b.png" gives "photos/a%20b.png", and empty segments are kept, so "a//b" stays as
    // it is.
    QStringList segments = path.split(u'/');
    for (QString &segment : segments) {
        segment = encodedSegment(segment);
    }
    return segments.join(u'/');
}

// Members are initialised in declaration order, so m_http must stay declared before m_auth, which
// is given a reference to the object it holds. `http` must not be null, since it is dereferenced
// here.
BackendClient::BackendClient(std::unique_ptr<BackendHttp> http, BackendAuthStorage *verifierStorage,
    std::function<qint64()> nowSeconds, QObject *parent)
    : QObject(parent)
    , m_http(std::move(http))
    , m_auth(std::make_unique<BackendAuthClient>(*m_http, verifierStorage, std::move(nowSeconds)))
{
}

BackendClient::~BackendClient()
{
    // Does nothing if the owner already called it. m_http itself is destroyed after this body,
    // when the sign-in client that refers to it is gone.
    dispose();
    m_realtime.reset(); // before the sign-in client it follows
    m_auth.reset(); // before the exchange it sends through
}

QFuture<Json> BackendClient::sendForRestJson(const BackendHttpRequest &request)
{
    SharedPromise<Json> promise;
    // The callback holds its own copy of the promise, tied to the future returned below, so the
    // request can outlive this call.
    whenFinished(this, m_http->send(request), [promise](QFuture<BackendHttpReply> done) mutable {
        try {
            // result() rethrows the failure of a request that got no answer, and the catch below
            // hands it to the caller's future.
            const BackendHttpReply reply = done.result();
            if (!isSuccessStatus(reply.status)) {
                promise.fail(backendRestFailureOf(reply));
                return;
            }
            promise.resolve(backendJsonOf(reply));
        } catch (...) {
            promise.fail(std::current_exception());
        }
    });
    return promise.future();
}

QFuture<Json> BackendClient::rpc(const QString &name, const Json &parameters,
    const QString &accessToken, std::chrono::milliseconds timeout)
{
    BackendHttpRequest request = authorizedPost(
        QStringLiteral("/rest/v1/rpc/") + encodedSegment(name), accessToken, timeout);
    request.headers.append(
        { QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json") });
    // Null parameters are sent as "{}" rather than "null", so a procedure without arguments still
    // gets a JSON object.
    request.body = writeJsonBytes(parameters.is_null() ? Json::object() : parameters);
    return sendForRestJson(request);
}

QFuture<Json> BackendClient::selectRows(const QString &table, const QUrlQuery &query,
    const QString &accessToken, std::chrono::milliseconds timeout)
{
    // The method stays at the request's default, GET, and no body is set.
    BackendHttpRequest request;
    request.path = QStringLiteral("/rest/v1/") + encodedSegment(table);
    request.query = query;
    request.headers.append({ QByteArrayLiteral("Authorization"), bearerHeader(accessToken) });
    request.timeout = timeout;
    return sendForRestJson(request);
}

QFuture<void> BackendClient::uploadObject(
    const ObjectUpload &upload, const QString &accessToken, std::chrono::milliseconds timeout)
{
    BackendHttpRequest request = authorizedPost(QStringLiteral("/storage/v1/object/")
            + encodedSegment(upload.bucket) + u'/' + encodedObjectPath(upload.path),
        accessToken, timeout);
    request.headers.append({ QByteArrayLiteral("Content-Type"), upload.contentType.toUtf8() });
    request.headers.append({ QByteArrayLiteral("Cache-Control"), upload.cacheControl.toUtf8() });
    // Sent in both cases, so the choice to overwrite is always explicit in the request.
    request.headers.append({ QByteArrayLiteral("x-upsert"),
        upload.upsert ? QByteArrayLiteral("true") : QByteArrayLiteral("false") });
    request.body = upload.content;
    SharedPromise<void> promise;
    whenFinished(this, m_http->send(request), [promise](QFuture<BackendHttpReply> done) mutable {
        try {
            const BackendHttpReply reply = done.result();
            if (!isSuccessStatus(reply.status)) {
                // The status serves as the failure's code as well: a 409 gives code "409" and the
                // message "Storage request failed (409).", with the reply's body kept for the
                // caller.
                promise.fail(BackendObjectFailure(reply.status,
                    QStringLiteral("Storage request failed (") + QString::number(reply.status)
                        + QStringLiteral(")."),
                    reply.body));
                return;
            }
            promise.resolve();
        } catch (...) {
            promise.fail(std::current_exception());
        }
    });
    return promise.future();
}

QFuture<QString> BackendClient::signObjectLink(const QString &bucket, const QString &path,
    int expiresInSeconds, const QString &accessToken, std::chrono::milliseconds timeout)
{
    BackendHttpRequest request = authorizedPost(QStringLiteral("/storage/v1/object/sign/")
            + encodedSegment(bucket) + u'/' + encodedObjectPath(path),
        accessToken, timeout);
    request.headers.append(
        { QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json") });
    Json body = Json::object();
    body["expiresIn"] = expiresInSeconds;
    request.body = writeJsonBytes(body);
    SharedPromise<QString> promise;
    whenFinished(this, m_http->send(request), [promise](QFuture<BackendHttpReply> done) mutable {
        try {
            const BackendHttpReply reply = done.result();
            if (!isSuccessStatus(reply.status)) {
                promise.fail(BackendObjectFailure(reply.status,
                    QStringLiteral("Storage request failed (") + QString::number(reply.status)
                        + QStringLiteral(")."),
                    reply.body));
                return;
            }
            const Json answer = backendJsonOf(reply);
            // An answer that is no object gets end() here, and the check below tests is_object()
            // first, so `link` is dereferenced only when the member exists.
            const auto link = answer.is_object() ? answer.find("signedURL") : answer.end();
            if (!answer.is_object() || link == answer.end() || !link->is_string()) {
                // Thrown inside the try, so it reaches the caller as a failed future instead of
                // leaving the callback.
                throw FormatException(QStringLiteral("The storage did not give a signed link."));
            }
            promise.resolve(QString::fromStdString(link->get<std::string>()));
        } catch (...) {
            promise.fail(std::current_exception());
        }
    });
    return promise.future();
}

QUrl BackendClient::storageAddressOf(const QString &link) const
{
    const QUrl given(link, QUrl::StrictMode);
    // A link counts as relative when it has no scheme.
    if (!given.isRelative()) {
        return given;
    }
    // Joined as text: the link's path is already encoded and carries its token as a query.
    QString base = m_http->address().toString(QUrl::FullyEncoded);
    // Trailing slashes go first so that the join yields exactly one: a base ending in "/" and the
    // link "object/sign/b/a.png?token=t" give the base, then
    // "/storage/v1/object/sign/b/a.png?token=t".
    while (base.endsWith(u'/')) {
        base.chop(1);
    }
    // An exchange without an address gives an empty base, and the caller then gets an empty QUrl
    // rather than a path without a host.
    if (base.isEmpty()) {
        return {};
    }
    return QUrl(base + QStringLiteral("/storage/v1")
            + (link.startsWith(u'/') ? QString() : QStringLiteral("/")) + link,
        QUrl::StrictMode);
}

QFuture<Json> BackendClient::invokeFunction(const QString &name, const Json &body,
    const QString &accessToken, std::chrono::milliseconds timeout)
{
    const BackendHttpRequest request = functionRequest(name, body, accessToken, timeout);
    SharedPromise<Json> promise;
    whenFinished(this, m_http->send(request), [promise](QFuture<BackendHttpReply> done) mutable {
        try {
            const BackendHttpReply reply = done.result();
            if (!isSuccessStatus(reply.status)) {
                promise.fail(BackendFunctionFailure(reply.status, reply.body));
                return;
            }
            // Decoded as JSON whatever the content type says; invokeFunctionForAnswer is the
            // variant that looks at it.
            promise.resolve(backendJsonOf(reply));
        } catch (...) {
            promise.fail(std::current_exception());
        }
    });
    return promise.future();
}

QFuture<BackendFunctionAnswer> BackendClient::invokeFunctionForAnswer(const QString &name,
    const Json &body, const QString &accessToken, std::chrono::milliseconds timeout,
    qint64 maxReplyBytes)
{
    BackendHttpRequest request = functionRequest(name, body, accessToken, timeout);
    // The limit applies to error replies too, so the body in a BackendFunctionFailure may be cut.
    // 0 means no limit.
    request.maxReplyBytes = maxReplyBytes;
    SharedPromise<BackendFunctionAnswer> promise;
    whenFinished(this, m_http->send(request), [promise](QFuture<BackendHttpReply> done) mutable {
        try {
            const BackendHttpReply reply = done.result();
            if (!isSuccessStatus(reply.status)) {
                promise.fail(BackendFunctionFailure(reply.status, reply.body));
                return;
            }
            // The media type without its parameters ("; charset=utf-8"), case-blind.
            const QByteArray mediaType = reply.contentType.split(';').first().trimmed().toLower();
            BackendFunctionAnswer answer{ reply.status, {} };
            // Only these two exact types are special. "Application/JSON; charset=utf-8" has been
            // reduced to "application/json" and is decoded, while "application/problem+json" or a
            // missing header falls through to text.
            if (mediaType == "application/octet-stream") {
                answer.body = reply.body;
            } else if (mediaType == "application/json") {
                answer.body = backendJsonOf(reply);
            } else {
                // Invalid UTF-8 turns into replacement characters, which also happens when the
                // byte limit cuts through a multi-byte character.
                answer.body = QString::fromUtf8(reply.body);
            }
            promise.resolve(std::move(answer));
        } catch (...) {
            promise.fail(std::current_exception());
        }
    });
    return promise.future();
}

void BackendClient::setRealtime(std::unique_ptr<BackendRealtimeClient> realtime)
{
    // Destroys any client held before. Null is allowed and leaves realtime() returning null.
    m_realtime = std::move(realtime);
}

void BackendClient::dispose()
{
    if (m_disposed) {
        return;
    }
    // Set before anything is stopped, so a call that comes back here during the shutdown returns
    // at once.
    m_disposed = true;
    if (m_realtime) {
        m_realtime->dispose();
    }
    // Stops the refresh timer before the exchange closes. The objects stay alive until
    // destruction, so references from auth() and http() remain valid after this call.
    m_auth->dispose();
    // Requests still in flight fail with NetworkFailure, which reaches the callbacks above through
    // result().
    m_http->close();
}

} // namespace korvane
