#include "gateway/auth_routes.h"

#include "gateway/crypto.h"
#include "gateway/failure_replies.h"
#include "gateway/identity.h"

#include <QRegularExpression>

namespace korvane::server {
namespace {

std::string textMember(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

HttpReply badJson()
{
    return authFailure(400, "bad_json", "Could not parse request body as JSON");
}

HttpReply badToken()
{
    return authFailure(
        401, "bad_jwt", "invalid JWT: unable to parse or verify signature, token is malformed");
}

// A grant function's answer: a failure object, or a session made from the fresh tokens.
HttpReply sessionReply(
    const Json &answer, const QByteArray &accessToken, const QByteArray &refreshToken)
{
    if (answer.contains("error_code")) {
        return authFailure(
            answer.value("status", 400), answer.value("error_code", ""), answer.value("msg", ""));
    }
    return HttpReply::json(200,
        Json{ { "access_token", accessToken.toStdString() }, { "token_type", "bearer" },
            { "expires_in", answer.at("expires_in") }, { "expires_at", answer.at("expires_at") },
            { "refresh_token", refreshToken.toStdString() }, { "user", answer.at("user") } });
}

Json callJson(PgConnection &connection, const std::string &sql, const PgParams &params)
{
    return inTransaction(
        connection, [&] { return Json::parse(*connection.exec(sql, params).scalar()); });
}

Routed passwordGrant(const Json &body)
{
    const std::string email = textMember(body, "email");
    const std::string password = textMember(body, "password");
    if (email.empty() || password.empty()) {
        return Routed::now(authFailure(400, "validation_failed", "missing email or phone"));
    }
    return Routed::later([email, password](PgConnection &connection) {
        const QByteArray access = randomToken();
        const QByteArray refresh = randomToken();
        const Json answer = callJson(connection, "SELECT auth.password_grant($1, $2, $3, $4)::text",
            { email, password, sha256Hex(access), sha256Hex(refresh) });
        return sessionReply(answer, access, refresh);
    });
}

Routed refreshGrant(const Json &body)
{
    const std::string token = textMember(body, "refresh_token");
    if (token.empty() || token.size() > 512) {
        return Routed::now(authFailure(400, "validation_failed", "Refresh Token is missing"));
    }
    return Routed::later([token = QByteArray::fromStdString(token)](PgConnection &connection) {
        const QByteArray access = randomToken();
        const QByteArray refresh = randomToken();
        // Kept sealed with the used token, so that its holder can be given them again.
        const std::string sealed = sealWithSecret(token, access + ' ' + refresh);
        const Json answer = callJson(connection, "SELECT auth.refresh_grant($1, $2, $3, $4)::text",
            { sha256Hex(token), sha256Hex(access), sha256Hex(refresh), sealed });
        if (const auto successor = answer.find("sealed_successor"); successor != answer.end()) {
            const auto opened = openWithSecret(token, successor->get<std::string>());
            const QList<QByteArray> tokens = opened ? opened->split(' ') : QList<QByteArray>();
            if (tokens.size() != 2) {
                return internalError();
            }
            return sessionReply(answer, tokens[0], tokens[1]);
        }
        return sessionReply(answer, access, refresh);
    });
}

Routed signUp(const Json &body)
{
    const std::string email = textMember(body, "email");
    const std::string password = textMember(body, "password");
    const std::string challenge = textMember(body, "code_challenge");
    std::string method = textMember(body, "code_challenge_method");
    for (char &c : method) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    if (!challenge.empty() && method != "s256" && method != "plain") {
        return Routed::now(authFailure(400, "validation_failed", "Invalid code challenge method"));
    }
    if (challenge.size() > 128) {
        return Routed::now(authFailure(400, "validation_failed", "Invalid code challenge"));
    }
    return Routed::later([email, password, challenge, method](PgConnection &connection) {
        const QByteArray access = randomToken();
        const QByteArray refresh = randomToken();
        // The secret of the confirmation link its letter carries.
        const QByteArray confirmation = randomToken();
        const Json answer =
            callJson(connection, "SELECT auth.signup($1, $2, $3, $4, $5, $6, $7)::text",
                { email, password, challenge.empty() ? PgValue() : PgValue(challenge),
                    challenge.empty() ? PgValue() : PgValue(method), sha256Hex(access),
                    sha256Hex(refresh), confirmation.toStdString() });
        if (answer.contains("error_code")) {
            return sessionReply(answer, {}, {});
        }
        if (answer.contains("session")) {
            return sessionReply(answer.at("session"), access, refresh);
        }
        // Confirmation pending: the user without a session.
        return HttpReply::json(200, answer.at("user"));
    });
}

HttpReply confirmationPage(int status, const char *text)
{
    HttpReply reply;
    reply.status = status;
    reply.contentType = "text/plain; charset=utf-8";
    reply.body = QByteArray(text) + '\n';
    reply.headers.emplace_back("Cache-Control", "no-store");
    return reply;
}

// The link of a confirmation letter, opened in a browser: a page that says how it went.
Routed verifyEmail(const GatewayRequest &request)
{
    static const QRegularExpression tokenPattern(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    const QString token = request.query.queryItemValue(QStringLiteral("token"));
    const auto refused = [] {
        return confirmationPage(403,
            "Povezava za potrditev ni veljavna ali je že potekla. Za novo povezavo se v aplikaciji "
            "znova registrirajte s tem e-poštnim naslovom.");
    };
    if (request.query.queryItemValue(QStringLiteral("type")) != u"signup"
        || !tokenPattern.match(token).hasMatch()) {
        return Routed::now(refused());
    }
    return Routed::later([token = token.toLatin1(), refused](PgConnection &connection) {
        const Json answer =
            callJson(connection, "SELECT auth.verify_email($1)::text", { sha256Hex(token) });
        if (answer.contains("error_code")) {
            return refused();
        }
        return confirmationPage(
            200, "E-poštni naslov je potrjen. Zdaj se prijavite v aplikaciji Korvane.");
    });
}

Routed currentUser(const GatewayRequest &request)
{
    const QByteArray token = request.bearerToken();
    return Routed::later([token](PgConnection &connection) {
        const auto identity = identityForToken(connection, token);
        return identity ? HttpReply::json(200, identity->user) : badToken();
    });
}

Routed logout(const GatewayRequest &request)
{
    const QByteArray token = request.bearerToken();
    std::string scope = request.query.queryItemValue(QStringLiteral("scope")).toStdString();
    if (scope.empty()) {
        scope = "global";
    }
    if (scope != "global" && scope != "local" && scope != "others") {
        return Routed::now(authFailure(400, "validation_failed", "Invalid scope"));
    }
    return Routed::later([token, scope](PgConnection &connection) {
        const bool ended = inTransaction(connection, [&] {
            return connection.exec("SELECT auth.logout($1, $2)", { sha256Hex(token), scope })
                       .scalar()
                == "t";
        });
        return ended ? HttpReply::empty(204) : badToken();
    });
}

} // namespace

std::string createUser(
    PgConnection &connection, const std::string &email, const std::string &password, bool confirmed)
{
    return *connection
                .exec("SELECT (auth.create_user($1, $2, $3)).id::text",
                    { email, password, confirmed ? "true" : "false" })
                .scalar();
}

Routed routeAuth(const GatewayRequest &request, const QString &rest)
{
    if (rest == u"user" && request.method == "GET") {
        return currentUser(request);
    }
    if (rest == u"logout" && request.method == "POST") {
        return logout(request);
    }
    if (rest == u"verify" && request.method == "GET") {
        return verifyEmail(request);
    }
    const bool isToken = rest == u"token" && request.method == "POST";
    const bool isSignUp = rest == u"signup" && request.method == "POST";
    if (!isToken && !isSignUp) {
        return Routed::now(authFailure(404, "not_found", "Not found"));
    }
    const auto body = parseObjectBody(request.body);
    if (!body) {
        return Routed::now(badJson());
    }
    if (isSignUp) {
        return signUp(*body);
    }
    const QString grant = request.query.queryItemValue(QStringLiteral("grant_type"));
    if (grant == u"password") {
        return passwordGrant(*body);
    }
    if (grant == u"refresh_token") {
        return refreshGrant(*body);
    }
    return Routed::now(authFailure(400, "unsupported_grant_type", "unsupported_grant_type"));
}

} // namespace korvane::server
