#include "cloud/qt_bounded_http_get.h"

#include "base/service_failures.h"
#include "cloud/cloud_future.h"
#include "cloud/qt_backend_http.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace korvane {

namespace {

// One download in flight: the bytes so far and the one timer that guards the phase it is in.
struct BoundedGetState
{
    BoundedGetRequest request;
    SharedPromise<QByteArray> promise;
    QByteArray body;
    qint64 received = 0;
    qint64 declared = -1;
    bool headSeen = false;
};

QNetworkRequest networkRequestOf(
    const BoundedGetRequest &request, const std::optional<QSslConfiguration> &tls)
{
    QNetworkRequest network(request.url);
    network.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Qt's own idle limit only backs up the phase timers: set past all of them, so that a
    // stall always ends in the download's own time-out failure and never in Qt's cancel.
    network.setTransferTimeout(
        int((request.connectTimeout + request.headTimeout + request.chunkTimeout).count()));
    if (tls) {
        network.setSslConfiguration(*tls);
    }
    if (!request.userAgent.isEmpty()) {
        network.setRawHeader("User-Agent", request.userAgent);
    }
    for (const auto &[name, value] : request.headers) {
        network.setRawHeader(name, value);
    }
    return network;
}

// Reads the status and the declared length once the head has come; throws the download's
// failure for a status other than 200 or a declared length above the limit.
void acceptHead(BoundedGetState &state, QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || state.headSeen) {
        return;
    }
    state.headSeen = true;
    if (state.request.requireCurrent) {
        state.request.requireCurrent();
    }
    if (status.toInt() != 200) {
        throw HttpStatusFailure(status.toInt(), state.request.url,
            state.request.statusFailurePrefix + QString::number(status.toInt())
                + QStringLiteral(")."));
    }
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid()) {
        state.declared = length.toLongLong();
        if (state.declared > state.request.byteLimit) {
            throw FormatException(state.request.exceedsLimitText);
        }
        if (!state.request.sink && state.declared > 0) {
            // Read into its place once, without the copies and page faults of a growing buffer.
            state.body.reserve(state.declared);
        }
    }
}

void acceptChunk(BoundedGetState &state, QNetworkReply *reply)
{
    if (state.request.requireCurrent) {
        state.request.requireCurrent();
    }
    const qint64 available = reply->bytesAvailable();
    if (state.received + available > state.request.byteLimit) {
        throw FormatException(state.request.exceedsLimitText);
    }
    qint64 taken = 0;
    if (state.request.sink) {
        const QByteArray chunk = reply->read(available);
        taken = chunk.size();
        if (!chunk.isEmpty()) {
            state.request.sink(chunk);
        }
    } else if (available > 0) {
        // Straight from the reply's buffer into the body, with no chunk copy in between.
        state.body.resize(state.received + available);
        taken = std::max<qint64>(reply->read(state.body.data() + state.received, available), 0);
        state.body.truncate(state.received + taken);
    }
    state.received += taken;
    if (state.request.progress && taken > 0) {
        state.request.progress(state.received, state.declared);
    }
}

} // namespace

QtBoundedHttpGet::QtBoundedHttpGet(std::optional<QSslConfiguration> tls, QObject *parent)
    : QObject(parent)
    , m_tls(std::move(tls))
    , m_network(new QNetworkAccessManager(this))
{
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QtBoundedHttpGet::~QtBoundedHttpGet()
{
    close();
}

QFuture<QByteArray> QtBoundedHttpGet::get(const BoundedGetRequest &request)
{
    if (m_closed) {
        return failedFuture<QByteArray>(NetworkFailure(
            NetworkFailureKind::connection, QStringLiteral("The storage client is closed.")));
    }
    if (request.byteLimit < 1) {
        return failedFuture<QByteArray>(ArgumentFailure(ArgumentFailureKind::valueOutOfRange));
    }
    // Storage bytes and the bearer token never travel in the clear, whatever the caller built.
    if (request.url.scheme() != QStringLiteral("https") || request.url.host().isEmpty()) {
        return failedFuture<QByteArray>(ArgumentFailure(ArgumentFailureKind::invalidValue,
            QStringLiteral("A storage download needs an https address.")));
    }
    try {
        if (request.requireCurrent) {
            request.requireCurrent();
        }
    } catch (...) {
        return failedFuture<QByteArray>(std::current_exception());
    }
    auto state = std::make_shared<BoundedGetState>();
    state->request = request;
    QNetworkReply *reply = m_network->get(networkRequestOf(request, m_tls));
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    // Fails the download and aborts the request; later signals of the reply find it done.
    const auto failWith = [state, reply, timer](std::exception_ptr failure) {
        timer->stop();
        state->promise.fail(failure);
        reply->abort();
    };
    connect(timer, &QTimer::timeout, reply, [failWith] {
        failWith(std::make_exception_ptr(
            TimeoutFailure(QStringLiteral("The storage download did not answer in time."))));
    });
    timer->start(request.connectTimeout);
    connect(reply, &QNetworkReply::requestSent, reply, [state, timer] {
        if (!state->headSeen) {
            timer->start(state->request.headTimeout);
        }
    });
    connect(reply, &QNetworkReply::metaDataChanged, reply, [state, reply, timer, failWith] {
        if (state->promise.isFinished()) {
            return;
        }
        try {
            acceptHead(*state, reply);
            timer->start(state->request.chunkTimeout);
        } catch (...) {
            failWith(std::current_exception());
        }
    });
    connect(reply, &QNetworkReply::readyRead, reply, [state, reply, timer, failWith] {
        if (state->promise.isFinished()) {
            return;
        }
        try {
            acceptHead(*state, reply);
            acceptChunk(*state, reply);
            timer->start(state->request.chunkTimeout);
        } catch (...) {
            failWith(std::current_exception());
        }
    });
    connect(reply, &QNetworkReply::finished, this, [state, reply, timer, failWith] {
        timer->stop();
        reply->deleteLater();
        if (state->promise.isFinished()) {
            return;
        }
        try {
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (!status.isValid()) {
                std::rethrow_exception(networkFailureOfReply(reply));
            }
            acceptHead(*state, reply);
            acceptChunk(*state, reply);
            if (state->request.requireCurrent) {
                state->request.requireCurrent();
            }
            state->promise.resolve(std::move(state->body));
        } catch (...) {
            failWith(std::current_exception());
        }
    });
    return state->promise.future();
}

void QtBoundedHttpGet::close()
{
    if (m_closed) {
        return;
    }
    m_closed = true;
    const auto replies = m_network->findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies) {
        reply->abort();
    }
}

} // namespace korvane
