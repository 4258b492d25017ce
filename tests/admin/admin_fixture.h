#pragma once

#include "cloud/cloud_library_fixture.h"

#include <QFuture>

#include <gtest/gtest.h>

#include <optional>

namespace korvane::testing {

// A transport over the in-process backend, signed in as "ana@example.com" (kOwnerId), whose
// sign-in service confirms every token's user as that account.
struct AdminFixture : CloudLibraryFixture
{
    QString confirmedUser = kOwnerId;

    AdminFixture()
    {
        http->routes.insert(u"GET /auth/v1/user"_qs, [this](const BackendHttpRequest &) {
            return jsonReply(
                200, Json{ { "id", confirmedUser.toStdString() }, { "email", "ana@example.com" } });
        });
        signIn();
    }

    std::function<quint64()> generation()
    {
        return [this] { return transport->sessionGeneration(); };
    }

    // Answers every call of the procedure or function with `reply`.
    void answerRpc(const QString &name, std::function<BackendHttpReply()> reply)
    {
        http->routes.insert(u"POST /rest/v1/rpc/"_qs + name,
            [reply = std::move(reply)](const BackendHttpRequest &) { return reply(); });
    }
    void answerFunction(const QString &name, std::function<BackendHttpReply()> reply)
    {
        http->routes.insert(u"POST /functions/v1/"_qs + name,
            [reply = std::move(reply)](const BackendHttpRequest &) { return reply(); });
    }

    int calls(const QString &methodAndPath) const { return http->count(methodAndPath); }
    Json lastBody() const { return parseJson(http->requests.last().body); }
};

// The kind of the failure `future` ends with, or none when it gives a value or another failure.
template <typename Exception, typename T>
std::optional<decltype(std::declval<Exception>().failure())> failureOf(QFuture<T> future)
{
    try {
        await(future);
    } catch (const Exception &failure) {
        return failure.failure();
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace korvane::testing
