// The reporter's timing on a manual clock, and one report's shared budget through the cloud's
// administration: reports at the start of use, every 300 s after a success, 30 s after a
// failure, only while signed in and active, with a change of account making a running report
// stale.
#include "admin/viewer_cloud_administration.h"
#include "admin/viewer_installation_report.h"
#include "admin/viewer_installation_reporter.h"
#include "admin_fixture.h"
#include "cloud/fake_realtime.h"
#include "cloud/viewer_cloud_service.h"
#include "platform/file_lock.h"

#include <QDir>

#include <gtest/gtest.h>

namespace korvane::viewer_installation_reporter_test {
namespace {

using namespace korvane::testing;
using namespace std::chrono_literals;

// A reporter whose reports the test finishes itself.
struct ReporterFixture
{
    // The one manual clock: the reporter's timers and its time of day both read it, so advancing
    // it moves both together. It stands before the reporter because members are built in the order
    // they are declared.
    std::shared_ptr<FakeRealtimeTimers> timers = std::make_shared<FakeRealtimeTimers>();
    // One promise per report begun, in order: the size counts the reports and an index picks one
    // to finish, even out of order.
    QList<SharedPromise<void>> reports;
    // The lambdas capture this fixture and use the two members above, so those must outlive the
    // reporter.
    ViewerInstallationReporter reporter{ [this] {
                                            reports.append(SharedPromise<void>());
                                            return reports.last().future();
                                        },
        timers, [this] { return Instant::fromMilliseconds(1'700'000'000'000 + timers->now); } };

    // Settles after moving the clock, so that a test counts reports only once the due timers' work
    // has run.
    void advance(std::chrono::milliseconds by)
    {
        timers->advance(by);
        settle();
    }
    // Finishes the newest report by default; an index from 0 picks an older one. At least one
    // report must have begun, or the index would be -1.
    void succeed(qsizetype index = -1)
    {
        reports[index < 0 ? reports.size() - 1 : index].resolve();
        settle();
    }
    void fail(qsizetype index = -1)
    {
        reports[index < 0 ? reports.size() - 1 : index].fail(std::runtime_error("refused"));
        settle();
    }
};

const QString kAna = QStringLiteral("ana");
const QString kBor = QStringLiteral("bor");

TEST(ViewerInstallationReporter, ReportsAtSignInThenEveryIntervalAndRetriesAfterAFailure)
{
    ReporterFixture fixture;
    fixture.reporter.update(std::nullopt, true);
    EXPECT_TRUE(fixture.reports.isEmpty());
    fixture.reporter.update(kAna, true);
    ASSERT_EQ(fixture.reports.size(), 1) << "signing in in the foreground reports at once";
    fixture.reporter.update(kAna, true);
    EXPECT_EQ(fixture.reports.size(), 1) << "one report per account at a time";
    fixture.succeed();
    // The success came at 0 s, so 299 s is one second short and the next step lands exactly on 300
    // s.
    fixture.advance(299s);
    EXPECT_EQ(fixture.reports.size(), 1);
    fixture.advance(1s);
    ASSERT_EQ(fixture.reports.size(), 2) << "the next one 300 s after the success";
    fixture.fail();
    // The failure came at 300 s: nothing at 329 s, the third report at 330 s.
    fixture.advance(29s);
    EXPECT_EQ(fixture.reports.size(), 2);
    fixture.advance(1s);
    EXPECT_EQ(fixture.reports.size(), 3) << "30 s after a failure";
    // The third report, begun at 330 s, is left unfinished. At 340 s it has run out of time, which
    // alone starts nothing; the fourth has begun by 370 s.
    fixture.advance(10s);
    EXPECT_EQ(fixture.reports.size(), 3);
    fixture.advance(30s);
    EXPECT_EQ(fixture.reports.size(), 4) << "a report that outlives 10 s failed; 30 s later again";

    fixture.succeed();
    fixture.reporter.update(std::nullopt, true);
    EXPECT_FALSE(fixture.reporter.hasTimer()) << "signing out cancels the timer";
    // Longer than three full intervals, so a schedule that survived signing out would show.
    fixture.advance(1000s);
    EXPECT_EQ(fixture.reports.size(), 4);
}

TEST(ViewerInstallationReporter, AnotherAccountMakesTheRunningReportStale)
{
    ReporterFixture fixture;
    fixture.reporter.update(kAna, true);
    // Stays below the 10 s limit, so that A's report is still running when the account changes.
    fixture.advance(5s);
    fixture.reporter.update(kBor, true);
    ASSERT_EQ(fixture.reports.size(), 2) << "B is reported at once while A's still runs";
    // Report 0 is A's and report 1 is B's. B fails at 5 s, so its retry is due at 35 s; had A's
    // late success counted, the next report would wait 300 s.
    fixture.fail(1);
    fixture.succeed(0); // A's outcome comes late and changes nothing
    fixture.advance(29s);
    EXPECT_EQ(fixture.reports.size(), 2);
    fixture.advance(1s);
    EXPECT_EQ(fixture.reports.size(), 3) << "B's schedule follows B's failure alone";
}

TEST(ViewerInstallationReporter, ComingBackIntoTheForegroundReportsOnlyWhenDue)
{
    ReporterFixture fixture;
    fixture.reporter.update(kAna, true);
    fixture.succeed();
    fixture.reporter.update(kAna, false);
    EXPECT_FALSE(fixture.reporter.hasTimer());
    // Time away counts towards the interval: 120 s inactive and 179 s active make 299 s since the
    // success.
    fixture.advance(120s);
    fixture.reporter.update(kAna, true);
    EXPECT_EQ(fixture.reports.size(), 1) << "back after 2 minutes: no report";
    fixture.advance(179s);
    EXPECT_EQ(fixture.reports.size(), 1);
    fixture.advance(1s);
    EXPECT_EQ(fixture.reports.size(), 2) << "300 s after the last success";
    fixture.succeed();
    fixture.reporter.update(kAna, false);
    // The second success came at 300 s, so the next report fell due at 600 s; at 900 s it is
    // overdue and coming back starts it without a timer.
    fixture.advance(600s);
    EXPECT_EQ(fixture.reports.size(), 2) << "nothing while inactive";
    fixture.reporter.update(kAna, true);
    EXPECT_EQ(fixture.reports.size(), 3) << "back after 10 minutes: at once";
}

TEST(ViewerInstallationReporter, DisposalIsFinal)
{
    ReporterFixture fixture;
    fixture.reporter.update(kAna, true);
    fixture.reporter.dispose();
    // The report was still running at disposal; its success must not arm the 300 s timer.
    fixture.succeed();
    fixture.reporter.update(kBor, true);
    fixture.advance(1000s);
    EXPECT_EQ(fixture.reports.size(), 1);
    EXPECT_FALSE(fixture.reporter.hasTimer());
}

// One report through the cloud's administration: the id load and the procedure share 10 s.
struct ReportFixture : AdminFixture
{
    QString cacheFolder = cacheRoot();
    // Takes the transport out of the base fixture; from here on the service holds it.
    ViewerCloudService service{ std::move(transport), [this] { return cacheFolder; } };
    std::shared_ptr<FakeRealtimeTimers> timers = std::make_shared<FakeRealtimeTimers>();
    ViewerCloudAdministration administration{ service, timers, [this] { return timers->now; } };
    const QString route = u"POST /rest/v1/rpc/record_korvane_viewer_installation"_qs;

    ReportFixture()
    {
        http->routes.insert(
            route, [](const BackendHttpRequest &) { return jsonReply(200, Json()); });
    }
    // Runs before the members are destroyed, so the service is disposed while the administration,
    // timers and cache folder still exist.
    ~ReportFixture() { service.dispose(); }

    // The report when the id load took `loading` (the file lock is held meanwhile).
    bool reportAfter(std::chrono::milliseconds loading)
    {
        const QString folder = QDir(cacheFolder).filePath(u"installation"_qs);
        QDir().mkpath(folder);
        FileLock lock;
        // The lock must be held before the report starts, or the id load would not wait and
        // `loading` would use up none of the budget.
        EXPECT_EQ(lock.tryLock(QDir(folder).filePath(u"installation-v1.lock"_qs).toStdU16String()),
            FileLock::Outcome::locked);
        QFuture<void> report = administration.reportViewerInstallation();
        timers->advance(loading);
        lock.unlock();
        // Only the reporting exception counts as a failed report; anything else escapes and fails
        // the test.
        try {
            await(report);
            return true;
        } catch (const ViewerInstallationReportingException &) {
            return false;
        }
    }
};

TEST(ViewerCloudAdministration, AReportSharesItsTenSecondsBetweenTheIdAndTheCall)
{
    {
        ReportFixture fixture;
        EXPECT_TRUE(fixture.reportAfter(9s)) << "an id after 9 s leaves 1 s for the call";
        EXPECT_EQ(fixture.calls(fixture.route), 1);
        EXPECT_EQ(fixture.lastBody()["p_channel"], "dev");
    }
    {
        ReportFixture fixture;
        // The wait uses up the whole budget, 10 s - 10 s = 0. The route would answer 200, so the
        // failure comes from the time alone.
        EXPECT_FALSE(fixture.reportAfter(10s));
        EXPECT_EQ(fixture.calls(fixture.route), 0) << "no time left for the backend";
    }
}

} // namespace
} // namespace korvane::viewer_installation_reporter_test
