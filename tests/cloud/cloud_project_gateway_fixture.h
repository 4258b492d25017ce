#pragma once

#include "cloud/viewer_cloud_service.h"
#include "cloud_library_fixture.h"

namespace korvane::testing {

// The facade over an in-process backend whose sign-in service knows the user of every token
// it gave out, so that calls on the guarded path pass its user check.
struct CloudServiceFixture : CloudLibraryFixture
{
    std::unique_ptr<ViewerCloudService> service;
    QHash<QString, QString> userOfToken;

    CloudServiceFixture()
    {
        http->routes.insert(u"POST /auth/v1/token"_qs, [this](const BackendHttpRequest &request) {
            const bool ana =
                parseJson(request.body).value("email", std::string()) == "ana@example.com";
            const QString token = u"t"_qs + QString::number(++tokens);
            userOfToken.insert(token, ana ? kOwnerId : kOtherOwnerId);
            return jsonReply(200, sessionFor(userOfToken.value(token), token));
        });
        http->routes.insert(u"GET /auth/v1/user"_qs, [this](const BackendHttpRequest &request) {
            const QString token = QString::fromUtf8(request.header("Authorization")).mid(7);
            return jsonReply(200, Json{ { "id", userOfToken.value(token).toStdString() } });
        });
        service = std::make_unique<ViewerCloudService>(
            std::move(transport), [this] { return cacheRoot(); });
    }

    void signInAs(const QString &email = u"ana@example.com"_qs)
    {
        await(service->signIn(email, u"geslo"_qs));
        settle();
    }

    // The body of the last request to the route.
    Json lastBody(const QString &methodAndPath) const
    {
        for (qsizetype index = http->requests.size() - 1; index >= 0; --index) {
            const BackendHttpRequest &request = http->requests[index];
            if (QString::fromLatin1(request.method) + u' ' + request.path == methodAndPath) {
                return parseJson(request.body);
            }
        }
        return Json();
    }
};

// The keys of an object in their order.
inline QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (const auto &[key, value] : object.items()) {
        keys.append(QString::fromStdString(key));
    }
    return keys;
}

inline BackendHttpReply restRefusal(int status, const char *code)
{
    return jsonReply(status, Json{ { "code", code }, { "message", "refused" } });
}

} // namespace korvane::testing
