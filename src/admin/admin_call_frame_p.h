#pragma once

#include "base/json.h"
#include "base/shared_future.h"

#include <QFuture>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>

namespace korvane {

class BackendClient;

// The frame of one call of the account administration and the app invitations: the session
// (user, token and the transport's account generation) noted at the start, the sign-in
// service's word on the token's user, the request, and a currency check after it and before
// any failure is reported, so that an answer for a session that ended never arrives.
struct AdminCallFrame
{
    struct Failures
    {
        std::function<std::exception_ptr()> signInRequired;
        std::function<std::exception_ptr()> accountChanged;
        // What a failure of the user check or the request becomes, the session being current;
        // `sent` tells whether the request was handed to the backend client.
        std::function<std::exception_ptr(const std::exception_ptr &failure, bool sent)> map;
    };
    // Runs the request with the session's token; it calls `markSent` right before it hands
    // its request to the backend client.
    using Request = std::function<QFuture<Json>(
        const QString &accessToken, const std::function<void()> &markSent)>;

    // Runs `request` in the frame and gives its answer, or the mapped failure.
    static QFuture<Json> run(BackendClient &client, std::function<quint64()> accountGeneration,
        Failures failures, Request request);
};

} // namespace korvane
