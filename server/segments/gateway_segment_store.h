#pragma once

#include "segments/segmented_revision_writer.h"

#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QUrl>

namespace korvane::server {

// How to reach a running gateway: its address, publishable key and the TLS settings that
// trust its certificate.
struct GatewayEndpoint
{
    QUrl url;
    QByteArray publishableKey;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
};

// Writes a segmented revision through a gateway's storage and procedure routes as the
// signed-in owner, the way any client of the API would. Blocking; for tools and tests.
class GatewaySegmentStore final : public SegmentedRevisionStore
{
public:
    GatewaySegmentStore(GatewayEndpoint endpoint, QByteArray accessToken);

    // Signs in with a password: the session (access_token, user{id}, …). Throws on refusal.
    static nlohmann::ordered_json signIn(
        const GatewayEndpoint &endpoint, const QString &email, const QString &password);

    bool storeOnce(const QString &path, const QByteArray &bytes) override;
    void store(const QString &path, const QByteArray &bytes) override;
    // Stores the object with its media type, replacing one of that path.
    void storeObject(const QString &path, const QByteArray &bytes, const QByteArray &mediaType);
    nlohmann::ordered_json call(
        const QString &procedure, const nlohmann::ordered_json &parameters) override;
    // Rows of an exposed table, `query` as the REST route reads it (e.g. "project_id=eq.x").
    nlohmann::ordered_json rows(const QString &table, const QString &query);

private:
    GatewayEndpoint m_endpoint;
    QByteArray m_accessToken;
};

} // namespace korvane::server
