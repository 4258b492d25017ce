/*
 * Turns a signed-in session into its stored JSON and reads it back, also from a fresh token
 * answer. Writing gives an absolute expiry, while reading accepts an absolute or a relative one.
 * The required texts go through requiredText, and the first broken rule throws, so a caller gets a
 * complete session or an exception.
 */
#include "cloud/backend_session.h"

#include "base/failure.h"

namespace korvane {

namespace {

QString requiredText(const Json &object, const char *key)
{
    // A missing key, a value that is not a text and an empty text are refused alike.
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string() || found->get<std::string>().empty()) {
        throw FormatException(
            QStringLiteral("Sign-in session lacks ") + QLatin1String(key) + QStringLiteral("."));
    }
    return qStringFromJson(*found);
}

} // namespace

Json BackendSession::toJson() const
{
    Json user = Json::object();
    user["id"] = jsonString(this->user.id);
    // The key is left out without an email, so reading the form back leaves it unset too.
    if (this->user.email) {
        user["email"] = jsonString(*this->user.email);
    }
    Json value = Json::object();
    value["access_token"] = jsonString(accessToken);
    value["token_type"] = "bearer";
    value["expires_at"] = expiresAt;
    value["refresh_token"] = jsonString(refreshToken);
    value["user"] = std::move(user);
    return value;
}

BackendSession BackendSession::fromJson(const Json &value, qint64 nowSeconds)
{
    if (!value.is_object()) {
        throw FormatException(QStringLiteral("Sign-in session is not an object."));
    }
    BackendSession session;
    session.accessToken = requiredText(value, "access_token");
    session.refreshToken = requiredText(value, "refresh_token");
    const auto expiresAt = value.find("expires_at");
    const auto expiresIn = value.find("expires_in");
    // An integer expires_at wins when both are given. Otherwise expires_in counts from nowSeconds:
    // 3600 read at 1000 gives 4600.
    if (expiresAt != value.end() && expiresAt->is_number_integer()) {
        session.expiresAt = expiresAt->get<qint64>();
    } else if (expiresIn != value.end() && expiresIn->is_number_integer()) {
        session.expiresAt = nowSeconds + expiresIn->get<qint64>();
    } else {
        throw FormatException(QStringLiteral("Sign-in session lacks its expiry."));
    }
    const auto user = value.find("user");
    if (user == value.end()) {
        throw FormatException(QStringLiteral("Sign-in session lacks its user."));
    }
    session.user = backendUserFromJson(*user);
    return session;
}

BackendUser backendUserFromJson(const Json &value)
{
    if (!value.is_object()) {
        throw FormatException(QStringLiteral("Sign-in user is not an object."));
    }
    BackendUser user;
    user.id = requiredText(value, "id");
    const auto email = value.find("email");
    // The email is optional: an absent, empty or non-text one leaves the field unset instead of
    // failing the user.
    if (email != value.end() && email->is_string() && !email->get<std::string>().empty()) {
        user.email = qStringFromJson(*email);
    }
    return user;
}

} // namespace korvane
