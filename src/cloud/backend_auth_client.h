#pragma once

#include "cloud/backend_http.h"
#include "cloud/backend_restore_retry.h"
#include "cloud/backend_session.h"
#include "cloud/cloud_future.h"

#include <QFuture>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace korvane {

// Where the sign-in client keeps the one-time PKCE code verifier of a sign-up.
class BackendAuthStorage
{
public:
    virtual ~BackendAuthStorage() = default;
    virtual std::optional<QString> getItem(const QString &key) = 0;
    virtual void setItem(const QString &key, const QString &value) = 0;
    virtual void removeItem(const QString &key) = 0;
};

enum class BackendAuthEventKind { initialSession, signedIn, signedOut, tokenRefreshed };

struct BackendAuthEvent
{
    BackendAuthEventKind kind = BackendAuthEventKind::initialSession;
    std::optional<BackendSession> session;
};

// The client of the backend's sign-in service: password sign-in, PKCE sign-up, sign-out, the
// user check and the session with its refresh. It refreshes the bearer token on its own timer
// a minute before it expires and reports every change of the session as an event; the latest
// event is handed to each new listener at once.
class BackendAuthClient : public QObject
{
    Q_OBJECT

public:
    static constexpr int kRefreshMarginSeconds = 60;
    static constexpr int kRefreshRetrySeconds = 10;

    BackendAuthClient(BackendHttp &http, BackendAuthStorage *verifierStorage,
        std::function<qint64()> nowSeconds = {}, QObject *parent = nullptr);
    ~BackendAuthClient() override;

    const std::optional<BackendSession> &currentSession() const { return m_session; }

    // Takes a stored session (the text of BackendSession::toJson). A session whose token is
    // still good becomes current at once; one about to expire is refreshed first, and stays
    // current (unannounced) while that refresh is asked again as `restoreRetry` says. Throws
    // FormatException for text that is no session; a refused refresh, or one that never came
    // through, leaves no session, unless another session has taken its place meanwhile.
    QFuture<void> setInitialSession(const QString &storedText);
    // How a restore asks again (tests shorten the waits).
    void setRestoreRetry(BackendRestoreRetry retry) { m_restoreRetry = std::move(retry); }

    QFuture<void> signInWithPassword(const QString &email, const QString &password);
    // True when the service answered with a session (signed in now), false when the account
    // waits for its e-mail confirmation.
    QFuture<bool> signUp(const QString &email, const QString &password);
    // Ends the local session at once (event signedOut, verifier removed), then asks the service
    // to end that session alone (scope "local"): other windows and devices of the account stay
    // signed in. A session the service no longer knows is no failure.
    QFuture<void> signOut();
    // Exchanges the refresh token for a new session (event tokenRefreshed).
    QFuture<void> refreshSession();
    // Asks the service whose token this is.
    QFuture<BackendUser> getUser(const QString &accessToken, std::chrono::milliseconds timeout);

    // Calls `listener` with the latest event now and with every later one while `context`
    // lives.
    QMetaObject::Connection subscribe(
        QObject *context, std::function<void(const BackendAuthEvent &)> listener);
    // Stops the timer and every notice; the client is of no further use.
    void dispose();

Q_SIGNALS:
    void authEvent(const korvane::BackendAuthEvent &event);

private:
    QFuture<BackendSession> requestToken(const QString &grantType, const Json &body);
    void adopt(BackendAuthEventKind kind, std::optional<BackendSession> session);
    void scheduleRefresh();
    void refreshFromTimer();
    bool isRestoring(const QString &refreshToken) const;
    void restoreFrom(const QString &refreshToken, int failedTries, SharedPromise<void> promise);
    qint64 now() const;

    BackendHttp &m_http;
    BackendAuthStorage *m_verifierStorage;
    std::function<qint64()> m_nowSeconds;
    std::optional<BackendSession> m_session;
    BackendAuthEvent m_lastEvent;
    QTimer m_refreshTimer;
    BackendRestoreRetry m_restoreRetry;
    bool m_disposed = false;
};

// The key under which the client keeps the code verifier; the storage may ignore it.
inline QString backendCodeVerifierKey()
{
    return QStringLiteral("supabase.auth.token-code-verifier");
}

} // namespace korvane

Q_DECLARE_METATYPE(korvane::BackendAuthEvent)
