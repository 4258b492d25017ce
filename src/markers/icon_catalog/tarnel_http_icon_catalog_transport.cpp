/*
 * Fetches the icon catalog with one GET per read and turns the outcome into a document,
 * "unchanged" or a failure. Each read gets an exchange object that is a child of its network
 * reply, listens to the reply's signals and settles a promise. A time limit, an oversized body,
 * normal completion and destruction of the reply all go through the same settle step, and the
 * first one to arrive decides the result. Closing the transport destroys the network manager,
 * after which further reads fail at once.
 */
#include "markers/icon_catalog/tarnel_http_icon_catalog_transport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <stdexcept>

#ifndef KORVANE_ICON_CATALOG_HOST
#error "KORVANE_ICON_CATALOG_HOST comes from the build settings"
#endif

namespace korvane {

namespace {

QString unavailable()
{
    return QStringLiteral("Icon catalog unavailable.");
}

// One exchange: follows the reply's status and body and settles the promise once.
class CatalogExchange : public QObject
{
public:
    // Being a child of the reply ties this object's lifetime to it, so m_reply needs no ownership
    // here. The timer uses this object as context and does not fire once the exchange is gone.
    CatalogExchange(QNetworkReply *reply, bool digestSent, std::chrono::milliseconds limit)
        : QObject(reply)
        , m_reply(reply)
        , m_digestSent(digestSent)
    {
        m_promise.start();
        QTimer::singleShot(
            limit, this, [this] { finish(TarnelIconCatalogRead::failed(unavailable())); });
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] { checkHead(); });
        connect(reply, &QNetworkReply::readyRead, this, [this] { gather(); });
        connect(reply, &QNetworkReply::finished, this, [this] { complete(); });
    }

    // A reply torn down with its network manager still settles its read.
    ~CatalogExchange() override { settle(TarnelIconCatalogRead::failed(unavailable())); }

    QFuture<TarnelIconCatalogRead> future() { return m_promise.future(); }

private:
    int status() const
    {
        return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    // Refuses an oversized body as soon as the headers declare it: 16777216 bytes pass, 16777217
    // do not. The length may be absent, so gather() also counts what really arrives.
    void checkHead()
    {
        const QVariant declared = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (status() == 200 && declared.isValid()
            && declared.toLongLong() > TarnelHttpIconCatalogTransport::kMaxBytes) {
            finish(TarnelIconCatalogRead::failed(unavailable()));
        }
    }

    void gather()
    {
        if (status() != 200) {
            m_reply->readAll(); // drained and discarded
            return;
        }
        const QByteArray chunk = m_reply->readAll();
        // Checked before appending, so m_body never grows beyond kMaxBytes.
        if (m_body.size() + chunk.size() > TarnelHttpIconCatalogTransport::kMaxBytes) {
            finish(
                TarnelIconCatalogRead::failed(QStringLiteral("Icon catalog exceeds its limit.")));
            return;
        }
        m_body += chunk;
    }

    void complete()
    {
        // Aborting the reply in finish() emits finished() and leads back here, with the result
        // already decided.
        if (m_settled) {
            return;
        }
        // Picks up bytes that are still unread. This can itself exceed the limit and settle the
        // exchange, hence the second check.
        gather();
        if (m_settled) {
            return;
        }
        // The status is tested as well as the error, because an unfollowed redirect can end
        // without a network error. A 304 counts only when a digest was sent; without one there is
        // nothing it could refer to.
        if (m_reply->error() == QNetworkReply::NoError && status() == 200) {
            finish(TarnelIconCatalogRead::document(m_body));
        } else if (status() == 304 && m_digestSent) {
            finish(TarnelIconCatalogRead::unchanged());
        } else {
            finish(TarnelIconCatalogRead::failed(unavailable()));
        }
    }

    // Returns whether this call decided the result. The flag is set before the promise is touched,
    // so code that runs in response to finish() and comes back here finds the exchange settled.
    // The destructor calls this directly, since the reply is already being torn down then.
    bool settle(TarnelIconCatalogRead read)
    {
        if (m_settled) {
            return false;
        }
        m_settled = true;
        m_promise.addResult(std::move(read));
        m_promise.finish();
        return true;
    }

    void finish(TarnelIconCatalogRead read)
    {
        if (!settle(std::move(read))) {
            return;
        }
        // The reply owns this exchange; ending it after the signal avoids deleting it mid-emit.
        QPointer<QNetworkReply> reply = m_reply;
        QTimer::singleShot(0, reply, [reply] {
            if (reply) {
                if (!reply->isFinished()) {
                    reply->abort();
                }
                reply->deleteLater();
            }
        });
    }

    QNetworkReply *m_reply;
    bool m_digestSent;
    bool m_settled = false;
    QByteArray m_body;
    QPromise<TarnelIconCatalogRead> m_promise;
};

} // namespace

QUrl TarnelHttpIconCatalogTransport::buildEndpoint()
{
    return QUrl(
        QStringLiteral("https://" KORVANE_ICON_CATALOG_HOST "/tarnel/dev/icons/catalog.json"));
}

TarnelHttpIconCatalogTransport::TarnelHttpIconCatalogTransport(
    QUrl endpoint, QSslConfiguration tls, std::chrono::milliseconds limit)
    : m_endpoint(std::move(endpoint))
    , m_tls(std::move(tls))
    , m_limit(limit)
    , m_network(std::make_unique<QNetworkAccessManager>())
{
    // Checked once here, so read() can use the stored endpoint without testing it again.
    if (!m_endpoint.isValid() || m_endpoint.scheme() != QLatin1String("https")
        || m_endpoint.host().isEmpty() || !m_endpoint.userInfo().isEmpty()
        || m_endpoint.hasFragment()) {
        throw std::invalid_argument("The icon catalog requires a fixed HTTPS endpoint.");
    }
    // Certificates are always checked, whatever configuration was handed in.
    m_tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

TarnelHttpIconCatalogTransport::~TarnelHttpIconCatalogTransport()
{
    close();
}

// After close() there is no manager, and the answer is a ready failure instead of a request.
QFuture<TarnelIconCatalogRead> TarnelHttpIconCatalogTransport::read(
    const std::optional<QString> &installedDigest)
{
    if (!m_network) {
        return QtFuture::makeReadyFuture(TarnelIconCatalogRead::failed(unavailable()));
    }
    QNetworkRequest request(m_endpoint);
    request.setSslConfiguration(m_tls);
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(
        QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Accept", "application/json");
    if (installedDigest) {
        // Entity tags are quoted strings in HTTP, so a digest abc is sent as "abc" with its
        // quotes.
        request.setRawHeader("If-None-Match", '"' + installedDigest->toLatin1() + '"');
    }
    QNetworkReply *reply = m_network->get(request);
    // The reply owns the exchange and deletes it later; the returned future shares the promise's
    // state and stays usable after that.
    auto *exchange = new CatalogExchange(reply, installedDigest.has_value(), m_limit);
    return exchange->future();
}

void TarnelHttpIconCatalogTransport::close()
{
    // Running replies are aborted, which settles their reads as unavailable.
    m_network.reset();
}

} // namespace korvane
