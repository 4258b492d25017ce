// The bounded GET over real sockets: a local TLS server with a throw-away authority answers,
// the client checks its certificate as always, and each case ends in the bytes or in the
// package download's own failure text.
#include "cloud/qt_bounded_http_get.h"
#include "cloud/viewer_cloud_package_download.h"

#include "base/service_failures.h"
#include "cloud_await.h"
#include "support/tls_test_server.h"

#include <gtest/gtest.h>

namespace korvane::qt_bounded_http_get_socket_test {

using namespace korvane::testing;
using namespace std::chrono_literals;

// One authority serves all tests here, made on first use and kept until the process ends. The
// server and the client that is meant to trust it must both take their settings from this one
// object; two separate ones would not know each other.
const ThrowAwayTls &socketTestTls()
{
    static const ThrowAwayTls made = ThrowAwayTls::create();
    return made;
}

// An HTTP/1.1 chunked body of `size` bytes in blocks of 64 KiB, sent without a declared length.
QByteArray chunkedBodyOf(qint64 size)
{
    QByteArray body;
    const qint64 block = 64 * 1024;
    for (qint64 sent = 0; sent < size; sent += block) {
        // Each block is its length in hex, a line end, the data and a line end. For 200000 bytes
        // that is three blocks of 65536 ("10000") and a last one of 3392 ("d40").
        const qint64 length = std::min(block, size - sent);
        body += QByteArray::number(length, 16) + "\r\n" + QByteArray(length, 'k') + "\r\n";
    }
    // The block of length zero ends the body; a size of 0 gives this block alone.
    return body + "0\r\n\r\n";
}

// What a download came to: "bytes:<count>", or the failure's kind and text.
std::string outcomeOfDownload(QFuture<QByteArray> future)
{
    // The prefix names the exception type, so a right text under the wrong type still fails the
    // comparison. A network failure gives its kind alone, which keeps the tests free of its
    // wording. Types not caught here pass through and fail the test.
    try {
        return "bytes:" + std::to_string(await(future).size());
    } catch (const HttpStatusFailure &failure) {
        return "status: " + failure.message().toStdString();
    } catch (const FormatException &failure) {
        return "format: " + failure.message().toStdString();
    } catch (const TimeoutFailure &failure) {
        return "timeout: " + failure.message().toStdString();
    } catch (const ArgumentFailure &failure) {
        return "argument: " + failure.message().toStdString();
    } catch (const NetworkFailure &failure) {
        return "network";
    }
}

// Larger than three 64 KiB blocks, so a streamed body passes the limit only in its last block.
constexpr qint64 kSocketTestLimit = 200000;
const QString kObjectPath =
    QStringLiteral("/storage/v1/object/korvane-project-backups/u/p/part-0000.bin");

TEST(QtBoundedHttpGetSockets, AnswersEndInTheBytesOrThePackageFailureTexts)
{
    // Declares 10 bytes and sends 3; with the connection held open, the client is left waiting for
    // the other 7.
    const QByteArray stalledHead = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc";
    const struct
    {
        const char *name;
        QByteArray answer; // empty: no answer at all
        // Set for answers that leave the client waiting, where a closed connection would end the
        // wait early.
        bool keepOpen;
        bool plainHttp;
        // The redirect expects 1: following it would have brought a second request to this same
        // server. Plain http expects 0, as the address is refused before anything is sent.
        int requestsSeen;
        std::string outcome;
    } cases[] = {
        { "a body at the limit",
            TlsTestServer::response(200, "OK", QByteArray(kSocketTestLimit, 'k')), false, false, 1,
            "bytes:" + std::to_string(kSocketTestLimit) },
        { "a streamed body at the limit",
            TlsTestServer::response(
                200, "OK", chunkedBodyOf(kSocketTestLimit), { "Transfer-Encoding: chunked" }),
            false, false, 1, "bytes:" + std::to_string(kSocketTestLimit) },
        { "a streamed body one byte over the limit",
            TlsTestServer::response(
                200, "OK", chunkedBodyOf(kSocketTestLimit + 1), { "Transfer-Encoding: chunked" }),
            false, false, 1, "format: Cloud package exceeds its byte limit." },
        // Held open with almost no body: waiting for it would end in the time-out instead.
        { "a declared length over the limit fails before the body",
            "HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\nk", true, false, 1,
            "format: Cloud package exceeds its byte limit." },
        { "a redirect is not followed",
            TlsTestServer::response(302, "Found", {}, { "Location: /storage/v1/object/elsewhere" }),
            false, false, 1, "status: Cloud package download failed (302)." },
        { "a missing object", TlsTestServer::response(404, "Not Found", "{}"), false, false, 1,
            "status: Cloud package download failed (404)." },
        { "no answer to the request", {}, true, false, 1,
            "timeout: The storage download did not answer in time." },
        { "a body that stops coming", stalledHead, true, false, 1,
            "timeout: The storage download did not answer in time." },
        { "plain http is refused unsent", TlsTestServer::response(200, "OK", "k"), false, true, 0,
            "argument: A storage download needs an https address." },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A new server for each case makes requests() count that case alone. The handler refers to
        // testCase, which outlives the server.
        TlsTestServer server(socketTestTls(), [&](const QByteArray &) { return testCase.answer; });
        if (testCase.keepOpen) {
            server.keepConnectionsOpen();
        }
        QUrl url(server.url(kObjectPath));
        if (testCase.plainHttp) {
            // Host and port stay those of the running server, so a request sent by mistake would
            // reach it.
            url.setScheme(QStringLiteral("http"));
        }
        QtBoundedHttpGet client(socketTestTls().clientConfiguration());
        // Short waits let the two stalling cases reach their time-out quickly.
        const ViewerCloudPackageTimeouts shortWaits{ 5s, 400ms, 400ms };
        EXPECT_EQ(outcomeOfDownload(downloadViewerCloudPackageBytes(client,
                      { { "Authorization", "Bearer socket-token" } }, kSocketTestLimit, {}, url, {},
                      shortWaits)),
            testCase.outcome);
        // The count is checked even when the outcome was wrong, and must hold before the heads are
        // examined. With no requests, as for plain http, the loop below has nothing to check.
        ASSERT_EQ(server.requests().size(), testCase.requestsSeen);
        for (const QByteArray &head : server.requests()) {
            const QByteArray lower = head.toLower();
            // Compared in lower case, since header names ignore case. The line ends on both sides
            // tie the match to a whole header line, so a longer agent name would not pass.
            EXPECT_TRUE(lower.contains("\r\nuser-agent: korvaneviewer\r\n")) << head.toStdString();
            EXPECT_TRUE(head.contains("\r\nAuthorization: Bearer socket-token"))
                << head.toStdString();
            // The path must arrive exactly as given, with no query or re-encoding before the
            // protocol version.
            EXPECT_TRUE(head.startsWith("GET " + kObjectPath.toUtf8() + " HTTP/1.1"));
        }
    }
}

TEST(QtBoundedHttpGetSockets, AServerOutsideTheTrustedAuthoritiesIsRefused)
{
    TlsTestServer server(socketTestTls(),
        [](const QByteArray &) { return TlsTestServer::response(200, "OK", "k"); });
    // The system's authorities only: the throw-away one is unknown, so the handshake fails.
    QtBoundedHttpGet client(std::nullopt);
    EXPECT_EQ(outcomeOfDownload(downloadViewerCloudPackageBytes(
                  client, {}, kSocketTestLimit, {}, QUrl(server.url(kObjectPath)))),
        "network");
    // The handshake fails before any HTTP is sent, so the server sees no request head.
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace korvane::qt_bounded_http_get_socket_test
