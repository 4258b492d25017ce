#pragma once

#include "base/json.h"
#include "cloud/backend_http.h"
#include "cloud/cloud_future.h"

#include <QHash>
#include <QTimer>

#include <functional>

namespace korvane::testing {

// An in-process backend: routes by "METHOD path" to handlers, and records every request.
// An unknown route answers 404; a handler that throws fails the request with that failure
// (a time-out, a broken connection).
class FakeBackendHttp : public BackendHttp
{
public:
    using Handler = std::function<BackendHttpReply(const BackendHttpRequest &)>;

    QHash<QString, Handler> routes;
    QList<BackendHttpRequest> requests;
    bool closed = false;
    // Answers on a later turn of the event loop, as a network would, instead of at once.
    bool deferReplies = false;

    QFuture<BackendHttpReply> send(const BackendHttpRequest &request) override
    {
        requests.append(request);
        const auto route =
            routes.constFind(QString::fromLatin1(request.method) + u' ' + request.path);
        if (route == routes.constEnd()) {
            return QtFuture::makeReadyFuture(BackendHttpReply{ 404, QByteArray() });
        }
        if (deferReplies) {
            SharedPromise<BackendHttpReply> promise;
            QTimer::singleShot(0, [promise, handler = *route, request] {
                try {
                    promise.resolve(handler(request));
                } catch (...) {
                    promise.fail(std::current_exception());
                }
            });
            return promise.future();
        }
        try {
            return QtFuture::makeReadyFuture((*route)(request));
        } catch (...) {
            return failedFuture<BackendHttpReply>(std::current_exception());
        }
    }
    void close() override { closed = true; }

    int count(const QString &methodAndPath) const
    {
        int found = 0;
        for (const auto &request : requests) {
            found += QString::fromLatin1(request.method) + u' ' + request.path == methodAndPath;
        }
        return found;
    }
};

inline BackendHttpReply jsonReply(int status, const Json &body)
{
    return BackendHttpReply{ status, writeJsonBytes(body) };
}

} // namespace korvane::testing
