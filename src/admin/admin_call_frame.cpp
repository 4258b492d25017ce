/*
 * Runs one administration request between checks that the session is still the one it started
 * with. The user id, token and account generation are noted first, the sign-in service must name
 * the same user for that token, and then the request starts. Answers and failures are both held
 * against the noted session, so a change on the way turns either into the accountChanged failure.
 * The callbacks share the mark, the promise and the sent flag, which therefore outlive run().
 */
#include "admin/admin_call_frame_p.h"

#include "base/when_finished.h"
#include "cloud/backend_client.h"

namespace korvane {

namespace {

constexpr auto kAdminUserCheckTimeout = std::chrono::seconds(8);

// What the frame noted at its start, and whether the session is still that one.
struct AdminSessionMark
{
    // Turns null when the client is destroyed, so isCurrent() answers false instead of reading a
    // dead session.
    QPointer<BackendClient> client;
    std::function<quint64()> generation;
    QString userId;
    QString accessToken;
    quint64 noted = 0;

    bool isCurrent() const
    {
        if (!client) {
            return false;
        }
        const auto &session = client->auth().currentSession();
        return session && session->user.id == userId && session->accessToken == accessToken
            && generation() == noted;
    }
};

} // namespace

QFuture<Json> AdminCallFrame::run(BackendClient &client, std::function<quint64()> accountGeneration,
    Failures failures, Request request)
{
    const auto &session = client.auth().currentSession();
    if (!session || session->user.id.isEmpty() || session->accessToken.isEmpty()) {
        return failedFuture<Json>(failures.signInRequired());
    }
    auto mark = std::make_shared<AdminSessionMark>(AdminSessionMark{
        &client, std::move(accountGeneration), session->user.id, session->accessToken, 0 });
    // Read through the mark, because the function was moved into it above.
    mark->noted = mark->generation();
    auto sent = std::make_shared<bool>(false);
    SharedPromise<Json> promise;
    const auto fail = [promise, mark, sent, failures](const std::exception_ptr &failure) {
        promise.fail(mark->isCurrent() ? failures.map(failure, *sent) : failures.accountChanged());
    };
    whenFinished(&client, client.auth().getUser(mark->accessToken, kAdminUserCheckTimeout),
        [promise, mark, sent, fail, failures, request = std::move(request)](
            QFuture<BackendUser> checked) mutable {
            QFuture<Json> running;
            try {
                const BackendUser user = checked.result();
                if (!mark->isCurrent()) {
                    promise.fail(failures.accountChanged());
                    return;
                }
                if (user.id != mark->userId) {
                    promise.fail(failures.signInRequired());
                    return;
                }
                // Started inside the try, so a request that throws before it returns a future is
                // reported through fail as well.
                running = request(mark->accessToken, [sent] { *sent = true; });
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            whenFinished(mark->client.data(), running, [promise, mark, fail](QFuture<Json> done) {
                try {
                    Json answer = done.result();
                    if (!mark->isCurrent()) {
                        // Lands in the catch below, where fail finds the session changed and
                        // reports accountChanged instead of this text.
                        throw std::runtime_error("the session changed");
                    }
                    promise.resolve(std::move(answer));
                } catch (...) {
                    fail(std::current_exception());
                }
            });
        });
    return promise.future();
}

} // namespace korvane
