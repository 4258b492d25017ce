/*
 * Sends each backend request through one QNetworkAccessManager and turns its outcome into one
 * future. send() starts the request, arms a timer and, under a limit, gathers the body as it
 * arrives, while the finished handler alone settles the promise. The timer and the limit only set
 * a flag and abort the reply, which brings on that handler; the flags tell it why the transfer
 * ended. Unless time ran out, a status such as 404 or 500 is an answer and resolves the future.
 */
#include "cloud/qt_backend_http.h"

#include "base/service_failures.h"
#include "cloud/cloud_future.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace korvane {

namespace {

// The reply's network error as one of our failures; none when the reply carries an HTTP
// status, which the caller reads as an answer.
std::exception_ptr failureOf(QNetworkReply *reply, bool timedOut)
{
    // Comes first because a reply aborted after its head still carries a status, which would pass
    // for an answer below.
    if (timedOut) {
        return std::make_exception_ptr(
            TimeoutFailure(QStringLiteral("The backend did not answer in time.")));
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() >= 300 && status.toInt() < 400) {
        return std::make_exception_ptr(NetworkFailure(NetworkFailureKind::httpProtocol,
            QStringLiteral("The backend answered with a redirect, which is not followed.")));
    }
    // Qt also sets an error for statuses such as 404, but the caller is to judge those by the
    // status.
    if (status.isValid()) {
        return nullptr;
    }
    return networkFailureOfReply(reply);
}

} // namespace

std::exception_ptr networkFailureOfReply(QNetworkReply *reply)
{
    // Tells the kinds apart by Qt's error alone, so it suits replies without an HTTP status. What
    // is not listed, such as an unknown host or a refused connection, counts as a connection
    // failure.
    switch (reply->error()) {
    case QNetworkReply::SslHandshakeFailedError:
        return std::make_exception_ptr(
            NetworkFailure(NetworkFailureKind::tlsHandshake, reply->errorString()));
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return std::make_exception_ptr(
            NetworkFailure(NetworkFailureKind::httpProtocol, reply->errorString()));
    default:
        return std::make_exception_ptr(
            NetworkFailure(NetworkFailureKind::connection, reply->errorString()));
    }
}

QtBackendHttp::QtBackendHttp(BackendConnection connection, QObject *parent)
    : QObject(parent)
    , m_connection(std::move(connection))
    , m_network(new QNetworkAccessManager(this))
{
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QtBackendHttp::~QtBackendHttp()
{
    // The finished handlers are tied to this object, so replies are aborted while it still exists;
    // afterwards no handler would be left to settle their promises.
    close();
}

QNetworkReply *QtBackendHttp::start(const BackendHttpRequest &request)
{
    // Paths come percent-encoded from the callers (storage paths are user data).
    QString base = m_connection.address.toString(QUrl::FullyEncoded);
    // An address ending in "/api/" and the path "/rest" join as "/api/rest", without a double
    // slash.
    while (base.endsWith(u'/')) {
        base.chop(1);
    }
    QUrl url(base + request.path, QUrl::StrictMode);
    // setQuery replaces a query already in the path, so it is called only when the request brings
    // its own.
    if (!request.query.isEmpty()) {
        url.setQuery(request.query);
    }
    QNetworkRequest network(url);
    network.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (m_connection.tls) {
        network.setSslConfiguration(*m_connection.tls);
    }
    // Set before the request's headers, since setRawHeader replaces a header of the same name and
    // the request's value then wins.
    network.setRawHeader("apikey", m_connection.publishableKey.toUtf8());
    for (const auto &[name, value] : request.headers) {
        network.setRawHeader(name, value);
    }
    return m_network->sendCustomRequest(network, request.method, request.body);
}

QFuture<BackendHttpReply> QtBackendHttp::send(const BackendHttpRequest &request)
{
    if (m_closed) {
        return failedFuture<BackendHttpReply>(NetworkFailure(
            NetworkFailureKind::connection, QStringLiteral("The backend client is closed.")));
    }
    SharedPromise<BackendHttpReply> promise;
    QNetworkReply *reply = start(request);
    auto timedOut = std::make_shared<bool>(false);
    // A child of the reply, so it goes with the reply and cannot fire for one already deleted.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        // abort() emits finished before it returns, so the flag has to be set first.
        reply->abort();
    });
    // The time covers the whole exchange: arriving data does not restart it, so a slow but steady
    // body can run out of it too.
    timer->start(request.timeout);
    // With a limit the body is taken as it arrives, and the transfer stopped at the limit.
    struct Bounded
    {
        QByteArray body;
        bool cut = false;
    };
    auto bounded = std::make_shared<Bounded>();
    const qint64 limit = request.maxReplyBytes;
    if (limit > 0) {
        connect(reply, &QNetworkReply::readyRead, reply, [reply, bounded, limit] {
            if (bounded->cut) {
                return;
            }
            // Takes only what still fits: with a limit of 1000 and 900 bytes held, 100 of 300
            // arriving bytes are read. A body of exactly 1000 bytes is cut as well, so a full one
            // does not show whether more followed.
            bounded->body += reply->read(limit - bounded->body.size());
            if (bounded->body.size() >= limit) {
                // Set before the abort, whose finished handler reads it at once.
                bounded->cut = true;
                reply->abort();
            }
        });
    }
    connect(reply, &QNetworkReply::finished, this,
        [reply, promise, timedOut, bounded, limit]() mutable {
            // The reply is still emitting its signal here, so it is deleted later, not directly.
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QByteArray contentType = reply->rawHeader(QByteArrayLiteral("Content-Type"));
            const QByteArray retryAfter = reply->rawHeader(QByteArrayLiteral("Retry-After"));
            if (bounded->cut && !*timedOut) {
                promise.resolve(BackendHttpReply{ status, bounded->body, contentType, retryAfter });
                return;
            }
            if (const std::exception_ptr failure = failureOf(reply, *timedOut)) {
                promise.fail(failure);
                return;
            }
            // Without a limit the first part is empty and readAll brings the whole body. With one,
            // readAll adds what is left, and the sum is trimmed to the limit again.
            QByteArray body = bounded->body + reply->readAll();
            if (limit > 0) {
                body.truncate(limit);
            }
            promise.resolve(BackendHttpReply{ status, std::move(body), contentType, retryAfter });
        });
    return promise.future();
}

void QtBackendHttp::close()
{
    if (m_closed) {
        return;
    }
    // Set before the aborts, because their handlers run at once and code waiting on a future may
    // call send() again, which is then refused.
    m_closed = true;
    // Aborting finishes each reply at once, which fails its promise.
    const auto replies = m_network->findChildren<QNetworkReply *>();
    // Handlers only schedule deletion, so the pointers in this list stay valid through the loop.
    for (QNetworkReply *reply : replies) {
        reply->abort();
    }
}

} // namespace korvane
