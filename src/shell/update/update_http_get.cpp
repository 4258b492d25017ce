/*
 * Runs one HTTP GET as an object that lives as long as its transfer and answers through a future.
 * The reply's signals drive it: the head is handed over once, before any of the body, then the
 * chunks as they arrive, and the finished signal settles the promise. Exceptions from handlers,
 * network errors and time-outs meet in fail(), where the first outcome wins and later signals find
 * the promise finished. Success and failure both end in close(), which leaves the deletion to the
 * event loop of the calling thread.
 */
#include "shell/update/update_http_get.h"

#include "base/service_failures.h"
#include "base/shared_future.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

// One transfer: the client, its reply and its timers, gone once the transfer has ended.
class UpdateHttpTransfer : public QObject
{
public:
    // The client and both timers are children of this object and the reply belongs to the client,
    // so deleting the transfer frees them all.
    UpdateHttpTransfer(const UpdateHttpGet &get, std::function<void(const UpdateHttpHead &)> onHead,
        std::function<void(const QByteArray &)> onChunk)
        : m_get(get)
        , m_onHead(std::move(onHead))
        , m_onChunk(std::move(onChunk))
        , m_network(new QNetworkAccessManager(this))
        , m_waitTimer(new QTimer(this))
        , m_overallTimer(new QTimer(this))
    {
        m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }

    QFuture<void> start()
    {
        QNetworkRequest request(m_get.address);
        request.setAttribute(
            QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setRawHeader("accept", m_get.accept);
        // Sizes are checked on the bytes as sent, so nothing is decompressed on the way.
        request.setRawHeader("accept-encoding", "identity");
        if (m_get.tls) {
            request.setSslConfiguration(*m_get.tls);
        }
        m_reply = m_network->get(request);
        connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] { takeHead(); });
        connect(m_reply, &QNetworkReply::readyRead, this, [this] { takeChunks(); });
        connect(m_reply, &QNetworkReply::finished, this, [this] { finish(); });
        m_waitTimer->setSingleShot(true);
        connect(m_waitTimer, &QTimer::timeout, this, [this] { timedOut(); });
        // One timer serves two limits: it starts with the head's and is restarted with the
        // chunk's. It bounds silence, not length: with a chunk limit of 6 s, a body that sends
        // something every 5 s goes on until it ends or the overall timer fires.
        m_waitTimer->start(m_get.headTimeout);
        if (m_get.overallTimeout) {
            m_overallTimer->setSingleShot(true);
            connect(m_overallTimer, &QTimer::timeout, this, [this] { timedOut(); });
            m_overallTimer->start(*m_get.overallTimeout);
        }
        return m_promise.future();
    }

private:
    // The handlers run here; what they throw ends the transfer.
    template <typename Step>
    bool guarded(Step &&step)
    {
        // An exception must not escape through Qt's signal delivery, so it becomes the transfer's
        // failure here. After a false result the callers must not restart the timer, since close()
        // has stopped it.
        try {
            step();
            return true;
        } catch (...) {
            fail(std::current_exception());
            return false;
        }
    }

    bool takeHead()
    {
        // Reached from the metadata signal, from takeChunks and from finish; the flag lets onHead
        // run only once.
        if (m_headTaken || m_promise.isFinished()) {
            return m_headTaken;
        }
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) {
            return false;
        }
        // Set before the handler runs, so a handler that throws is not called a second time.
        m_headTaken = true;
        UpdateHttpHead head{ status.toInt(), std::nullopt };
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid()) {
            head.contentLength = length.toLongLong();
        }
        if (!guarded([&] { m_onHead(head); })) {
            return false;
        }
        m_waitTimer->start(m_get.chunkTimeout);
        return true;
    }

    void takeChunks()
    {
        if (m_promise.isFinished() || !takeHead()) {
            return;
        }
        const QByteArray chunk = m_reply->readAll();
        // An empty read neither reaches the handler nor extends the wait.
        if (chunk.isEmpty()) {
            return;
        }
        if (guarded([&] { m_onChunk(chunk); })) {
            m_waitTimer->start(m_get.chunkTimeout);
        }
    }

    void finish()
    {
        if (m_promise.isFinished()) {
            return;
        }
        // The head goes out before the error is looked at, because Qt also reports statuses such
        // as 404 as errors: a handler that throws on the status thus decides the failure. Since it
        // may throw, the promise is checked again below.
        const bool headed = takeHead();
        if (m_promise.isFinished()) {
            return;
        }
        if (m_reply->error() != QNetworkReply::NoError || !headed) {
            const auto kind = m_reply->error() == QNetworkReply::SslHandshakeFailedError
                ? NetworkFailureKind::tlsHandshake
                : NetworkFailureKind::connection;
            fail(std::make_exception_ptr(NetworkFailure(kind, m_reply->errorString())));
            return;
        }
        // Hands over bytes still in the reply before success is declared; the chunk handler can
        // still fail the transfer here.
        takeChunks();
        if (!m_promise.isFinished()) {
            m_promise.resolve();
            close();
        }
    }

    void timedOut()
    {
        fail(std::make_exception_ptr(
            TimeoutFailure(u"The update server did not answer in time."_s)));
    }

    void fail(std::exception_ptr failure)
    {
        if (m_promise.isFinished()) {
            return;
        }
        // Settled before closing, so the finished signal that the abort sets off finds the outcome
        // fixed and does nothing.
        m_promise.fail(failure);
        close();
    }

    // Drops the connection (a started body read ends with it) and lets the client go.
    void close()
    {
        m_waitTimer->stop();
        m_overallTimer->stop();
        if (m_reply && m_reply->isRunning()) {
            // Not from inside the reply's own signal: it reports its error only once.
            QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
        }
        deleteLater();
    }

    UpdateHttpGet m_get;
    std::function<void(const UpdateHttpHead &)> m_onHead;
    std::function<void(const QByteArray &)> m_onChunk;
    QNetworkAccessManager *m_network;
    QNetworkReply *m_reply = nullptr;
    QTimer *m_waitTimer;
    QTimer *m_overallTimer;
    SharedPromise<void> m_promise;
    bool m_headTaken = false;
};

} // namespace

QFuture<void> runUpdateHttpGet(const UpdateHttpGet &get,
    std::function<void(const UpdateHttpHead &)> onHead,
    std::function<void(const QByteArray &)> onChunk)
{
    // No one else holds the object: it deletes itself through close() once the promise is settled.
    auto *transfer = new UpdateHttpTransfer(get, std::move(onHead), std::move(onChunk));
    return transfer->start();
}

} // namespace korvane
