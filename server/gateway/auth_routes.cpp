#include "gateway/auth_routes.h"

#include "gateway/crypto.h"
#include "gateway/email_address.h"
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

// Who asked, for the limits on sign-up letters and the sign-ups a sign-in or a confirmation
// checks: the address the front saw (it sets X-Real-IP on every request it passes on, over
// whatever the client sent), or the peer where nothing stands between; an IPv6 client by its
// /64, the block one line or machine holds.
std::string clientOf(const GatewayRequest &request)
{
    QHostAddress address(QString::fromLatin1(request.header("x-real-ip")));
    if (address.isNull()) {
        address = request.peer;
    }
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    if (isIPv4) {
        return QHostAddress(ipv4).toString().toStdString();
    }
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        Q_IPV6ADDR bytes = address.toIPv6Address();
        std::fill(std::begin(bytes.c) + 8, std::end(bytes.c), quint8(0));
        return QHostAddress(bytes).toString().toStdString() + "/64";
    }
    return address.toString().toStdString();
}

Routed passwordGrant(const GatewayRequest &request, const Json &body)
{
    const std::string email = textMember(body, "email");
    const std::string password = textMember(body, "password");
    if (email.empty() || password.empty()) {
        return Routed::now(authFailure(400, "validation_failed", "missing email or phone"));
    }
    // An account is kept under its address's canonical form (the mailbox), except one stored
    // before in another form whose mailbox another account keeps: that one signs in with the
    // text it is stored under, and with the mailbox after the keeper. A text of no mailbox
    // finds only the account stored under it.
    const auto canonical = canonicalEmailAddress(QString::fromStdString(email));
    const PgValue mailbox = canonical ? PgValue(canonical->toStdString()) : PgValue();
    // A password of a sign-up the same client made is told to confirm the address first.
    const std::string client = clientOf(request);
    return Routed::later([email, mailbox, password, client](PgConnection &connection) {
        const QByteArray access = randomToken();
        const QByteArray refresh = randomToken();
        const Json answer =
            callJson(connection, "SELECT auth.password_grant($1, $2, $3, $4, $5, $6)::text",
                { email, mailbox, password, sha256Hex(access), sha256Hex(refresh), client });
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

Routed signUp(const GatewayRequest &request, const Json &body)
{
    const auto email = canonicalEmailAddress(QString::fromStdString(textMember(body, "email")));
    if (!email) {
        return Routed::now(authFailure(
            400, "validation_failed", "Unable to validate email address: invalid format"));
    }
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
    return Routed::later([email = email->toStdString(), password, challenge, method,
                             client = clientOf(request)](PgConnection &connection) {
        const QByteArray access = randomToken();
        const QByteArray refresh = randomToken();
        // The secret of the confirmation link its letter carries.
        const QByteArray confirmation = randomToken();
        const Json answer =
            callJson(connection, "SELECT auth.signup($1, $2, $3, $4, $5, $6, $7, $8)::text",
                { email, password, challenge.empty() ? PgValue() : PgValue(challenge),
                    challenge.empty() ? PgValue() : PgValue(method), sha256Hex(access),
                    sha256Hex(refresh), confirmation.toStdString(), client });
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

HttpReply refusedLink()
{
    return confirmationPage(403,
        "Povezava za potrditev ni veljavna ali je že potekla. Za novo povezavo se v aplikaciji "
        "znova registrirajte s tem e-poštnim naslovom.");
}

// The page a confirmation link opens: what confirming does, and the password field that does
// it. Opening it changes nothing, so a mail filter that follows links confirms nothing.
HttpReply confirmationForm(int status, const QString &address, const QString &notice = {})
{
    const QString page =
        u"<!DOCTYPE html>\n<html lang=\"sl\"><head><meta charset=\"utf-8\">"
        u"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        u"<title>Potrditev e-po\u0161tnega naslova \u2013 Korvane</title></head><body>\n"
        u"<h1>Potrditev e-po\u0161tnega naslova</h1>\n<p>Potrjujete, da je naslov <strong>"_qs
        + address.toHtmlEscaped()
        + u"</strong> va\u0161. Vpi\u0161ite geslo, ki ste ga izbrali ob registraciji v "
          u"aplikaciji Korvane: ra\u010dun s tem naslovom dobi to geslo, z njim pa tudi vse, kar "
          u"drugi delijo s tem naslovom.</p>\n"_qs
        + (notice.isEmpty() ? QString() : u"<p role=\"alert\">"_qs + notice + u"</p>\n"_qs)
        + u"<form method=\"post\"><label>Geslo <input type=\"password\" name=\"password\" "
          u"autocomplete=\"current-password\" required></label> "
          u"<button type=\"submit\">Potrdi naslov</button></form>\n"
          u"<p>\u010ce se s tem naslovom niste registrirali vi, strani ne izpolnite.</p>\n"
          u"</body></html>\n"_qs;
    HttpReply reply;
    reply.status = status;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = page.toUtf8();
    reply.headers.emplace_back("Cache-Control", "no-store");
    // The link's secret is in the page's address: it goes nowhere else.
    reply.headers.emplace_back("Referrer-Policy", "no-referrer");
    reply.headers.emplace_back("Content-Security-Policy",
        "default-src 'none'; form-action 'self'; frame-ancestors 'none'");
    return reply;
}

// The password a form sends ("password=…", form-encoded: "+" is a space).
std::optional<QString> formPassword(const QByteArray &body)
{
    QByteArray encoded = body;
    encoded.replace('+', "%20");
    const QUrlQuery form(QString::fromUtf8(encoded));
    if (!form.hasQueryItem(QStringLiteral("password"))) {
        return std::nullopt;
    }
    const QString password = form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
    if (password.contains(QChar(0))) {
        return std::nullopt;
    }
    return password;
}

// A confirmation letter's link, opened in a browser (GET: the page) and its form sent (POST:
// the typed password confirms the link's own sign-up, or the newest one the sending client
// made of the address, when it is that sign-up's password).
Routed verifyEmail(const GatewayRequest &request)
{
    static const QRegularExpression tokenPattern(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    const QString token = request.query.queryItemValue(QStringLiteral("token"));
    if (request.query.queryItemValue(QStringLiteral("type")) != u"signup"
        || !tokenPattern.match(token).hasMatch()) {
        return Routed::now(refusedLink());
    }
    const std::string tokenHash = sha256Hex(token.toLatin1());
    if (request.method == "GET") {
        return Routed::later([tokenHash](PgConnection &connection) {
            connection.declareReadOnly();
            const PgValue address =
                connection.exec("SELECT auth.confirmation_address($1)", { tokenHash }).scalar();
            return address ? confirmationForm(200, QString::fromStdString(*address))
                           : refusedLink();
        });
    }
    const std::optional<QString> password = formPassword(request.body);
    const std::string client = clientOf(request);
    return Routed::later([tokenHash, password, client](PgConnection &connection) {
        return inTransaction(connection, [&] {
            const PgValue address =
                connection.exec("SELECT auth.confirmation_address($1)", { tokenHash }).scalar();
            if (!address) {
                return refusedLink();
            }
            const Json answer = Json::parse(
                *connection
                     .exec("SELECT auth.confirm_email($1, $2, $3)::text",
                         { tokenHash, password.value_or(QString()).toStdString(), client })
                     .scalar());
            if (answer.value("error_code", "") == "invalid_credentials") {
                return confirmationForm(400, QString::fromStdString(*address),
                    u"To ni geslo registracije, za katero je bilo poslano to sporo\u010dilo, "
                    u"niti zadnje registracije s tem naslovom z va\u0161e naprave. "
                    u"Vpi\u0161ite geslo, ki ste ga izbrali v aplikaciji, stran odprite na "
                    u"napravi, s katero ste se registrirali, ali se v aplikaciji registrirajte "
                    u"znova."_qs);
            }
            if (answer.contains("error_code")) {
                return refusedLink();
            }
            return confirmationPage(200,
                "E-poštni naslov je potrjen. Zdaj se v aplikaciji Korvane prijavite s tem "
                "geslom.");
        });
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
        // The protocol's default: a caller that names no scope ends every session of the
        // account. The viewer names "local" (server/README.md).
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
    if (rest == u"verify" && (request.method == "GET" || request.method == "POST")) {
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
        return signUp(request, *body);
    }
    const QString grant = request.query.queryItemValue(QStringLiteral("grant_type"));
    if (grant == u"password") {
        return passwordGrant(request, *body);
    }
    if (grant == u"refresh_token") {
        return refreshGrant(*body);
    }
    return Routed::now(authFailure(400, "unsupported_grant_type", "unsupported_grant_type"));
}

} // namespace korvane::server
