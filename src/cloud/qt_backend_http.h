#pragma once

#include "cloud/backend_http.h"

#include <QObject>
#include <QSslConfiguration>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace korvane {

// How the client reaches the backend: its https address and publishable key, and the TLS
// settings (tests trust a throw-away authority here; certificate checks are never turned off).
struct BackendConnection
{
    QUrl address;
    QString publishableKey;
    std::optional<QSslConfiguration> tls; // none: the system's trusted authorities
};

// The exchange over Qt's network stack. Redirects are refused, not followed: a backend that
// answers 3xx is misconfigured or impersonated, and a followed redirect would carry the key
// and the bearer token elsewhere.
class QtBackendHttp : public QObject, public BackendHttp
{
    Q_OBJECT

public:
    explicit QtBackendHttp(BackendConnection connection, QObject *parent = nullptr);
    ~QtBackendHttp() override;

    QFuture<BackendHttpReply> send(const BackendHttpRequest &request) override;
    void close() override;
    QUrl address() const override { return m_connection.address; }
    QList<QPair<QByteArray, QByteArray>> standardHeaders() const override
    {
        return { { QByteArrayLiteral("apikey"), m_connection.publishableKey.toUtf8() } };
    }

    const BackendConnection &connection() const { return m_connection; }

private:
    QNetworkReply *start(const BackendHttpRequest &request);

    BackendConnection m_connection;
    QNetworkAccessManager *m_network;
    bool m_closed = false;
};

// The network error of a reply that got no HTTP answer, as NetworkFailure of its kind.
std::exception_ptr networkFailureOfReply(QNetworkReply *reply);

} // namespace korvane
