/*
 * Holds the current session of an account, keeps its tokens fresh and tells listeners of changes.
 * Sign-in, sign-up, refresh and restore send requests whose answers end in adopt(), which stores
 * the session, sets the refresh timer and emits the event. Since answers arrive later, a refresh
 * compares refresh tokens before it changes anything, so it cannot overwrite a session decided
 * meanwhile. A stored session that needs refreshing is held as current but not announced until its
 * restore is settled. After dispose() no event goes out.
 */
#include "cloud/backend_auth_client.h"

#include "base/failure.h"
#include "cloud/backend_answers.h"
#include "cloud/backend_client_failures.h"
#include "cloud/cloud_future.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>

namespace korvane {

namespace {

constexpr auto kSignInTimeout = std::chrono::seconds(30);
// 32 random bytes: 43 characters of base64url, inside the 43 to 128 that PKCE asks for.
constexpr int kVerifierBytes = 32;

// The URL-safe alphabet without "=" padding, the form PKCE asks for in the challenge.
QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QString newCodeVerifier()
{
    // Left uninitialized because the next line fills every byte from the system's secure
    // generator.
    QByteArray bytes(kVerifierBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(base64Url(bytes));
}

// Hashes the verifier's text, not the 32 bytes behind it, since a service checking the pair sees
// only the text.
QString codeChallengeOf(const QString &verifier)
{
    return QString::fromLatin1(
        base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)));
}

// The shared form of the POST requests here; callers add their query items and the Authorization
// header afterwards.
BackendHttpRequest jsonRequest(const QString &path, const Json &body)
{
    BackendHttpRequest request;
    request.method = QByteArrayLiteral("POST");
    request.path = path;
    request.headers.append(
        { QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json") });
    request.body = writeJsonBytes(body);
    request.timeout = kSignInTimeout;
    return request;
}

} // namespace

// The verifier storage may be null and the clock empty: sign-up and sign-out then skip the
// storage, and now() reads the system clock.
BackendAuthClient::BackendAuthClient(BackendHttp &http, BackendAuthStorage *verifierStorage,
    std::function<qint64()> nowSeconds, QObject *parent)
    : QObject(parent)
    , m_http(http)
    , m_verifierStorage(verifierStorage)
    , m_nowSeconds(std::move(nowSeconds))
{
    // Lets the event type travel through queued connections.
    qRegisterMetaType<BackendAuthEvent>();
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, &BackendAuthClient::refreshFromTimer);
}

BackendAuthClient::~BackendAuthClient() = default;

qint64 BackendAuthClient::now() const
{
    return m_nowSeconds ? m_nowSeconds() : QDateTime::currentSecsSinceEpoch();
}

// Session, last event and timer are all set before the signal goes out, so a listener that calls
// back into the client finds the new state. A disposed client ignores the call, which covers
// answers that arrive late.
void BackendAuthClient::adopt(BackendAuthEventKind kind, std::optional<BackendSession> session)
{
    if (m_disposed) {
        return;
    }
    m_session = std::move(session);
    m_lastEvent = BackendAuthEvent{ kind, m_session };
    scheduleRefresh();
    Q_EMIT authEvent(m_lastEvent);
}

void BackendAuthClient::scheduleRefresh()
{
    m_refreshTimer.stop();
    if (!m_session || m_disposed) {
        return;
    }
    // The refresh falls due the margin ahead of expiry. A token already inside the margin gives 0
    // instead of a negative time, so the timer fires as soon as the event loop runs.
    const qint64 dueIn = std::max<qint64>(0, m_session->expiresAt - kRefreshMarginSeconds - now());
    m_refreshTimer.start(std::chrono::milliseconds(dueIn * 1000));
}

// Success needs no step here, because refreshSession() adopts the new session and that sets the
// timer again. A failure sets nothing, and the timer fires only once, so without the restart below
// refreshing would stop.
void BackendAuthClient::refreshFromTimer()
{
    whenFinished(this, refreshSession(), [this](QFuture<void> done) {
        try {
            done.waitForFinished();
        } catch (...) {
            // A refusal has ended the session; anything else keeps it, and the same token is
            // tried again shortly (the service gives a lost answer's successor again).
            if (m_session && !m_disposed) {
                m_refreshTimer.start(std::chrono::seconds(kRefreshRetrySeconds));
            }
        }
    });
}

// Only fetches the session; the caller decides whether to adopt it. Transport failures, error
// statuses and unreadable answers all come out as a failure of the returned future.
QFuture<BackendSession> BackendAuthClient::requestToken(const QString &grantType, const Json &body)
{
    BackendHttpRequest request = jsonRequest(QStringLiteral("/auth/v1/token"), body);
    request.query.addQueryItem(QStringLiteral("grant_type"), grantType);
    SharedPromise<BackendSession> promise;
    whenFinished(
        this, m_http.send(request), [this, promise](QFuture<BackendHttpReply> done) mutable {
            try {
                // result() rethrows a failure of the request, which the catch below passes on.
                const BackendHttpReply reply = done.result();
                if (!isSuccessStatus(reply.status)) {
                    promise.fail(backendAuthFailureOf(reply));
                    return;
                }
                promise.resolve(BackendSession::fromJson(backendJsonOf(reply), now()));
            } catch (...) {
                promise.fail(std::current_exception());
            }
        });
    return promise.future();
}

// Text that cannot be parsed throws straight from this call, not through the future.
QFuture<void> BackendAuthClient::setInitialSession(const QString &storedText)
{
    const BackendSession stored = BackendSession::fromJson(parseJson(storedText.toUtf8()), now());
    // Uses the same margin as the timer: a token that would be due for refresh at once is
    // refreshed before it is announced.
    if (stored.expiresAt - kRefreshMarginSeconds > now()) {
        adopt(BackendAuthEventKind::initialSession, stored);
        return QtFuture::makeReadyFuture();
    }
    // Until the refresh comes through no session is announced; then the initial event tells
    // which. The stored one stays current meanwhile, so the window shows its account instead
    // of signing out while a busy or failing service is asked again.
    m_session = stored;
    SharedPromise<void> promise;
    // No timer runs for the stored session, since adopt() was not called; restoreFrom() does its
    // own waiting and repeating.
    restoreFrom(stored.refreshToken, 0, promise);
    return promise.future();
}

// True while the stored session with this token is still current and no session has been
// announced. A sign-in, a sign-out, a finished restore and dispose() each make it false.
bool BackendAuthClient::isRestoring(const QString &refreshToken) const
{
    return !m_disposed && m_session && m_session->refreshToken == refreshToken
        && m_lastEvent.kind == BackendAuthEventKind::initialSession && !m_lastEvent.session;
}

// Asks for a refresh and, after a failure, calls itself again with a higher count until a try
// succeeds, the retry rule gives up or something else decides the session. One promise is passed
// along, so the caller hears only the final outcome.
void BackendAuthClient::restoreFrom(
    const QString &refreshToken, int failedTries, SharedPromise<void> promise)
{
    whenFinished(this, refreshSession(),
        [this, refreshToken, failedTries, promise](QFuture<void> done) mutable {
            std::exception_ptr failure;
            try {
                done.waitForFinished();
                // The session is already in place: refreshSession() has adopted it, as the initial
                // event, before its future finished.
                promise.resolve();
                return;
            } catch (...) {
                failure = std::current_exception();
            }
            // A sign-in or sign-out meanwhile has decided the session instead.
            if (!isRestoring(refreshToken)) {
                promise.fail(failure);
                return;
            }
            // The count includes the try that just failed, so the first failure asks with 1. An
            // empty answer means no further try.
            const std::optional<std::chrono::milliseconds> wait =
                m_restoreRetry.waitAfter(failure, failedTries + 1);
            if (!wait) {
                // Giving up announces that there is no session and clears the one held until now.
                // The promise fails afterwards, so its receiver finds this already done.
                adopt(BackendAuthEventKind::initialSession, std::nullopt);
                promise.fail(failure);
                return;
            }
            // Up to half as long again, so that apps that started together ask apart.
            const auto spread = std::chrono::milliseconds(
                QRandomGenerator::global()->bounded(qint64(wait->count() / 2 + 1)));
            // A wait of 1000 ms draws from 0 to 500 more, so the next try comes after 1000 to 1500
            // ms. The added 1 keeps the bound above zero even for a wait of 0.
            QTimer::singleShot(*wait + spread, this, [=, this]() mutable {
                // Asked again because the user may have signed in or out during the pause.
                if (!isRestoring(refreshToken)) {
                    promise.fail(failure);
                    return;
                }
                restoreFrom(refreshToken, failedTries + 1, promise);
            });
        });
}

QFuture<void> BackendAuthClient::signInWithPassword(const QString &email, const QString &password)
{
    Json body = Json::object();
    body["email"] = jsonString(email);
    body["password"] = jsonString(password);
    SharedPromise<void> promise;
    whenFinished(this, requestToken(QStringLiteral("password"), body),
        [this, promise](QFuture<BackendSession> done) mutable {
            try {
                // Adopted before the promise resolves, so whoever waits for the sign-in finds the
                // session current. On a disposed client the promise still resolves, but nothing is
                // adopted.
                adopt(BackendAuthEventKind::signedIn, done.result());
                promise.resolve();
            } catch (...) {
                promise.fail(std::current_exception());
            }
        });
    return promise.future();
}

// Resolves to true when the answer brings a session, which is adopted, and to false when it
// carries no access token.
QFuture<bool> BackendAuthClient::signUp(const QString &email, const QString &password)
{
    const QString verifier = newCodeVerifier();
    // Stored before the request is sent: if that fails, no account is requested. Without a storage
    // the challenge is sent all the same.
    if (m_verifierStorage) {
        try {
            m_verifierStorage->setItem(backendCodeVerifierKey(), verifier);
        } catch (...) {
            return failedFuture<bool>(std::current_exception());
        }
    }
    Json body = Json::object();
    body["email"] = jsonString(email);
    body["password"] = jsonString(password);
    body["code_challenge"] = jsonString(codeChallengeOf(verifier));
    body["code_challenge_method"] = "s256";
    SharedPromise<bool> promise;
    whenFinished(this, m_http.send(jsonRequest(QStringLiteral("/auth/v1/signup"), body)),
        [this, promise](QFuture<BackendHttpReply> done) mutable {
            try {
                const BackendHttpReply reply = done.result();
                if (!isSuccessStatus(reply.status)) {
                    promise.fail(backendAuthFailureOf(reply));
                    return;
                }
                const Json answer = backendJsonOf(reply);
                if (!answer.is_object() || !answer.contains("access_token")) {
                    promise.resolve(false); // the account waits for its confirmation
                    return;
                }
                adopt(BackendAuthEventKind::signedIn, BackendSession::fromJson(answer, now()));
                promise.resolve(true);
            } catch (...) {
                promise.fail(std::current_exception());
            }
        });
    return promise.future();
}

QFuture<void> BackendAuthClient::signOut()
{
    // Copied first, because adopt() below clears the session and the request still needs its
    // token.
    const std::optional<QString> token =
        m_session ? std::optional(m_session->accessToken) : std::nullopt;
    if (m_verifierStorage) {
        try {
            m_verifierStorage->removeItem(backendCodeVerifierKey());
        } catch (...) {
            // A verifier left behind is replaced by the next sign-up and useless without it.
        }
    }
    // The local session ends before the service is asked, so the user is signed out here even if
    // the request fails. The event goes out even when there was no session.
    adopt(BackendAuthEventKind::signedOut, std::nullopt);
    if (!token) {
        return QtFuture::makeReadyFuture();
    }
    BackendHttpRequest request = jsonRequest(QStringLiteral("/auth/v1/logout"), Json::object());
    // This session only: the service's default ends every session of the account, and with
    // them the other windows and devices signed in to it.
    request.query.addQueryItem(QStringLiteral("scope"), QStringLiteral("local"));
    request.headers.append({ QByteArrayLiteral("Authorization"), bearerHeader(*token) });
    SharedPromise<void> promise;
    whenFinished(this, m_http.send(request), [promise](QFuture<BackendHttpReply> done) mutable {
        try {
            const BackendHttpReply reply = done.result();
            // A session the service has already ended (or never knew) is ended all the same.
            const bool ended = isSuccessStatus(reply.status) || reply.status == 401
                || reply.status == 403 || reply.status == 404;
            if (!ended) {
                promise.fail(backendAuthFailureOf(reply));
                return;
            }
            promise.resolve();
        } catch (...) {
            promise.fail(std::current_exception());
        }
    });
    return promise.future();
}

// Trades the current refresh token for a new session. The future tells how the request went; the
// session itself changes only through adopt().
QFuture<void> BackendAuthClient::refreshSession()
{
    if (!m_session) {
        return failedFuture<void>(BackendAuthFailure::missingSession());
    }
    Json body = Json::object();
    body["refresh_token"] = jsonString(m_session->refreshToken);
    // Remembered to recognize the session when the answer comes.
    const QString refreshToken = m_session->refreshToken;
    // A stored session being restored has not been announced yet: its outcome is the initial
    // event, and a refusal leaves the stored text alone instead of signing out.
    const bool restoring =
        m_lastEvent.kind == BackendAuthEventKind::initialSession && !m_lastEvent.session;
    SharedPromise<void> promise;
    whenFinished(this, requestToken(QStringLiteral("refresh_token"), body),
        [this, promise, refreshToken, restoring](QFuture<BackendSession> done) mutable {
            try {
                BackendSession session = done.result();
                // After a sign-out or another sign-in the new tokens belong to a session no longer
                // current. They are dropped, yet the promise resolves, since the refresh itself
                // worked.
                if (m_session && m_session->refreshToken == refreshToken) {
                    adopt(restoring ? BackendAuthEventKind::initialSession
                                    : BackendAuthEventKind::tokenRefreshed,
                        std::move(session));
                }
                promise.resolve();
            } catch (const BackendAuthFailure &failure) {
                // The service refused the refresh token: the session is over. A failing or
                // busy service (5xx, 408, 429) refused nothing.
                const bool refused = failure.status() >= 400 && failure.status() < 500
                    && failure.status() != 408 && failure.status() != 429;
                // During a restore the refusal is only passed on, and restoreFrom() decides
                // between another try and giving up. A refusal of a token no longer in use must
                // not end the newer session.
                if (refused && !restoring && m_session && m_session->refreshToken == refreshToken) {
                    adopt(BackendAuthEventKind::signedOut, std::nullopt);
                }
                promise.fail(std::current_exception());
            } catch (...) {
                promise.fail(std::current_exception());
            }
        });
    return promise.future();
}

// Asks about the token it is given, not the current session, and leaves the client's state alone.
QFuture<BackendUser> BackendAuthClient::getUser(
    const QString &accessToken, std::chrono::milliseconds timeout)
{
    BackendHttpRequest request;
    request.path = QStringLiteral("/auth/v1/user");
    request.headers.append({ QByteArrayLiteral("Authorization"), bearerHeader(accessToken) });
    request.timeout = timeout;
    SharedPromise<BackendUser> promise;
    whenFinished(this, m_http.send(request), [promise](QFuture<BackendHttpReply> done) mutable {
        try {
            const BackendHttpReply reply = done.result();
            if (!isSuccessStatus(reply.status)) {
                promise.fail(backendAuthFailureOf(reply));
                return;
            }
            promise.resolve(backendUserFromJson(backendJsonOf(reply)));
        } catch (...) {
            promise.fail(std::current_exception());
        }
    });
    return promise.future();
}

// The listener gets the last event at once, during this call, and later ones until the context is
// destroyed or the returned connection is cut. A late subscriber thus needs no separate query for
// the state.
QMetaObject::Connection BackendAuthClient::subscribe(
    QObject *context, std::function<void(const BackendAuthEvent &)> listener)
{
    // Has to come before the listener is moved into the connection below.
    listener(m_lastEvent);
    return connect(this, &BackendAuthClient::authEvent, context,
        [listener = std::move(listener)](const BackendAuthEvent &event) { listener(event); });
}

// Requests on their way still settle their promises, but the flag keeps them from changing the
// session or starting the timer again.
void BackendAuthClient::dispose()
{
    m_disposed = true;
    m_refreshTimer.stop();
    disconnect(this, &BackendAuthClient::authEvent, nullptr, nullptr);
}

} // namespace korvane
