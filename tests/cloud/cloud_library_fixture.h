/*
 * Signs test accounts in and out through the real transport, client and session storage, with only
 * the HTTP layer faked. The constructor registers the auth routes before it hands the fake to the
 * client, then gives client, storage and verifier to the transport. Tests add further routes
 * through `http`, and signIn() and signOut() settle pending work before they return.
 */
#pragma once

#include "cloud/secure_gotrue_async_storage.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud_await.h"
#include "cloud_library_rows.h"
#include "fake_backend_http.h"

#include <QTemporaryDir>

namespace korvane::testing {

// A transport over an in-process backend that knows two accounts: "ana@example.com" is
// kOwnerId and any other e-mail is kOtherOwnerId. Each sign-in gets a token of its own.
struct CloudLibraryFixture
{
    QTemporaryDir root;
    // Not owned: the client inside `transport` owns the fake, so this pointer is valid only while
    // the transport lives.
    FakeBackendHttp *http = nullptr;
    std::unique_ptr<SupabaseViewerCloudTransport> transport;
    int tokens = 0;

    QString cacheRoot() const { return root.filePath(QStringLiteral("cache")); }

    static Json sessionFor(const QString &userId, const QString &token)
    {
        return Json{ { "access_token", token.toStdString() }, { "token_type", "bearer" },
            { "expires_in", 3600 }, { "refresh_token", (u"r-"_qs + token).toStdString() },
            { "user", Json{ { "id", userId.toStdString() }, { "email", "x@example.com" } } } };
    }

    CloudLibraryFixture()
    {
        auto fake = std::make_unique<FakeBackendHttp>();
        http = fake.get();
        http->routes.insert(u"POST /auth/v1/token"_qs, [this](const BackendHttpRequest &request) {
            const Json body = parseJson(request.body);
            // A body without an e-mail also counts as the other account. The password is not
            // looked at.
            const bool ana = body.value("email", std::string()) == "ana@example.com";
            // The first sign-in gets "t1" with refresh token "r-t1", the second "t2".
            return jsonReply(200,
                sessionFor(ana ? kOwnerId : kOtherOwnerId, u"t"_qs + QString::number(++tokens)));
        });
        http->routes.insert(u"POST /auth/v1/logout"_qs, [](const BackendHttpRequest &) {
            return BackendHttpReply{ 204, {} };
        });
        auto storage = ViewerSessionStorage::open(root.filePath(u"session"_qs), u"korvane.test"_qs);
        // The verifier refers to the storage object itself; moving the unique_ptr later leaves
        // that object in place.
        auto verifier =
            std::make_unique<SecureGotrueAsyncStorage>(*storage, u"korvane.test.pkce"_qs);
        // The clock stands still, so a session's age does not depend on the time of the run.
        auto client = std::make_unique<BackendClient>(
            std::move(fake), verifier.get(), [] { return qint64(1'700'000'000); });
        transport = SupabaseViewerCloudTransport::initialize(
            std::move(client), u"korvane.test.session"_qs, std::move(storage), std::move(verifier));
    }

    void signIn(const QString &email = u"ana@example.com"_qs)
    {
        await(transport->signIn(email, u"geslo"_qs));
        settle();
    }

    void signOut()
    {
        await(transport->signOut());
        settle();
    }
};

} // namespace korvane::testing
