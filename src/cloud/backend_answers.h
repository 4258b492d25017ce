#pragma once

#include "base/json.h"
#include "cloud/backend_http.h"

namespace korvane {

// Reading the backend's answers: a JSON body, or the typed failure of an error status.

// The body as JSON; an empty body is null. Throws FormatException for a body that is not JSON.
Json backendJsonOf(const BackendHttpReply &reply);

// The sign-in service's error ({"code", "error_code", "msg"}) as a BackendAuthFailure.
std::exception_ptr backendAuthFailureOf(const BackendHttpReply &reply);
// The REST layer's error ({"code", "message", "details", "hint"}) as a BackendRestFailure.
std::exception_ptr backendRestFailureOf(const BackendHttpReply &reply);

// The "Authorization" value that carries a user's bearer token.
inline QByteArray bearerHeader(const QString &accessToken)
{
    return QByteArrayLiteral("Bearer ") + accessToken.toUtf8();
}

inline bool isSuccessStatus(int status)
{
    return status >= 200 && status < 300;
}

} // namespace korvane
