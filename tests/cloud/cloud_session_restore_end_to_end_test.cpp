// The start's restore of a stored session against the real gateway behind its front, when
// many apps behind one address start together.
#include "cloud/backend_client_failures.h"
#include "cloud/backend_session.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud/viewer_cloud_configuration.h"
#include "cloud/viewer_cloud_service.h"
#include "cloud/viewer_session_storage.h"
#include "cloud_await.h"
#include "cloud_client_machine.h"
#include "support/cloud_test_server.h"
#include "support/event_waits.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace korvane::cloud_session_restore_end_to_end_test {
namespace {

using testing::CloudTestServer;
using testing::kEmail;
using testing::kNamespace;
using testing::kPassword;
using testing::kSessionKey;

// One app on its own machine, all of them behind the test's one address.
struct StartingApp
{
    QTemporaryDir home;
    QString storedAccessToken;
    std::unique_ptr<ViewerCloudService> service;
    QObject context;
    QList<std::optional<ViewerCloudAccount>> accountsShown; // after its start

    // Stores a session of the user, as the app's last run left it, whose token has expired
    // since.
    void storeExpiredSession(const CloudTestServer &server)
    {
        const testing::TestJson answer = server.signInAtGateway(kEmail, kPassword);
        BackendSession stored =
            BackendSession::fromJson(parseJson(QByteArray::fromStdString(answer.dump())),
                QDateTime::currentSecsSinceEpoch());
        stored.expiresAt = QDateTime::currentSecsSinceEpoch() - 60;
        storedAccessToken = stored.accessToken;
        const auto storage = ViewerSessionStorage::open(
            ViewerCloudConfiguration::secureSessionFolder(environment(server).paths), kNamespace);
        storage->write(kSessionKey, QString::fromStdString(writeJson(stored.toJson())));
    }

    ViewerCloudEnvironment environment(const CloudTestServer &server) const
    {
        return testing::cloudEnvironmentIn(server, QDir(home.path()));
    }

    void start(const CloudTestServer &server)
    {
        service = ViewerCloudConfiguration::initializeIfConfigured(
            testing::cloudSettingsOf(server), environment(server));
        QObject::connect(&service->transport(), &SupabaseViewerCloudTransport::accountChanged,
            &context, [this](const std::optional<ViewerCloudAccount> &account) {
                accountsShown.append(account);
            });
    }

    bool hasRestored() const
    {
        const auto &session = service->transport().client().auth().currentSession();
        return !session || session->accessToken != storedAccessToken;
    }
};

// Forty apps behind one address (an office, a school) start together, each with the session its
// last run stored and whose token has expired since: every start refreshes through the front at
// once, and every window ends signed in with a new token, none shown signed out on the way.
TEST(CloudSessionRestoreEndToEnd, FortyAppsStartingTogetherBehindOneAddressStartSignedIn)
{
    CloudTestServer server;
    const QString userId = server.createUser(kEmail, kPassword);
    constexpr int kApps = 40;
    std::vector<std::unique_ptr<StartingApp>> apps;
    for (int index = 0; index < kApps; ++index) {
        apps.push_back(std::make_unique<StartingApp>());
        apps.back()->storeExpiredSession(server);
    }
    for (const auto &app : apps) {
        app->start(server);
        ASSERT_TRUE(app->service->account()) << "the stored account is shown while it is restored";
    }

    ASSERT_TRUE(testing::runUntil(
        [&] {
            return std::all_of(
                apps.begin(), apps.end(), [](const auto &app) { return app->hasRestored(); });
        },
        60'000));
    testing::settle();
    int signedIn = 0;
    for (const auto &app : apps) {
        const std::optional<ViewerCloudAccount> account = app->service->account();
        signedIn += account && account->id == userId ? 1 : 0;
        EXPECT_TRUE(app->accountsShown.isEmpty()) << "a window was shown signed out";
    }
    EXPECT_EQ(signedIn, kApps);
}

// The front's refusal of a client beyond its allowance tells the client when to ask again,
// which a restore waits for.
TEST(CloudSessionRestoreEndToEnd, TheFrontsRefusalTellsTheClientWhenToAskAgain)
{
    testing::ClientMachine machine;
    auto service = machine.start();
    std::optional<BackendAuthFailure> refusal;
    for (int attempt = 0; attempt < 30 && !refusal; ++attempt) {
        try {
            testing::await(service->signIn(kEmail, QStringLiteral("ugibam")));
        } catch (const BackendAuthFailure &failure) {
            if (failure.status() == 429) {
                refusal = failure;
            }
        }
    }
    ASSERT_TRUE(refusal) << "the front let 30 guesses through";
    EXPECT_EQ(refusal->errorCode(), u"over_request_rate_limit");
    EXPECT_EQ(refusal->retryAfter(), std::chrono::seconds(2));
}

} // namespace
} // namespace korvane::cloud_session_restore_end_to_end_test
