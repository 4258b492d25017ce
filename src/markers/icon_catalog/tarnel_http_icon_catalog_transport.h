#pragma once

#include "markers/icon_catalog/tarnel_icon_catalog_transport.h"

#include <QSslConfiguration>
#include <QUrl>

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace korvane {

// Reads the icon catalog over HTTPS: a conditional GET (the installed digest as an entity
// tag), no redirects, bodies capped at 16 MiB as declared and as streamed, 30 s for the whole
// exchange. Certificates are always checked; the TLS configuration only says which
// authorities to trust.
class TarnelHttpIconCatalogTransport : public TarnelIconCatalogTransport
{
public:
    static inline constexpr qint64 kMaxBytes = 16777216;

    // The endpoint of this build: the icon catalog host with "/tarnel/dev/icons/catalog.json".
    static QUrl buildEndpoint();

    // Throws std::invalid_argument "The icon catalog requires a fixed HTTPS endpoint." unless
    // `endpoint` is HTTPS with a host and has neither user information nor a fragment.
    explicit TarnelHttpIconCatalogTransport(QUrl endpoint,
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration(),
        std::chrono::milliseconds limit = std::chrono::seconds(30));
    ~TarnelHttpIconCatalogTransport() override;

    const QUrl &endpoint() const { return m_endpoint; }

    QFuture<TarnelIconCatalogRead> read(const std::optional<QString> &installedDigest) override;
    void close() override;

private:
    QUrl m_endpoint;
    QSslConfiguration m_tls;
    std::chrono::milliseconds m_limit;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace korvane
