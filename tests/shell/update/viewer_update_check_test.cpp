/*
 * Checks how the viewer asks for an update, on two levels. The UpdateCheckTest cases run the real
 * service against a local TLS server whose answer each test sets beforehand, and look at the
 * resulting status or error message. The UpdateControllerCheckTest cases leave out the network and
 * give the controller a check function of their own, to see how it shares a running check, reports
 * its states and counts offers. Everything is asynchronous, so a test waits for the future before
 * it reads the result.
 */
#include "shell/update/viewer_update_service.h"

#include "shell/update/pending_answer.h"
#include "shell/update/update_test_server.h"
#include "shell/update/viewer_update_failure.h"
#include "shell/viewer_update_controller.h"
#include "support/event_waits.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using namespace korvane::testing;

// Fills a manifest up to an exact number of bytes, for testing the size limit. JSON allows white
// space after the value, so the padded body still parses and only its length can make a
// difference.
QByteArray jsonBody(const Json &manifest, qsizetype size)
{
    QByteArray body = writeJsonBytes(manifest);
    body.append(QByteArray(size - body.size(), ' ')); // white space after the object
    return body;
}

// The server's handler reads answer anew on each request, so a test changes what the server says
// by assigning to it between two checks, with no restart.
class UpdateCheckTest : public ::testing::Test
{
protected:
    TlsTestServer server{ updateTestTls(), [this](const QByteArray &) { return answer; } };
    QTemporaryDir folder;
    QByteArray answer;

    // The manifest has to name the same host as the service's origin, and the port is known only
    // once the server exists, so the answer is built here and not kept as a constant.
    QByteArray manifestAnswer(qsizetype size)
    {
        const Json manifest = validManifest(u"localhost:"_s + QString::number(server.port()));
        return TlsTestServer::response(200, "OK", jsonBody(manifest, size));
    }

    // Runs one whole check and hands back its result. The wait comes first, as result() would
    // otherwise block this thread until the check is done.
    ViewerUpdateCheckResult check(ViewerUpdateService &service)
    {
        QFuture<ViewerUpdateCheckResult> future = service.checkDetailed();
        EXPECT_TRUE(waitFor(future));
        return future.result();
    }
};

// The two arrays go together by index, so a new case needs its status at the same place in
// expected. The first two cases mark the limit: exactly kMaxManifestBytes is accepted and one byte
// more is not. "[1]" is valid JSON but no object, and "{" is no JSON at all.
TEST_F(UpdateCheckTest, AnswersDecideTheStatus)
{
    using Status = ViewerUpdateCheckStatus;
    const std::pair<const char *, QByteArray> cases[] = {
        { "manifest of the largest size", manifestAnswer(ViewerUpdateService::kMaxManifestBytes) },
        { "one byte too large", manifestAnswer(ViewerUpdateService::kMaxManifestBytes + 1) },
        { "redirect",
            TlsTestServer::response(301, "Moved Permanently", {},
                { "Location: " + server.url(u"/updates/viewer/dev/other.json"_s).toUtf8() }) },
        { "server error", TlsTestServer::response(500, "Internal Server Error", "{}") },
        { "not an object", TlsTestServer::response(200, "OK", "[1]") },
        { "not JSON", TlsTestServer::response(200, "OK", "{") },
    };
    const Status expected[] = { Status::updateAvailable, Status::unavailable, Status::unavailable,
        Status::unavailable, Status::unavailable, Status::unavailable };
    // One service serves all the cases, so the failures also follow directly on each other and on
    // a success.
    ViewerUpdateService service(updateTestOptions(server, folder.path()));
    for (std::size_t at = 0; at < std::size(cases); ++at) {
        SCOPED_TRACE(cases[at].first);
        answer = cases[at].second;
        // The redirect points to the same server, so following it would show up here as a second
        // request.
        const qsizetype requestsBefore = server.requests().size();
        const ViewerUpdateCheckResult result = check(service);
        EXPECT_EQ(result.status, expected[at]);
        // The time comes from the fixed clock in the options and is set for failed checks as well.
        EXPECT_EQ(result.checkTime, service.options().now());
        EXPECT_EQ(server.requests().size(), requestsBefore + 1) << "no redirect is followed";
    }
    // The request is put in lower case because the names of HTTP headers may be written either
    // way. The channel DEV appears as "dev" in the path.
    const QByteArray head = server.requests().constFirst().toLower();
    EXPECT_TRUE(head.startsWith("get /updates/viewer/dev/latest.json ")) << head.constData();
    EXPECT_TRUE(head.contains("accept: application/json")) << head.constData();
}

// checkDetailed turns all of these failures into the one status unavailable, so the messages can
// only be seen through loadManifest, which passes the exception on through its future.
TEST_F(UpdateCheckTest, LoadFailuresCarryTheirMessages)
{
    ViewerUpdateService service(updateTestOptions(server, folder.path()));
    // result() throws again what the load threw. If the load succeeds, the empty string comes back
    // and the comparison with the expected message fails.
    const auto failureOf = [&](const QUrl &address) -> QString {
        QFuture<Json> future = service.loadManifest(address);
        EXPECT_TRUE(waitFor(future));
        try {
            future.result();
        } catch (const ViewerUpdateException &failure) {
            return failure.message();
        }
        return {};
    };
    const QUrl manifest = service.manifestAddress();
    answer = TlsTestServer::response(404, "Not Found", {});
    EXPECT_EQ(failureOf(manifest), u"Strežnik je vrnil 404."_s);
    answer = TlsTestServer::response(200, "OK", "\"text\"");
    EXPECT_EQ(failureOf(manifest), u"Manifest ni veljaven objekt JSON."_s);
    // The body is a valid manifest apart from its length, so the size alone brings about this
    // message.
    answer = manifestAnswer(ViewerUpdateService::kMaxManifestBytes + 1);
    EXPECT_EQ(failureOf(manifest), u"Manifest je prevelik."_s);
    const QString refused = u"Nedovoljen naslov manifesta."_s;
    EXPECT_EQ(failureOf(QUrl(server.url(u"/other/latest.json"_s))), refused);
    EXPECT_EQ(
        failureOf(QUrl(u"http://localhost:%1/updates/viewer/dev/latest.json"_s.arg(server.port()))),
        refused);
    EXPECT_EQ(failureOf(QUrl(
                  u"https://127.0.0.1:%1/updates/viewer/dev/latest.json"_s.arg(server.port()))),
        refused);
}

TEST_F(UpdateCheckTest, SilenceAndUntrustedCertificatesAreUnavailable)
{
    // The server has a good manifest ready, so the certificate is the only thing left that can
    // make the first check fail.
    answer = manifestAnswer(200);
    ViewerUpdateServiceOptions untrusting = updateTestOptions(server, folder.path());
    untrusting.tls.reset(); // the system's authorities do not know the test's one
    ViewerUpdateService systemTrust(untrusting);
    EXPECT_EQ(check(systemTrust).status, ViewerUpdateCheckStatus::unavailable);

    answer.clear(); // the server keeps the client waiting
    ViewerUpdateServiceOptions impatient = updateTestOptions(server, folder.path());
    // The short limit lets the silent server be given up on after 200 ms, which keeps the test
    // quick.
    impatient.networkTimeout = std::chrono::milliseconds(200);
    ViewerUpdateService silent(impatient);
    EXPECT_EQ(check(silent).status, ViewerUpdateCheckStatus::unavailable);
}

// The controller gets its check results from pending, so the test decides when each check ends and
// can look at the state in between.
TEST(UpdateControllerCheckTest, CallersDuringACheckShareIt)
{
    PendingAnswer<ViewerUpdateCheckResult> pending;
    ViewerUpdateController controller(
        u"DEV"_s, { u"0.9.69"_s, 104 }, QUrl(), [&pending] { return pending.start(); });
    // The status is noted at each change signal, so the list at the end shows the whole course and
    // not just the last state.
    QList<ViewerUpdateCheckStatus> seen;
    QObject::connect(&controller, &ViewerUpdateController::changed,
        [&] { seen.append(controller.result().status); });

    const Instant earlier = Instant::fromMilliseconds(1'000'000);
    auto first = controller.checkForUpdate();
    pending.answer({ ViewerUpdateCheckStatus::upToDate, earlier, std::nullopt });
    ASSERT_TRUE(waitFor(first));
    // An up-to-date answer reaches the caller as no update at all.
    EXPECT_EQ(first.result(), std::nullopt);

    // Had the third call begun its own check, start would have replaced the promise and the answer
    // below would no longer reach the second caller.
    auto second = controller.checkForUpdate();
    auto third = controller.checkForUpdate();
    EXPECT_EQ(pending.started, 2) << "the third call joins the second check";
    EXPECT_TRUE(controller.isCheckInFlight());
    EXPECT_EQ(controller.result().status, ViewerUpdateCheckStatus::checking);
    EXPECT_EQ(controller.result().checkTime, earlier) << "the previous time stays during a check";

    ViewerUpdate update;
    update.latestBuild = 105;
    const Instant later = Instant::fromMilliseconds(2'000'000);
    pending.answer({ ViewerUpdateCheckStatus::updateAvailable, later, update });
    ASSERT_TRUE(waitFor(second) && waitFor(third));
    // Both callers get the same update, yet it counts as one offer, since only one check found it.
    EXPECT_EQ(second.result(), update);
    EXPECT_EQ(third.result(), update);
    EXPECT_EQ(controller.updateOffers(), 1);
    EXPECT_FALSE(controller.isCheckInFlight());
    EXPECT_EQ(controller.result().checkTime, later);
    // Two checks make four changes, a start and an end for each. The joined third call adds none.
    EXPECT_EQ(seen,
        (QList<ViewerUpdateCheckStatus>{ ViewerUpdateCheckStatus::checking,
            ViewerUpdateCheckStatus::upToDate, ViewerUpdateCheckStatus::checking,
            ViewerUpdateCheckStatus::updateAvailable }));
}

// The future already holds an exception when the controller gets it. The caller still receives a
// normal, empty result and no throw, and the failure shows only in the status.
TEST(UpdateControllerCheckTest, AFailingCheckIsUnavailable)
{
    ViewerUpdateController controller(u"DEV"_s, { u"0.9.69"_s, 104 }, QUrl(), [] {
        return QtFuture::makeExceptionalFuture<ViewerUpdateCheckResult>(
            std::make_exception_ptr(std::runtime_error("broken")));
    });
    auto future = controller.checkForUpdate();
    ASSERT_TRUE(waitFor(future));
    EXPECT_EQ(future.result(), std::nullopt);
    EXPECT_EQ(controller.result().status, ViewerUpdateCheckStatus::unavailable);
    // A failed check has no result to take a time from, but the controller records one all the
    // same.
    EXPECT_TRUE(controller.result().checkTime.has_value());
    EXPECT_EQ(controller.updateOffers(), 0);
}

} // namespace
} // namespace korvane
