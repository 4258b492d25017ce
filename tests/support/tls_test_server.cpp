#include "tls_test_server.h"

#include <QSslServer>
#include <QSslSocket>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace korvane::testing {

namespace {

struct KeyFree { void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); } };
struct CertFree { void operator()(X509 *cert) const { X509_free(cert); } };
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

Key newKey()
{
    return Key(EVP_EC_gen("P-256"));
}

void addExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

Cert newCertificate(EVP_PKEY *key, const char *commonName, X509 *issuer, EVP_PKEY *issuerKey,
    long serial)
{
    Cert cert(X509_new());
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
        reinterpret_cast<const unsigned char *>(commonName), -1, -1, 0);
    X509 *signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    if (issuer) {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    } else {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    X509_sign(cert.get(), issuerKey, EVP_sha256());
    return cert;
}

QByteArray pemOf(X509 *cert)
{
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, length);
    BIO_free(bio);
    return pem;
}

QByteArray pemOf(EVP_PKEY *key)
{
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, length);
    BIO_free(bio);
    return pem;
}

// The request's head and, when it declares one, its body, once both arrived.
bool requestComplete(const QByteArray &buffer)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        return false;
    }
    const QByteArray head = buffer.left(headEnd).toLower();
    const qsizetype at = head.indexOf("content-length:");
    const qsizetype length = at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
    return buffer.size() >= headEnd + 4 + length;
}

} // namespace

ThrowAwayTls ThrowAwayTls::create()
{
    const Key authorityKey = newKey();
    const Cert authority = newCertificate(authorityKey.get(), "Throw-away test CA", nullptr, authorityKey.get(), 1);
    const Key serverKey = newKey();
    const Cert server = newCertificate(serverKey.get(), "localhost", authority.get(), authorityKey.get(), 2);
    return { QSslCertificate(pemOf(authority.get())), QSslCertificate(pemOf(server.get())),
        QSslKey(pemOf(serverKey.get()), QSsl::Ec) };
}

QSslConfiguration ThrowAwayTls::clientConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates({ authority });
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return configuration;
}

TlsTestServer::TlsTestServer(const ThrowAwayTls &tls, Responder responder)
    : m_responder(std::move(responder))
    , m_server(std::make_unique<QSslServer>())
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain({ tls.serverCertificate, tls.authority });
    configuration.setPrivateKey(tls.serverKey);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone); // clients show no certificate
    m_server->setSslConfiguration(configuration);
    QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            serve(static_cast<QSslSocket *>(socket));
        }
    });
    m_server->listen(QHostAddress::LocalHost);
}

TlsTestServer::~TlsTestServer() = default;

quint16 TlsTestServer::port() const
{
    return m_server->serverPort();
}

QString TlsTestServer::url(const QString &path) const
{
    return QStringLiteral("https://localhost:%1%2").arg(port()).arg(path);
}

void TlsTestServer::serve(QSslSocket *socket)
{
    socket->setParent(this);
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        if (!requestComplete(*buffer)) {
            return;
        }
        m_requests.append(buffer->left(buffer->indexOf("\r\n\r\n")));
        const QByteArray answer = m_responder(*buffer);
        buffer->clear();
        if (!answer.isEmpty()) {
            socket->write(answer);
            socket->disconnectFromHost();
        }
    });
    QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
}

QByteArray TlsTestServer::response(
    int status, const QByteArray &reason, const QByteArray &body, const QList<QByteArray> &headers)
{
    QByteArray text = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    for (const QByteArray &header : headers) {
        text += header + "\r\n";
    }
    if (!headers.join('\n').toLower().contains("transfer-encoding")) {
        text += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    text += "Connection: close\r\n\r\n" + body;
    return text;
}

} // namespace korvane::testing
