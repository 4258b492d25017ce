#pragma once

#include "cloud/bounded_http_get.h"

#include <QObject>
#include <QSslConfiguration>

#include <optional>

class QNetworkAccessManager;

namespace korvane {

// The bounded GET over Qt's network stack. The body is read chunk by chunk as it arrives, so
// an answer above its limit is aborted as soon as it passes it.
class QtBoundedHttpGet : public QObject, public BoundedHttpGet
{
    Q_OBJECT

public:
    // `tls`: none for the system's trusted authorities (tests trust a throw-away one).
    explicit QtBoundedHttpGet(std::optional<QSslConfiguration> tls, QObject *parent = nullptr);
    ~QtBoundedHttpGet() override;

    QFuture<QByteArray> get(const BoundedGetRequest &request) override;
    void close() override;

private:
    std::optional<QSslConfiguration> m_tls;
    QNetworkAccessManager *m_network;
    bool m_closed = false;
};

} // namespace korvane
