// The request service over the real cloud service and gateway: "capabilities" and
// "needs_sign_in" signed out, an action carried out as the signed-in account with a real call,
// and a sign-out or another account's sign-in during that call failing the next checkpoint.
#include "bridge_service_fakes.h"
#include "cloud/cloud_await.h"
#include "cloud/cloud_client_machine.h"
#include "platform/app_paths.h"
#include "support/tarnel_request_builder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace korvane::viewer_tarnel_bridge_service_end_to_end_test {
namespace {

using namespace korvane::testing;
using namespace Qt::StringLiterals;

// The second account, created on the test server with the same password as the first.
const QString kBorEmail = u"bor@example.com"_s;

// Ana's machine with its bridge folder, and the service over her cloud service.
struct BridgeMachine : ClientMachine
{
    // The base class is complete by now, so start() and home can be used here. The service takes a
    // plain pointer to cloud and is therefore declared after it, which also means it is destroyed
    // first.
    std::unique_ptr<ViewerCloudService> cloud = start();
    // Shared with the service, so a test can set what an action does and read which calls arrived.
    std::shared_ptr<FakeBridgeActions> actions = std::make_shared<FakeBridgeActions>();
    QString appData = QDir(home.path()).canonicalPath();
    ViewerTarnelBridgeService service{
        ViewerTarnelBridgeStore(AppPaths(PathPolicy::portable(), appData)), cloud.get(), {}, actions
    };

    QString requests() const { return appData + u"/Ostrel/TarnelKorvane/dev/requests"_s; }
    QString request(int number, const std::string &action)
    {
        // The requests folder has to exist before the file is opened, as QFile does not create it.
        service.store().initialize();
        // The same id goes into the file name and into "requestId", and receipt() finds the answer
        // by it.
        const std::string id = tarnelRoomId(number);
        const QString path = requests() + u'/' + QString::fromStdString(id) + u".json"_s;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(
            TarnelRequestBuilder::valid(action).with("requestId", id).text()));
        return path;
    }
    Json receipt(int number) const
    {
        QFile file(
            requests() + u'/' + QString::fromStdString(tarnelRoomId(number)) + u".receipt.json"_s);
        // A missing receipt gives a default Json value, so a test fails at the member it looks
        // for.
        return file.open(QIODevice::ReadOnly) ? parseJson(file.readAll()) : Json();
    }
};

// The action asks the backend as the run's account, then passes the checkpoint after it;
// `during` runs, and ends, while the call is out.
void actThroughTheBackend(BridgeMachine &machine, std::function<void()> during)
{
    // `during` is copied because the action runs later, after this function has returned.
    machine.actions->act = [&machine, during](ViewerTarnelBridgeService &service,
                               std::shared_ptr<ViewerTarnelBridgeRun> run, const QString &) {
        run->accountCheck();
        QFuture<bool> asked = run->cloud()->isViewerAdmin();
        if (during) {
            during();
        }
        // The continuation is attached only after `during` has ended, so its checkpoint sees the
        // account change even if the call was answered earlier. The promise is shared because the
        // continuation finishes it after this action has returned its future.
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        // Taking the future and not its value lets the continuation run for a failed call too;
        // otherwise the promise would stay unfinished and the waiting test with it.
        asked.then(&machine.service, [run, &service, promise](QFuture<bool> done) {
            try {
                run->accountCheck(); // an account change outranks what the call answered
                // Rethrows a failure of the call, which the catch below passes on through the
                // promise.
                done.waitForFinished();
                Json members = Json::object();
                members["status"] = "synced";
                members["account"] = run->startAccount().email.toStdString();
                // Waits for the write, so a receipt that could not be written fails the action as
                // well.
                service.writeReceipt(run->envelope(), members).waitForFinished();
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return promise->future();
    };
}

TEST(ViewerTarnelBridgeServiceEndToEnd, SignedOutOnlyCapabilitiesAreAnswered)
{
    BridgeMachine machine;
    await(machine.service.handle(machine.request(1, "capabilities"), true));
    EXPECT_EQ(machine.receipt(1).at("status"), "synced");
    await(machine.service.handle(machine.request(2, "health"), false));
    EXPECT_EQ(machine.receipt(2).at("code"), "needs_sign_in");
    // Holds for both requests: "capabilities" is answered without an action, and "health" is
    // stopped before it reaches one.
    EXPECT_TRUE(machine.actions->calls.empty());
}

TEST(ViewerTarnelBridgeServiceEndToEnd, AnActionRunsAsTheSignedInAccount)
{
    BridgeMachine machine;
    await(machine.cloud->signIn(kEmail, kPassword));
    actThroughTheBackend(machine, {});
    await(machine.service.handle(machine.request(1, "health"), true));
    EXPECT_EQ(machine.receipt(1).at("status"), "synced");
    EXPECT_EQ(machine.receipt(1).at("account"), kEmail.toStdString());
}

TEST(ViewerTarnelBridgeServiceEndToEnd, ASignOutOrAnotherAccountDuringTheCallFailsTheCheckpoint)
{
    BridgeMachine machine;
    machine.server.createUser(kBorEmail, kPassword);
    struct Case
    {
        const char *name;
        std::function<void()> during;
    };
    // The second case ends with the account it began with, so comparing the current account with
    // the starting one would find no difference. The checkpoint has to notice that a change took
    // place in between.
    const Case cases[] = {
        { "sign-out", [&] { await(machine.cloud->signOut()); } },
        { "another account, then Ana again",
            [&] {
                await(machine.cloud->signOut());
                await(machine.cloud->signIn(kBorEmail, kPassword));
                await(machine.cloud->signOut());
                await(machine.cloud->signIn(kEmail, kPassword));
            } },
    };
    int number = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        await(machine.cloud->signIn(kEmail, kPassword));
        // Proves that the change really ran within the action, so the receipt below is not the
        // result of an earlier refusal.
        bool switched = false;
        actThroughTheBackend(machine, [&] {
            c.during();
            switched = true;
        });
        QFuture<void> run = machine.service.handle(machine.request(number, "sync"), false);
        // The failed checkpoint ends as a receipt and not as an exception from the run, so this
        // wait must return normally.
        await(run);
        EXPECT_TRUE(switched);
        EXPECT_EQ(machine.receipt(number).at("status"), "pending");
        EXPECT_EQ(machine.receipt(number).at("code"), "account_mismatch");
        EXPECT_EQ(qStringFromJson(machine.receipt(number).at("message")),
            u"Račun Korvane se je spremenil. Povezavo ponovno preveri."_s);
        settle();
        // The first case ends signed out and the second signed in; each round has to start signed
        // out, since it begins with a sign-in.
        if (machine.cloud->account()) {
            await(machine.cloud->signOut());
        }
        // A new number gives the next round its own request and receipt files, so it cannot read
        // the receipt of the round before.
        ++number;
    }
}

} // namespace
} // namespace korvane::viewer_tarnel_bridge_service_end_to_end_test
