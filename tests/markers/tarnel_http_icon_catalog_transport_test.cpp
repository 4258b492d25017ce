/*
 * Runs the catalog transport against a local TLS server and checks what a read comes to: bytes,
 * unchanged or a failure text. Server and client configuration share one throw-away authority from
 * tls(), apart from the test that wants the server refused. outcomeOf() turns a finished read into
 * one string, so a table row needs a single expected value. A failed read is a normal result of
 * the future, while an unusable endpoint makes the constructor throw.
 */
#include "markers/icon_catalog/tarnel_http_icon_catalog_transport.h"

#include "icon_catalog_fixture.h"
#include "support/tls_test_server.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace korvane;
using namespace korvane::testing;

namespace {

const QString kPath = QStringLiteral("/tarnel/dev/icons/catalog.json");
// 64 characters, the length of a SHA-256 digest in hex.
const QString kDigest = QString(64, QLatin1Char('a'));

const ThrowAwayTls &tls()
{
    // Made on first use and then shared, so that servers and clients agree on the authority.
    static const ThrowAwayTls made = ThrowAwayTls::create();
    return made;
}

// What a read came to, as one comparable text.
std::string outcomeOf(const QFuture<TarnelIconCatalogRead> &future)
{
    const TarnelIconCatalogRead read = resultOf(future);
    // A read with neither failure nor bytes means that the host's catalog has not changed. Only
    // the size goes into the text, which keeps a 16 MiB body out of failure messages.
    if (read.failure) {
        return read.failure->toStdString();
    }
    return read.bytes ? "bytes:" + std::to_string(read.bytes->size()) : "unchanged";
}

// An HTTP/1.1 chunked body of `size` bytes, sent without a declared length.
QByteArray chunkedBody(qint64 size)
{
    QByteArray body;
    const qint64 chunk = 1 << 20;
    // For 16777217 bytes this gives 16 chunks headed 100000, hex for 1 MiB, and a last one of 1
    // byte. A size of 0 leaves just the empty chunk that ends the body.
    for (qint64 sent = 0; sent < size; sent += chunk) {
        const qint64 length = std::min(chunk, size - sent);
        body += QByteArray::number(length, 16) + "\r\n" + QByteArray(length, 'x') + "\r\n";
    }
    return body + "0\r\n\r\n";
}

} // namespace

TEST(TarnelHttpIconCatalogTransport, AnswersByStatusAndSize)
{
    const QByteArray catalog = catalogBytes(2);
    const struct
    {
        const char *name;
        QByteArray response;
        // A 304 makes sense only as the answer to a digest: with one it reads as unchanged,
        // without one it is a failure, as there is no copy it could refer to.
        bool sendDigest;
        // The cap is 16777216 bytes, and a body of just that size still passes. One byte more
        // fails with a text that depends on how it shows: "unavailable" for a declared length,
        // "exceeds its limit" for a streamed body.
        std::string outcome;
    } cases[] = {
        { "200 with the document", TlsTestServer::response(200, "OK", catalog), false,
            "bytes:" + std::to_string(catalog.size()) },
        { "304 after a digest", TlsTestServer::response(304, "Not Modified", {}), true,
            "unchanged" },
        { "304 without a digest", TlsTestServer::response(304, "Not Modified", {}), false,
            "Icon catalog unavailable." },
        { "302 to elsewhere",
            TlsTestServer::response(302, "Found", {}, { "Location: https://localhost:1/other" }),
            false, "Icon catalog unavailable." },
        { "500", TlsTestServer::response(500, "Server Error", "no"), true,
            "Icon catalog unavailable." },
        { "declared length over the cap",
            "HTTP/1.1 200 OK\r\nContent-Length: 16777217\r\nConnection: close\r\n\r\n{", false,
            "Icon catalog unavailable." },
        { "streamed body one byte over the cap",
            TlsTestServer::response(
                200, "OK", chunkedBody(16777217), { "Transfer-Encoding: chunked" }),
            false, "Icon catalog exceeds its limit." },
        { "streamed body at the cap",
            TlsTestServer::response(
                200, "OK", chunkedBody(16777216), { "Transfer-Encoding: chunked" }),
            false, "bytes:16777216" },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TlsTestServer server(tls(), [&](const QByteArray &) { return testCase.response; });
        TarnelHttpIconCatalogTransport transport(
            QUrl(server.url(kPath)), tls().clientConfiguration());
        EXPECT_EQ(
            outcomeOf(transport.read(testCase.sendDigest ? std::optional(kDigest) : std::nullopt)),
            testCase.outcome);
        ASSERT_EQ(server.requests().size(), 1); // a redirect is never followed
        const QByteArray head = server.requests()[0];
        EXPECT_TRUE(head.startsWith("GET " + kPath.toLatin1() + " HTTP/1.1"));
        EXPECT_TRUE(head.contains("\r\nAccept: application/json"));
        // One comparison checks both ways: the header, with the digest in quotes as an entity tag,
        // is there if a digest was given and absent if not.
        EXPECT_EQ(head.contains("\r\nIf-None-Match: \"" + kDigest.toLatin1() + "\""),
            testCase.sendDigest);
    }
}

TEST(TarnelHttpIconCatalogTransport, EndsAStalledExchangeAtItsLimit)
{
    // The handler supplies no bytes, so the 300 ms limit, used here in place of the default, has
    // to end the read.
    TlsTestServer server(tls(), [](const QByteArray &) { return QByteArray(); });
    TarnelHttpIconCatalogTransport transport(
        QUrl(server.url(kPath)), tls().clientConfiguration(), std::chrono::milliseconds(300));
    EXPECT_EQ(outcomeOf(transport.read(std::nullopt)), "Icon catalog unavailable.");
}

TEST(TarnelHttpIconCatalogTransport, RefusesAServerOfAnUnknownAuthority)
{
    // A request that got through would be answered with 200 and read as bytes:2, so a client that
    // accepted the certificate could not pass.
    TlsTestServer server(
        tls(), [](const QByteArray &) { return TlsTestServer::response(200, "OK", "{}"); });
    // Trusts another throw-away authority only.
    TarnelHttpIconCatalogTransport transport(
        QUrl(server.url(kPath)), ThrowAwayTls::create().clientConfiguration());
    EXPECT_EQ(outcomeOf(transport.read(std::nullopt)), "Icon catalog unavailable.");
    // The TLS handshake fails before any HTTP is sent.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(TarnelHttpIconCatalogTransport, RefusesEndpointsThatAreNotFixedHttps)
{
    // In turn: no TLS, no host, user information, a fragment, and a scheme that is not HTTP at
    // all.
    for (const char *endpoint : { "http://icons.example/catalog.json", "https:///catalog.json",
             "https://user@icons.example/catalog.json", "https://icons.example/catalog.json#part",
             "ftp://icons.example/catalog.json" }) {
        SCOPED_TRACE(endpoint);
        try {
            TarnelHttpIconCatalogTransport transport{ QUrl(QString::fromLatin1(endpoint)) };
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument &error) {
            EXPECT_STREQ(error.what(), "The icon catalog requires a fixed HTTPS endpoint.");
        }
    }
    EXPECT_EQ(TarnelHttpIconCatalogTransport::buildEndpoint().path(), kPath);
    EXPECT_EQ(TarnelHttpIconCatalogTransport::buildEndpoint().scheme(), QStringLiteral("https"));
}

TEST(TarnelHttpIconCatalogTransport, ClosedTransportFailsItsReads)
{
    TlsTestServer server(tls(), [](const QByteArray &) { return QByteArray(); });
    TarnelHttpIconCatalogTransport transport(QUrl(server.url(kPath)), tls().clientConfiguration());
    QFuture<TarnelIconCatalogRead> running = transport.read(std::nullopt);
    // close() has to meet a read under way, so wait until the server has the request.
    waitUntil([&] { return !server.requests().isEmpty(); });
    transport.close();
    EXPECT_EQ(outcomeOf(running), "Icon catalog unavailable.");
    // A read begun after close() ends with the same failure.
    EXPECT_EQ(outcomeOf(transport.read(std::nullopt)), "Icon catalog unavailable.");
}
