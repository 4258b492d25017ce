/*
 * Ties the backend client to the session storage and turns sign-in events into a stored session, a
 * session generation and account signals. An event is persisted first, then moves the generation
 * unless it repeats the known session, and last reports the account. Team and admin calls share
 * one scheme: note the generation, user and token, have the sign-in service confirm the user, run
 * the call, and check that nothing changed before delivering. Sign-out and disposal move the
 * generation too, so a reply arriving afterwards is refused.
 */
#include "cloud/supabase_viewer_cloud_transport.h"

#include "base/service_failures.h"
#include "base/when_finished.h"
#include "cloud/cloud_future.h"
#include "cloud/secure_gotrue_async_storage.h"
#include "cloud/viewer_admin_console_exception.h"
#include "cloud/viewer_team_exception.h"

namespace korvane {

namespace {

const QString kClosedText = QStringLiteral("Korvane Cloud window is closed.");
const QString kSignOutText = QStringLiteral("Korvane Cloud sign-out is in progress.");
const QString kSignInText = QStringLiteral("Prijava v Korvane račun je potrebna.");

// Lets the sign-in calls turn a thrown guard failure into a failed future, so that their callers
// have one way to handle errors.
template <typename T>
QFuture<T> failedWith(const std::exception_ptr &failure)
{
    return failedFuture<T>(failure);
}

} // namespace

// Neither restores a session nor listens to events; initialize does both, in the order they need.
SupabaseViewerCloudTransport::SupabaseViewerCloudTransport(std::unique_ptr<BackendClient> client,
    QString sessionKey, std::unique_ptr<ViewerSessionStorage> storage,
    std::unique_ptr<SecureGotrueAsyncStorage> verifierStorage)
    : m_storage(std::move(storage))
    , m_verifierStorage(std::move(verifierStorage))
    , m_client(std::move(client))
    , m_sessionKey(std::move(sessionKey))
{
}

SupabaseViewerCloudTransport::~SupabaseViewerCloudTransport()
{
    // Has to run while the client and the storage still exist, since it calls both. After an
    // explicit dispose it returns at once.
    dispose();
    m_client.reset(); // before the verifier storage and the session storage it writes to
}

std::unique_ptr<SupabaseViewerCloudTransport> SupabaseViewerCloudTransport::initialize(
    std::unique_ptr<BackendClient> client, QString sessionKey,
    std::unique_ptr<ViewerSessionStorage> storage,
    std::unique_ptr<SecureGotrueAsyncStorage> verifierStorage)
{
    std::unique_ptr<SupabaseViewerCloudTransport> transport(new SupabaseViewerCloudTransport(
        std::move(client), std::move(sessionKey), std::move(storage), std::move(verifierStorage)));
    // The restore and the noted token come before the subscription: an initialSession event
    // replayed with that same token then counts as a repeat and leaves the generation alone.
    transport->restoreStoredSession();
    transport->m_lastSeenAccessToken = transport->currentAccessToken();
    // The raw pointer stays valid after the return, because handing over the unique_ptr moves the
    // ownership and not the object.
    SupabaseViewerCloudTransport *self = transport.get();
    // The sign-in client hands its latest event to the new listener at once.
    transport->m_subscription = transport->m_client->auth().subscribe(
        self, [self](const BackendAuthEvent &event) { self->handleAuthEvent(event); });
    return transport;
}

void SupabaseViewerCloudTransport::restoreStoredSession()
{
    // A stored session that cannot be restored leaves the app signed out; its text stays
    // until the next stored session replaces it or a sign-out deletes it.
    try {
        const std::optional<QString> stored = m_storage->read(m_sessionKey);
        if (stored && !stored->isEmpty()) {
            QFuture<void> restored = m_client->auth().setInitialSession(*stored);
            // Noted before the continuation is attached: once that runs, the future is finished in
            // either case and the difference is lost.
            const bool atOnce = restored.isFinished();
            whenFinished(this, restored, [this, atOnce](QFuture<void> done) {
                try {
                    // Does not wait, as the future is already finished; it rethrows the failure of
                    // the restore, which then ends without a signal.
                    done.waitForFinished();
                } catch (...) {
                    return;
                }
                // A restore that had to ask the service comes through after the window began
                // with the stored token, whose calls may have failed asking for a sign-in: it
                // is told like one, so that what failed loads again.
                if (!atOnce && !m_accountStreamClosed) {
                    if (const std::optional<ViewerCloudAccount> restoredAccount = account()) {
                        Q_EMIT signedIn(*restoredAccount);
                    }
                }
            });
        }
    } catch (...) {
    }
}

std::optional<QString> SupabaseViewerCloudTransport::currentAccessToken() const
{
    const auto &session = m_client->auth().currentSession();
    return session ? std::optional(session->accessToken) : std::nullopt;
}

void SupabaseViewerCloudTransport::handleAuthEvent(const BackendAuthEvent &event)
{
    if (m_closed) {
        return;
    }
    persist(event);
    const std::optional<QString> token =
        event.session ? std::optional(event.session->accessToken) : std::nullopt;
    // Only an initialSession event can be a repeat. With token "A" noted at the start, an
    // initialSession with "A" leaves the generation at 0, while a later event with "B" moves it to
    // 1. Other kinds of event move it even when the token is the same.
    const bool repeat =
        event.kind == BackendAuthEventKind::initialSession && token == m_lastSeenAccessToken;
    m_lastSeenAccessToken = token;
    if (!repeat) {
        dropStorageHttpClient();
        ++m_generation;
    }
    // Also runs for a repeat; emitAccount itself decides whether there is anything new to report.
    emitAccount();
    if (event.kind == BackendAuthEventKind::signedIn && !m_accountStreamClosed) {
        // Told apart from a refresh: what failed asking for a sign-in may load again now.
        if (const std::optional<ViewerCloudAccount> signedInAccount = account()) {
            Q_EMIT signedIn(*signedInAccount);
        }
    }
}

void SupabaseViewerCloudTransport::persist(const BackendAuthEvent &event)
{
    // Every failure is swallowed: the stored session then lags until the next event.
    if (m_closed) {
        return;
    }
    try {
        if (!event.session) {
            // An event without a session deletes the stored text only when it is a sign-out; other
            // kinds leave it in place.
            if (event.kind == BackendAuthEventKind::signedOut) {
                m_storage->remove(m_sessionKey);
            }
            return;
        }
        // The event is compared with the session the client holds now, by token and by user id.
        // During a sign-out nothing is written, or a late event could bring back the session that
        // signOut has just deleted.
        const auto &current = m_client->auth().currentSession();
        // A stale event, whose session was already replaced, writes nothing.
        if (m_signOutInProgress || !current || current->accessToken != event.session->accessToken
            || current->user.id != event.session->user.id) {
            return;
        }
        m_storage->write(m_sessionKey, QString::fromStdString(writeJson(event.session->toJson())));
    } catch (...) {
    }
}

std::optional<ViewerCloudAccount> SupabaseViewerCloudTransport::account() const
{
    // During a sign-out the client may still hold its session, yet the account already counts as
    // absent.
    if (m_closed || m_signOutInProgress) {
        return std::nullopt;
    }
    const auto &session = m_client->auth().currentSession();
    if (!session || session->user.id.isEmpty()) {
        return std::nullopt;
    }
    return ViewerCloudAccount{ session->user.id,
        session->user.email.value_or(QStringLiteral("Korvane")) };
}

void SupabaseViewerCloudTransport::emitAccount()
{
    if (m_closed || m_accountStreamClosed) {
        return;
    }
    const std::optional<ViewerCloudAccount> current = account();
    // Id and e-mail together make the key, so a token refresh for the same user gives the same key
    // and emits nothing. The remembered key starts empty, so the first call emits even for a
    // guest.
    const QString key = current ? current->id + u'|' + current->email : QStringLiteral("guest");
    if (m_lastEmittedAccountKey == key) {
        return;
    }
    // Stored before the signal, so that a slot that leads back into this method finds the new key
    // and does not cause a second emission.
    m_lastEmittedAccountKey = key;
    Q_EMIT accountChanged(current);
}

void SupabaseViewerCloudTransport::dropStorageHttpClient()
{
    if (m_storageHttpClient) {
        m_storageHttpClient->close();
        m_storageHttpClient.reset();
    }
}

// The returned reference is good only until the session next changes, because
// dropStorageHttpClient destroys the client. Callers should ask again rather than keep it.
BoundedHttpGet &SupabaseViewerCloudTransport::storageHttpClient()
{
    if (!m_storageHttpClient) {
        if (!m_storageHttpClientFactory) {
            throw StateFailure(QStringLiteral("No storage client is configured."));
        }
        m_storageHttpClient = m_storageHttpClientFactory();
    }
    return *m_storageHttpClient;
}

void SupabaseViewerCloudTransport::setStorageHttpClientFactory(
    std::function<std::unique_ptr<BoundedHttpGet>()> factory)
{
    // A client that already exists stays in use; the new factory counts from the next time one is
    // made.
    m_storageHttpClientFactory = std::move(factory);
}

void SupabaseViewerCloudTransport::requireAuthWindowOpen() const
{
    if (m_closed) {
        throw StateFailure(kClosedText);
    }
    if (m_signOutInProgress) {
        throw StateFailure(kSignOutText);
    }
}

BackendUser SupabaseViewerCloudTransport::requireUser() const
{
    if (m_closed) {
        throw StateFailure(kClosedText);
    }
    // The user is returned as a copy, so it stays usable when the client's session is replaced
    // later.
    const auto &session = m_client->auth().currentSession();
    if (!session || session->user.id.isEmpty()) {
        throw StateFailure(kSignInText);
    }
    return session->user;
}

QFuture<void> SupabaseViewerCloudTransport::signIn(const QString &email, const QString &password)
{
    try {
        requireAuthWindowOpen();
    } catch (...) {
        return failedWith<void>(std::current_exception());
    }
    // The future tells only how the request ended; the new session itself reaches this object
    // through handleAuthEvent.
    return m_client->auth().signInWithPassword(email, password);
}

QFuture<bool> SupabaseViewerCloudTransport::signUp(const QString &email, const QString &password)
{
    try {
        requireAuthWindowOpen();
    } catch (...) {
        return failedWith<bool>(std::current_exception());
    }
    return m_client->auth().signUp(email, password);
}

QFuture<void> SupabaseViewerCloudTransport::signOut()
{
    try {
        requireAuthWindowOpen();
    } catch (...) {
        return failedWith<void>(std::current_exception());
    }
    // Set before anything else: account() now gives none, so emitAccount below reports the
    // signed-out state without waiting for the service, and persist stops writing.
    m_signOutInProgress = true;
    dropStorageHttpClient();
    ++m_generation;
    emitAccount();
    // The stored session goes first, so that a failing request to the service cannot leave
    // it behind.
    std::exception_ptr deleteFailure;
    // A failed deletion is kept for later instead of returned, because the service must still be
    // asked to sign out.
    try {
        m_storage->remove(m_sessionKey);
    } catch (...) {
        deleteFailure = std::current_exception();
    }
    SharedPromise<void> promise;
    whenFinished(this, m_client->auth().signOut(),
        [this, promise, deleteFailure](QFuture<void> done) mutable {
            // Cleared before the outcome is read, so that a failed sign-out does not block later
            // sign-ins, sign-outs or calls.
            m_signOutInProgress = false;
            try {
                done.waitForFinished();
            } catch (...) {
                promise.fail(std::current_exception());
                return;
            }
            // Reached only when the service signed out. If both steps failed, the caller hears of
            // the service's failure.
            if (deleteFailure) {
                promise.fail(deleteFailure);
                return;
            }
            promise.resolve();
        });
    return promise.future();
}

QFuture<Json> SupabaseViewerCloudTransport::teamAuthenticatedCall(
    TokenCall call, GuardedCallOptions options)
{
    const std::optional<ViewerCloudAccount> account = this->account();
    const std::optional<QString> token = currentAccessToken();
    if (!account || !token || m_closed || m_signOutInProgress) {
        return failedFuture<Json>(ViewerTeamException(ViewerTeamFailure::signInRequired));
    }
    const quint64 generation = m_generation;
    // Compares everything noted at the start. A call begun at generation 4 is out of date once a
    // token refresh makes it 5, even though the account is the same.
    const auto isCurrent = [this, generation, id = account->id, token = *token] {
        const std::optional<ViewerCloudAccount> now = this->account();
        return !m_closed && !m_signOutInProgress && m_generation == generation && now
            && now->id == id && currentAccessToken() == token;
    };
    SharedPromise<Json> promise;
    // Reads the exception being handled, so it may be called only inside a catch block. Whether
    // the session is still current is judged at the moment of failure and passed to the mapping
    // along with the stage.
    const auto fail = [promise, isCurrent, options](GuardedCallStage stage) {
        promise.fail(mapGuardedCallFailure(std::current_exception(), isCurrent(), stage, options));
    };
    whenFinished(this, m_client->auth().getUser(*token, kUserCheckTimeout),
        [this, promise, isCurrent, fail, call = std::move(call), id = account->id, token = *token](
            QFuture<BackendUser> checked) mutable {
            try {
                const BackendUser user = checked.result();
                // Tested before the user id, so that a switch of account during the check is
                // reported as accountChanged and not as a missing sign-in.
                if (!isCurrent()) {
                    throw ViewerTeamException(ViewerTeamFailure::accountChanged);
                }
                if (user.id != id) {
                    throw ViewerTeamException(ViewerTeamFailure::signInRequired);
                }
            } catch (...) {
                fail(GuardedCallStage::userCheck);
                return;
            }
            QFuture<Json> running;
            // The call can throw before it gives a future at all; this failure is caught apart
            // from the user check so that it carries the right stage.
            try {
                running = call(token);
            } catch (...) {
                fail(GuardedCallStage::call);
                return;
            }
            whenFinished(this, running, [promise, isCurrent, fail](QFuture<Json> done) mutable {
                try {
                    Json value = done.result();
                    // The session may have changed while the call ran. Refusing the result does
                    // not undo what the call has already done at the service.
                    if (!isCurrent()) {
                        throw ViewerTeamException(ViewerTeamFailure::accountChanged);
                    }
                    promise.resolve(std::move(value));
                } catch (...) {
                    fail(GuardedCallStage::call);
                }
            });
        });
    return promise.future();
}

QFuture<Json> SupabaseViewerCloudTransport::teamRpc(const QString &name, const Json &parameters)
{
    // Name and parameters are captured by value, because the call starts only after the user
    // check, when the caller's references may be gone.
    return teamAuthenticatedCall([this, name, parameters](const QString &token) {
        return m_client->rpc(name, parameters, token, kGuardedCallTimeout);
    });
}

QFuture<Json> SupabaseViewerCloudTransport::teamSendInvitationEmail(const QString &invitationId)
{
    Json body = Json::object();
    body["invitation_id"] = jsonString(invitationId);
    return teamAuthenticatedCall(
        [this, body](const QString &token) {
            // Runs with the longer limit of 45 seconds instead of the 20 of teamRpc, and the email
            // option reaches the failure mapping.
            return m_client->invokeFunction(QStringLiteral("korvane-team-invitation-email"), body,
                token, kInvitationEmailTimeout);
        },
        GuardedCallOptions{ .email = true });
}

QFuture<Json> SupabaseViewerCloudTransport::adminRpc(
    const QString &name, AdminDecoder decoder, const Json &parameters)
{
    // A closed transport is an unavailable console; a sign-out under way has no user to ask
    // for, like a missing session.
    if (m_closed) {
        return failedFuture<Json>(
            ViewerAdminConsoleException(ViewerAdminConsoleFailure::unavailable));
    }
    const auto &session = m_client->auth().currentSession();
    // Unlike the team path, an empty access token is turned away here as well, before any request
    // is made.
    if (!session || session->user.id.isEmpty() || session->accessToken.isEmpty()
        || m_signOutInProgress) {
        return failedFuture<Json>(
            ViewerAdminConsoleException(ViewerAdminConsoleFailure::signInRequired));
    }
    const quint64 generation = m_generation;
    const QString id = session->user.id;
    const QString token = session->accessToken;
    // Same rule as isCurrent in teamAuthenticatedCall, but read from the client's session
    // directly.
    const auto isSame = [this, generation, id, token] {
        const auto &now = m_client->auth().currentSession();
        return !m_closed && !m_signOutInProgress && m_generation == generation && now
            && now->user.id == id && now->accessToken == token;
    };
    SharedPromise<Json> promise;
    // Usable only inside a catch block, since it maps the exception being handled.
    const auto fail = [promise, isSame]() {
        promise.fail(mapAdminCallFailure(std::current_exception(), isSame()));
    };
    whenFinished(this, m_client->auth().getUser(token, kUserCheckTimeout),
        [this, promise, isSame, fail, name, decoder = std::move(decoder), parameters, id, token](
            QFuture<BackendUser> checked) mutable {
            try {
                const BackendUser user = checked.result();
                // The change of session is tested first here too, so a confirmed user of an
                // earlier session is never taken for the present one.
                if (!isSame()) {
                    throw ViewerAdminConsoleException(ViewerAdminConsoleFailure::accountChanged);
                }
                if (user.id != id) {
                    throw ViewerAdminConsoleException(ViewerAdminConsoleFailure::signInRequired);
                }
            } catch (...) {
                fail();
                return;
            }
            whenFinished(this, m_client->rpc(name, parameters, token, kAdminCallTimeout),
                [promise, isSame, fail, decoder](QFuture<Json> done) mutable {
                    try {
                        const Json reply = done.result();
                        if (!isSame()) {
                            throw ViewerAdminConsoleException(
                                ViewerAdminConsoleFailure::accountChanged);
                        }
                        // The decoder runs inside the try, so a reply it rejects fails the promise
                        // instead of escaping from the callback.
                        promise.resolve(decoder(reply));
                    } catch (...) {
                        fail();
                    }
                });
        });
    return promise.future();
}

QFuture<bool> SupabaseViewerCloudTransport::isViewerAdmin()
{
    // Accepts only an object whose "is_admin" is a real boolean: {"is_admin": true} gives true,
    // while {"is_admin": 1}, an empty object or a list throws invalidResponse.
    const auto decoder = [](const Json &reply) {
        const auto found = reply.is_object() ? reply.find("is_admin") : reply.end();
        if (!reply.is_object() || found == reply.end() || !found->is_boolean()) {
            throw ViewerAdminConsoleException(ViewerAdminConsoleFailure::invalidResponse);
        }
        return *found;
    };
    // adminRpc finishes on this thread (the client's replies): then is safe.
    return adminRpc(QStringLiteral("korvane_viewer_admin_status"), decoder).then([](Json isAdmin) {
        return isAdmin.get<bool>();
    });
}

void SupabaseViewerCloudTransport::requireOwnedStoragePath(
    const QString &storagePath, const QString &ownerId)
{
    // The slash belongs to the prefix: for owner "u1", "u1/a.png" passes and "u12/a.png" fails.
    // Dots are compared by whole segment, so "u1/../x" fails but "u1/a..b" passes. Without the
    // test for an empty owner, "/a.png" would match the bare slash.
    const bool owned = !ownerId.isEmpty() && storagePath.startsWith(ownerId + u'/')
        && !storagePath.contains(u'\\') && !storagePath.contains(QStringLiteral("//"))
        && !storagePath.split(u'/').contains(QStringLiteral("."))
        && !storagePath.split(u'/').contains(QStringLiteral(".."));
    if (!owned) {
        throw FormatException(QStringLiteral("Cloud pot ne pripada prijavljenemu računu."));
    }
}

void SupabaseViewerCloudTransport::dispose()
{
    if (m_closed) {
        return;
    }
    // Set first, so that a second dispose returns at once and whatever runs during the steps below
    // already finds the transport closed.
    m_closed = true;
    ++m_generation;
    dropStorageHttpClient();
    // The listener goes before the client is disposed, so that events from its closing do not come
    // back here.
    disconnect(m_subscription);
    m_client->dispose();
    m_storage->dispose();
    // No last accountChanged is sent; listeners have to take accountStreamClosed as the end of the
    // account.
    m_accountStreamClosed = true;
    Q_EMIT accountStreamClosed();
}

} // namespace korvane
