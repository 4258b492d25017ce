/*
 * Drives ViewerTarnelBridgeService from a request file to its receipt: a test writes a request
 * into the bridge's requests folder, hands the path to handle(), waits on the returned future and
 * reads the receipt file beside it. The store works on a real temporary folder, while the cloud
 * and the actions are fakes. The fake actions record what reached them in `calls`, and a test sets
 * `act` to decide how a run ends. The cloud's watcher count shows whether a run is still listening
 * for account changes; it has to be zero again once the runs have ended.
 */
#include "base/when_finished.h"
#include "bridge/requests/viewer_tarnel_bridge_exception.h"
#include "bridge/requests/viewer_tarnel_bridge_messages.h"
#include "bridge_service_fakes.h"
#include "platform/app_paths.h"
#include "support/event_waits.h"
#include "support/tarnel_request_builder.h"

#include <QDir>
#include <QFile>
#include <QPromise>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace korvane::viewer_tarnel_bridge_service_test {

using namespace Qt::StringLiterals;
using testing::FakeBridgeActions;
using testing::FakeBridgeCloud;
using testing::runUntil;
using testing::TarnelRequestBuilder;
using testing::waitFor;

// The two ids must differ: the account-switch test takes a change of id for another account, while
// a new e-mail under the same id still counts as the same one.
const ViewerCloudAccount kAna{ u"ana"_s, u"ana@example.com"_s };
const ViewerCloudAccount kBor{ u"bor"_s, u"bor@example.com"_s };

// A file that cannot be opened gives the same empty bytes as an empty file, which receipt() turns
// into a null Json.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A bridge folder, a cloud signed in as Ana, and the service over them with fake actions.
class ViewerTarnelBridgeServiceTest : public ::testing::Test
{
public:
    // The folders must exist before request() runs, because opening a QFile for writing creates
    // the file but not its folder.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        makeStore().initialize();
        cloud.signedIn = kAna;
    }

    // Builds a new store over the same folder on each call, so what two stores share is only what
    // lies on disk. The seams let a test replace the store's waiting and renaming.
    ViewerTarnelBridgeStore makeStore(ViewerTarnelBridgeStore::Seams seams = {}) const
    {
        return ViewerTarnelBridgeStore(AppPaths(PathPolicy::portable(), appData), std::move(seams));
    }
    // A null `withCloud` gives a service without a cloud. The page operations are left empty, and
    // `actions` is shared, so a test may set `act` after the service has been made.
    std::unique_ptr<ViewerTarnelBridgeService> makeService(
        ViewerCloudGateway *withCloud, ViewerTarnelBridgeStore::Seams seams = {})
    {
        return std::make_unique<ViewerTarnelBridgeService>(makeStore(std::move(seams)), withCloud,
            ViewerTarnelBridgeService::PageOperations{}, actions);
    }

    QString requests() const { return appData + u"/Ostrel/TarnelKorvane/dev/requests"_s; }
    // Writes request number `number` of the action; returns its path.
    QString request(int number, const std::string &action)
    {
        // The same id goes into the file name and into the content, because the store refuses a
        // request whose name and id differ. Writing a number again truncates the old file, so a
        // loop can reuse one number for many requests.
        const std::string id = testing::tarnelRoomId(number);
        const QString path = requests() + u'/' + QString::fromStdString(id) + u".json"_s;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(
            TarnelRequestBuilder::valid(action).with("requestId", id).text()));
        // The file is closed as it leaves the scope, so its bytes are written out before the
        // caller hands the path on.
        return path;
    }
    QString receiptPath(int number) const
    {
        return requests() + u'/' + QString::fromStdString(testing::tarnelRoomId(number))
            + u".receipt.json"_s;
    }
    Json receipt(int number) const
    {
        // A missing or empty receipt becomes a null Json without going through the parser.
        const QByteArray bytes = contentOf(receiptPath(number));
        return bytes.isEmpty() ? Json() : parseJson(bytes);
    }
    // Handles the request and waits for its run; true when the run ended normally.
    bool handled(ViewerTarnelBridgeService &service, const QString &path, bool background = false)
    {
        // Qt rethrows from waitForFinished() an exception stored in the future, which is how a
        // failed run is told from a normal one. A request answered with an error receipt still
        // ends normally, so callers check the receipt as well.
        QFuture<void> run = service.handle(path, background);
        EXPECT_TRUE(waitFor(run));
        try {
            run.waitForFinished();
            return true;
        } catch (...) {
            return false;
        }
    }

    QTemporaryDir dir;
    // Must stay below `dir`, since members are initialized in the order of their declaration. The
    // canonical path has symbolic links resolved, as the store does itself, so the paths built
    // here match the ones it compares.
    QString appData = QDir(dir.path()).canonicalPath();
    FakeBridgeCloud cloud;
    std::shared_ptr<FakeBridgeActions> actions = std::make_shared<FakeBridgeActions>();
};

TEST_F(ViewerTarnelBridgeServiceTest, AnswersCapabilitiesWithoutCloudOrSignIn)
{
    // Undoes the sign-in made by SetUp(), so that both passes run without an account.
    cloud.signedIn.reset();
    for (ViewerCloudGateway *withCloud :
        { static_cast<ViewerCloudGateway *>(nullptr), static_cast<ViewerCloudGateway *>(&cloud) }) {
        SCOPED_TRACE(withCloud ? "signed out" : "no cloud");
        // The first pass leaves a receipt with the same name. Without this removal `receiptBefore`
        // would be true in the second pass.
        QFile::remove(receiptPath(1));
        const auto service = makeService(withCloud);
        int calls = 0;
        // Starts as true, so the later check holds only if the callback ran and found no receipt.
        bool receiptBefore = true;
        // The callback has to come exactly once and before the receipt is written. The request is
        // sent as a background one, which capabilities must answer too.
        QFuture<void> run = service->handle(request(1, "capabilities"), true, [&] {
            ++calls;
            receiptBefore = QFile::exists(receiptPath(1));
        });
        ASSERT_TRUE(waitFor(run));
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(receiptBefore);
        // Compared byte for byte and not as parsed JSON, which also fixes the order of the members
        // and the absence of spaces.
        EXPECT_EQ(contentOf(receiptPath(1)),
            QByteArray(R"({"schemaVersion":1,"requestId":")") + testing::tarnelRoomId(1).c_str()
                + R"(","status":"synced","capabilities":["project_overview_v1",)"
                  R"("retarget_project_v1"],"message":"Viewer podpira odpiranje projekta iz )"
                  R"(Tarnela."})");
    }
    // Capabilities are answered by the service itself: neither pass reached the actions or left a
    // watcher on the cloud.
    EXPECT_TRUE(actions->calls.empty());
    EXPECT_EQ(cloud.watchers(), 0);
}

TEST_F(ViewerTarnelBridgeServiceTest, WithoutCloudOrSignInEveryOtherActionNeedsASignIn)
{
    cloud.signedIn.reset();
    const QString message = u"Za povezavo Tarnel se prijavi v Korvane Cloud in ponovi zahtevo."_s;
    for (ViewerCloudGateway *withCloud :
        { static_cast<ViewerCloudGateway *>(nullptr), static_cast<ViewerCloudGateway *>(&cloud) }) {
        const auto service = makeService(withCloud);
        // These are the actions besides "capabilities". They run in the foreground here, because a
        // background "open" or "retarget" gets a different answer even when signed out.
        for (const std::string action :
            { "connect", "sync", "bind", "unbind", "health", "open", "retarget" }) {
            SCOPED_TRACE(action + (withCloud ? " signed out" : " no cloud"));
            ASSERT_TRUE(handled(*service, request(2, action)));
            // The status is "pending" and not "error", since signing in and repeating the request
            // can still succeed.
            EXPECT_EQ(receipt(2).at("status"), "pending");
            EXPECT_EQ(receipt(2).at("code"), "needs_sign_in");
            EXPECT_EQ(qStringFromJson(receipt(2).at("message")), message);
        }
    }
    EXPECT_TRUE(actions->calls.empty());
}

TEST_F(ViewerTarnelBridgeServiceTest, ABackgroundOpenOrRetargetRequiresTheWindowBeforeAnySignIn)
{
    cloud.signedIn.reset();
    const auto service = makeService(&cloud);
    for (const std::string action : { "open", "retarget" }) {
        SCOPED_TRACE(action);
        // Both obstacles are present, a background request and no account. The code names the
        // window, which shows that this check comes before the one for the sign-in.
        ASSERT_TRUE(handled(*service, request(3, action), true));
        EXPECT_EQ(receipt(3).at("code"), "requires_interaction");
        EXPECT_EQ(qStringFromJson(receipt(3).at("message")),
            u"Odpiranje prostora zahteva vidno okno Vovirovu."_s);
    }
    // In the foreground, signed in, they reach their handlers; a background "connect" too.
    cloud.signedIn = kAna;
    // Four request numbers are used so that the recorded calls can be told apart by their ids.
    ASSERT_TRUE(handled(*service, request(4, "open")));
    ASSERT_TRUE(handled(*service, request(5, "retarget")));
    ASSERT_TRUE(handled(*service, request(6, "connect"), true));
    ASSERT_TRUE(handled(*service, request(7, "health"), true));
    const auto id = [](int number) {
        return QString::fromStdString(testing::tarnelRoomId(number));
    };
    // The list fixes the route of each action as well as the order: "connect" arrives as
    // connectOrSync and "health" as liveLink, both although they came from the background.
    EXPECT_EQ(actions->calls,
        (std::vector<QString>{ u"openReadOnly "_s + id(4), u"retarget "_s + id(5),
            u"connectOrSync "_s + id(6), u"liveLink "_s + id(7) }));
    EXPECT_EQ(receipt(7).at("status"), "synced");
}

TEST_F(ViewerTarnelBridgeServiceTest, RunsOneRequestAtATimeAndReadsTheNextOnlyAfterTheFirstEnded)
{
    const auto service = makeService(&cloud);
    auto held = std::make_shared<QPromise<void>>();
    // The promise is started but not finished, so a run that returns its future stays open until
    // the test calls finish().
    held->start();
    actions->act = [&, held](ViewerTarnelBridgeService &bridge,
                       std::shared_ptr<ViewerTarnelBridgeRun> run, const QString &) {
        // Only the first request is held. Any other writes its receipt at once, and the future of
        // that write becomes the future of its run.
        if (run->request().requestId == QString::fromStdString(testing::tarnelRoomId(1))) {
            return held->future();
        }
        Json members = Json::object();
        members["status"] = "synced";
        return bridge.writeReceipt(run->envelope(), members);
    };
    const QString first = request(1, "sync");
    const QString second = requests() + u'/' + QString::fromStdString(testing::tarnelRoomId(2))
        + u".json"_s; // not there yet: read early, it would get no receipt
    QFuture<void> one = service->handle(first, false);
    // The caller's continuation on its run's future holds up nothing behind it.
    bool oneEnded = false;
    // Attached before the second request is handed in. The run behind must not wait for this
    // continuation, nor be kept from starting by it.
    whenFinished(&cloud, one, [&](QFuture<void>) { oneEnded = true; });
    QFuture<void> two = service->handle(second, false);
    ASSERT_TRUE(runUntil([&] { return actions->calls.size() == 1; }));
    // Two requests have been handed in, but just one watcher exists: the second run has not begun
    // to follow the account.
    EXPECT_EQ(cloud.watchers(), 1);
    // The second file is created while the first run is still held. Its receipt at the end
    // therefore shows that the file was read after this moment, not when handle() was called.
    request(2, "sync");
    held->finish();
    // Waiting for the second run is enough, because it cannot end before the first one has.
    ASSERT_TRUE(waitFor(two));
    EXPECT_TRUE(oneEnded);
    EXPECT_EQ(actions->calls.size(), 2u);
    EXPECT_EQ(receipt(2).at("status"), "synced");
    EXPECT_EQ(cloud.watchers(), 0);
}

TEST_F(ViewerTarnelBridgeServiceTest, AThrowingRunStopsNothingAndShowsNotItsOwnText)
{
    const auto service = makeService(&cloud);
    actions->act = [](ViewerTarnelBridgeService &, std::shared_ptr<ViewerTarnelBridgeRun> run,
                       const QString &) -> QFuture<void> {
        // Covers the two ways a handler can fail: "sync" throws straight out of the call, while
        // "health" returns a future that already holds the exception. Both have to end in the same
        // receipt.
        if (run->request().action == ViewerTarnelAction::sync) {
            throw std::runtime_error("boom");
        }
        return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error("boom")));
    };
    QFuture<void> one = service->handle(request(1, "sync"), false);
    QFuture<void> two = service->handle(request(2, "health"), false);
    // The runs go one after another, so the first has ended as well once the second has.
    ASSERT_TRUE(waitFor(two));
    for (int number : { 1, 2 }) {
        SCOPED_TRACE(number);
        EXPECT_EQ(receipt(number).at("status"), "pending");
        EXPECT_EQ(receipt(number).at("code"), "cloud_unavailable");
        EXPECT_EQ(qStringFromJson(receipt(number).at("message")),
            QString::fromUtf16(kTarnelCloudUnavailableMessage));
        // The exception's own text must not reach the receipt; the fixed message for an
        // unavailable cloud stands in its place.
        EXPECT_FALSE(contentOf(receiptPath(number)).contains("boom"));
    }
    // A failure that was answered with a receipt is settled, so neither future carries the
    // exception on to the caller.
    EXPECT_NO_THROW(one.waitForFinished());
    EXPECT_NO_THROW(two.waitForFinished());
    EXPECT_EQ(cloud.watchers(), 0);
}

TEST_F(ViewerTarnelBridgeServiceTest, AFailedReceiptWriteFailsOnlyItsOwnRun)
{
    const QString refused = receiptPath(1);
    ViewerTarnelBridgeStore::Seams seams;
    // Returns at once, so repeated rename attempts cost the test no real time.
    seams.wait = [](std::chrono::milliseconds) {};
    // The seam answers nullopt for success and an error otherwise. Only the receipt of request 1
    // is refused; request 2 goes through a real rename. QFile::rename does not replace an existing
    // file, which is enough here because receipt 2 is not there yet.
    seams.rename = [refused](const QString &from, const QString &to) -> std::optional<OsError> {
        if (to == refused) {
            return OsError::posix(EACCES);
        }
        return QFile::rename(from, to) ? std::nullopt : std::optional(OsError::posix(EIO));
    };
    const auto service = makeService(&cloud, seams);
    actions->act = [](ViewerTarnelBridgeService &, std::shared_ptr<ViewerTarnelBridgeRun>,
                       const QString &) -> QFuture<void> {
        // Both runs fail in the handler, so both need a failure receipt, and just the first cannot
        // have it written.
        throw ViewerTarnelBridgeException(ViewerTarnelBridgeFailure::conflict, u"x"_s);
    };
    QFuture<void> one = service->handle(request(1, "sync"), false);
    QFuture<void> two = service->handle(request(2, "sync"), false);
    ASSERT_TRUE(waitFor(two));
    // With no receipt to tell of the failure, the future of the first run has to carry it. The
    // second run is answered as usual.
    EXPECT_ANY_THROW(one.waitForFinished());
    EXPECT_NO_THROW(two.waitForFinished());
    EXPECT_EQ(receipt(2).at("code"), "conflict");
    EXPECT_FALSE(QFile::exists(receiptPath(1)));
    EXPECT_EQ(cloud.watchers(), 0);
}

TEST_F(ViewerTarnelBridgeServiceTest, EachFailureOfTheTableGetsItsStatusCodeAndMessage)
{
    const auto service = makeService(&cloud);
    // Read by reference inside `act`, so it must be set before the request of each round is
    // handled.
    std::optional<ViewerTarnelBridgeMessage> raised;
    actions->act = [&](ViewerTarnelBridgeService &, std::shared_ptr<ViewerTarnelBridgeRun>,
                       const QString &) -> QFuture<void> {
        throw ViewerTarnelBridgeException(raised->kind, QString::fromUtf16(raised->message));
    };
    // The codes that end a request with status "error". Any other code in the table has to be
    // "pending".
    const QStringList finalCodes = { u"invalid_request"_s, u"invalid_project"_s, u"folder_limit"_s,
        u"package_limit"_s };
    for (const ViewerTarnelBridgeMessage &row : viewerTarnelBridgeMessages()) {
        const QString code = viewerTarnelBridgeCode(row.kind);
        SCOPED_TRACE(code.toStdString() + " " + QString::fromUtf16(row.message).toStdString());
        // Compares two truth values, so it fails both for a final code marked pending and for
        // another code marked as an error.
        EXPECT_EQ(row.status == ViewerTarnelReceiptStatus::error, finalCodes.contains(code));
        raised = row;
        ASSERT_TRUE(handled(*service, request(8, "sync")));
        EXPECT_EQ(receipt(8).at("status"),
            row.status == ViewerTarnelReceiptStatus::error ? "error" : "pending");
        EXPECT_EQ(qStringFromJson(receipt(8).at("code")), code);
        EXPECT_EQ(qStringFromJson(receipt(8).at("message")), QString::fromUtf16(row.message));
    }
    // Fixes the length of the table, so adding or removing a row means changing this number. It
    // also keeps the loop above from passing on an empty table.
    EXPECT_EQ(viewerTarnelBridgeMessages().size(), 83u);
}

TEST_F(ViewerTarnelBridgeServiceTest, AnAccountSwitchDuringAWaitFailsTheNextCheckpoint)
{
    const auto service = makeService(&cloud);
    // `during` is run while the action waits for its faked cloud call, and `fails` says whether
    // the checkpoint after that wait must refuse to go on.
    struct Case
    {
        const char *name;
        std::function<void()> during;
        bool fails;
    };
    const Case cases[] = {
        { "nothing happens", [] {}, false },
        { "another account, then the first again",
            [&] {
                // Ana is signed in again by the time of the checkpoint, so comparing the account
                // at the start with the one at the end would find no difference. The run has to
                // notice the switch when it happens.
                cloud.switchTo(kBor);
                cloud.switchTo(kAna);
            },
            true },
        { "signed out and in again",
            [&] {
                cloud.switchTo(std::nullopt);
                cloud.switchTo(kAna);
            },
            true },
        { "the e-mail of the same account changes",
            [&] {
                // The id stays the same and only the e-mail is new, which must not stop the run.
                cloud.switchTo(ViewerCloudAccount{ kAna.id, u"new@example.com"_s });
            },
            false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the account back, because the last step of a case may leave another e-mail behind.
        cloud.signedIn = kAna;
        auto wait = std::make_shared<QPromise<void>>();
        wait->start();
        bool guard = true;
        actions->act = [&, wait](ViewerTarnelBridgeService &bridge,
                           std::shared_ptr<ViewerTarnelBridgeRun> run, const QString &) {
            // The checkpoint before the wait still passes, as the account has not changed yet.
            run->accountCheck();
            auto promise = std::make_shared<QPromise<void>>();
            promise->start();
            // The faked cloud call: the checkpoint after it.
            wait->future().then(&cloud, [&bridge, run, promise, &guard] {
                // Taken before accountCheck(), which throws when the account has changed and would
                // skip this line.
                guard = run->accountGuard();
                try {
                    // When this throws, no "synced" receipt is written. The exception goes into
                    // the promise, and the service turns it into the "account_mismatch" receipt
                    // checked below.
                    run->accountCheck();
                    Json members = Json::object();
                    members["status"] = "synced";
                    // Waits for the write, so the receipt is there before the promise, and with it
                    // the run, is finished.
                    bridge.writeReceipt(run->envelope(), members).waitForFinished();
                } catch (...) {
                    promise->setException(std::current_exception());
                }
                // Needed after setException() too: the promise has to be finished in both cases
                // for the run to end.
                promise->finish();
            });
            return promise->future();
        };
        // The recorded calls add up over the cases, so the start of this run is seen as one call
        // more than before.
        const std::size_t calls = actions->calls.size();
        QFuture<void> run = service->handle(request(9, "sync"), false);
        // The action must have started before the account changes; otherwise the change would come
        // before the run and not during its wait.
        ASSERT_TRUE(runUntil([&] { return actions->calls.size() == calls + 1; }));
        EXPECT_EQ(cloud.watchers(), 1);
        c.during();
        wait->finish();
        ASSERT_TRUE(waitFor(run));
        EXPECT_EQ(guard, !c.fails);
        EXPECT_EQ(receipt(9).at("status"), c.fails ? "pending" : "synced");
        if (c.fails) {
            EXPECT_EQ(receipt(9).at("code"), "account_mismatch");
            EXPECT_EQ(qStringFromJson(receipt(9).at("message")),
                u"Račun Korvane se je spremenil. Povezavo ponovno preveri."_s);
        }
        EXPECT_EQ(cloud.watchers(), 0);
    }
}

TEST_F(ViewerTarnelBridgeServiceTest, HandsTheConnectionRecordsAndTheMatchingOneToTheHandler)
{
    const auto service = makeService(&cloud);
    // Differs from the matching record in the project id but shares the company id, so a match by
    // company alone would pick the wrong one.
    Json other = Json::object();
    other["companyId"] = testing::kTarnelCompanyId;
    other["sourceProjectId"] = "another";
    Json mine = other;
    mine["sourceProjectId"] = testing::kTarnelProjectId;
    mine["connectionId"] = testing::kTarnelConnectionId;
    // The matching record is second, so the expected index is 1. An index of 0 would mean that the
    // first record of the company was taken.
    makeStore().saveGrants({ other, mine });
    std::optional<qsizetype> matching;
    qsizetype count = 0;
    actions->act = [&](ViewerTarnelBridgeService &bridge,
                       std::shared_ptr<ViewerTarnelBridgeRun> run, const QString &) {
        matching = run->matchingIndex();
        count = run->records().size();
        EXPECT_EQ(run->startAccount(), kAna);
        Json members = Json::object();
        members["status"] = "synced";
        return bridge.writeReceipt(run->envelope(), members);
    };
    ASSERT_TRUE(handled(*service, request(1, "sync")));
    EXPECT_EQ(matching, 1);
    EXPECT_EQ(count, 2);

    // Records it cannot read are answered as such, and stay as they were.
    QFile file(appData + u"/Ostrel/TarnelKorvane/dev/connections-v1.json"_s);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // This is well-formed JSON with an empty list of connections; it is the schemaVersion of 2
    // that has to make the records unreadable.
    file.write(R"({"schemaVersion":2,"connections":[]})");
    file.close();
    ASSERT_TRUE(handled(*service, request(2, "sync")));
    EXPECT_EQ(receipt(2).at("code"), "invalid_store");
    EXPECT_EQ(qStringFromJson(receipt(2).at("message")),
        u"Lokalna evidenca povezave Tarnel ni veljavna."_s);
    // Still the one call from the first request: records that cannot be read end the run before
    // the handler is reached.
    EXPECT_EQ(actions->calls.size(), 1u);
    EXPECT_EQ(cloud.watchers(), 0);
}

TEST_F(ViewerTarnelBridgeServiceTest, WithoutActionsALinkRequestIsNotAvailableNeverDone)
{
    // The null in the last place means that the service has no actions to pass a request to.
    auto service = std::make_unique<ViewerTarnelBridgeService>(
        makeStore(), &cloud, ViewerTarnelBridgeService::PageOperations{}, nullptr);
    ASSERT_TRUE(handled(*service, request(1, "connect")));
    EXPECT_EQ(receipt(1).at("code"), "cloud_unavailable");
    // And the page's operations, ungiven, say "not available" too.
    EXPECT_TRUE(service->isProjectBusy(u"p"_s));
    EXPECT_ANY_THROW(service->openRoom({}).waitForFinished());
    EXPECT_ANY_THROW(service->chooseConnection({}, {}).waitForFinished());
}

TEST_F(ViewerTarnelBridgeServiceTest, ARequestThatCannotBeReadIsRejectedAndOneOutsideGetsNothing)
{
    const auto service = makeService(&cloud);
    const QString path = request(1, "sync");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The JSON breaks off after the first member, so no id can be read from it. The receipt still
    // finds its name, because that comes from the request's file name.
    file.write("{\"schemaVersion\":1,");
    file.close();
    ASSERT_TRUE(handled(*service, path));
    EXPECT_EQ(receipt(1).at("status"), "error");
    EXPECT_EQ(qStringFromJson(receipt(1).at("message")), u"Zahteva povezave Tarnel ni veljavna."_s);

    const QString outside =
        appData + u"/"_s + QString::fromStdString(testing::tarnelRoomId(2)) + u".json"_s;
    // The content and the name are valid, so only the place can be the reason for the refusal. The
    // second call writes the request once more just to give its path, and the removal leaves no
    // request 2 in the folder.
    QFile::copy(request(2, "sync"), outside);
    QFile::remove(request(2, "sync"));
    // The run ends normally although nothing is answered: a path outside the folder is neither an
    // exception for the caller nor a reason to write a receipt.
    ASSERT_TRUE(handled(*service, outside));
    EXPECT_FALSE(QFile::exists(receiptPath(2)));
    EXPECT_TRUE(actions->calls.empty());
}

TEST(ViewerTarnelBridgeServiceArtifactTest, APackageForTheLinkIsOneByteToOneGibibyte)
{
    const struct
    {
        qint64 bytes;
        // Both ends are included: 1 byte and 1024 * 1024 * 1024 = 1073741824 bytes pass, and one
        // byte more is refused. Zero and negative sizes get the same code and message as a package
        // that is too large.
        bool accepted;
    } cases[] = { { 0, false }, { 1, true }, { 1073741824, true }, { 1073741825, false },
        { -1, false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        try {
            // Returning means the size is accepted. An exception of another type is not caught
            // here and fails the test.
            ViewerTarnelBridgeService::checkArtifactSize(c.bytes);
            EXPECT_TRUE(c.accepted);
        } catch (const ViewerTarnelBridgeException &failure) {
            EXPECT_FALSE(c.accepted);
            EXPECT_EQ(failure.code(), u"package_limit"_s);
            EXPECT_EQ(failure.message(),
                u"Paket Korvane je prevelik za Cloud. Obstoječi projekt ni bil spremenjen."_s);
        }
    }
}

} // namespace korvane::viewer_tarnel_bridge_service_test
