#pragma once

#include "base/json.h"

#include <QString>

#include <optional>

namespace korvane {

// The user a session belongs to, as the sign-in service describes it.
struct BackendUser
{
    QString id;
    std::optional<QString> email;

    bool operator==(const BackendUser &) const = default;
};

// A signed-in session: bearer token, its single-use refresh token and when the bearer token
// expires (seconds since the epoch, UTC).
struct BackendSession
{
    QString accessToken;
    QString refreshToken;
    qint64 expiresAt = 0;
    BackendUser user;

    bool operator==(const BackendSession &) const = default;

    // The client's stored form, {"access_token", "token_type", "expires_at", "refresh_token",
    // "user": {"id", "email"}}.
    Json toJson() const;
    // Reads the stored form or the sign-in service's token answer (which may give
    // "expires_in" instead of "expires_at"; `nowSeconds` turns it into a time). Throws
    // FormatException when a token or the user id is missing.
    static BackendSession fromJson(const Json &value, qint64 nowSeconds);
};

// Reads the service's user object ({"id", "email", ...}); throws FormatException without an id.
BackendUser backendUserFromJson(const Json &value);

} // namespace korvane
