/*
 * Carries photo moves over the app's Supabase transport. Account, upload and download calls are
 * passed on to it, while commitCaptureMove first has the backend confirm the sign-in and then
 * sends the RPC with that same token. The exception tells how far a commit got: "not dispatched"
 * means the RPC was not sent, "uncertain" means it was sent but its reply is unusable. Other
 * errors of the RPC reach the caller unchanged.
 */
#include "transfer/viewer_supabase_capture_move_transport.h"

#include "base/failure.h"
#include "cloud/cloud_future.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud/viewer_cloud_package_download.h"
#include "transfer/viewer_capture_move_exceptions.h"

namespace korvane {

ViewerSupabaseCaptureMoveTransport::ViewerSupabaseCaptureMoveTransport(
    SupabaseViewerCloudTransport &transport, QObject *parent)
    : QObject(parent)
    , m_transport(transport)
{
}

std::optional<ViewerCloudAccount> ViewerSupabaseCaptureMoveTransport::account() const
{
    return m_transport.account();
}

std::function<void()> ViewerSupabaseCaptureMoveTransport::listenToAccount(AccountListener listener)
{
    // Two signals feed one listener: an account change passes the account on, and the end of the
    // stream is reported as no account. The function given back drops both connections, and both
    // also end with this object.
    const QMetaObject::Connection changes =
        connect(&m_transport, &SupabaseViewerCloudTransport::accountChanged, this, listener);
    const QMetaObject::Connection end =
        connect(&m_transport, &SupabaseViewerCloudTransport::accountStreamClosed, this,
            [listener] { listener(std::nullopt); });
    return [changes, end] {
        disconnect(changes);
        disconnect(end);
    };
}

QFuture<bool> ViewerSupabaseCaptureMoveTransport::createImmutableObject(
    const QString &mediaType, const QString &filePath, const QString &storagePath)
{
    return m_transport.createImmutableObject(mediaType, filePath, storagePath);
}

QFuture<QByteArray> ViewerSupabaseCaptureMoveTransport::downloadObject(
    const QString &storagePath, qint64 limit)
{
    return downloadPackageObject(m_transport, storagePath, limit);
}

QFuture<Json> ViewerSupabaseCaptureMoveTransport::commitCaptureMove(const Json &parameters)
{
    const auto &session = m_transport.client().auth().currentSession();
    // Without a session, or while the transport closes or signs out, the commit ends before a
    // request is made.
    if (!session || m_transport.isClosed() || m_transport.isSignOutInProgress()) {
        return failedFuture<Json>(ViewerCloudCaptureMoveNotDispatchedException());
    }
    // User id and token are copied because the session may be replaced or removed while the check
    // is under way.
    const QString userId = session->user.id;
    const QString token = session->accessToken;
    // The token is compared as well as the user, so the same user with a renewed token counts as a
    // different sign-in.
    const auto sameSignIn = [this, userId, token] {
        const auto &now = m_transport.client().auth().currentSession();
        return now && now->user.id == userId && now->accessToken == token && !m_transport.isClosed()
            && !m_transport.isSignOutInProgress();
    };
    SharedPromise<Json> promise;
    whenFinished(this,
        m_transport.client().auth().getUser(token, SupabaseViewerCloudTransport::kUserCheckTimeout),
        [this, promise, sameSignIn, userId, token, parameters](QFuture<BackendUser> checked) {
            // result() rethrows a failed check. A timeout, another user and a changed session thus
            // end the same way: the move was not dispatched.
            try {
                if (checked.result().id != userId || !sameSignIn()) {
                    throw ViewerCloudCaptureMoveNotDispatchedException();
                }
            } catch (...) {
                promise.fail(ViewerCloudCaptureMoveNotDispatchedException());
                return;
            }
            whenFinished(this,
                m_transport.client().rpc(QStringLiteral("publish_korvane_viewer_capture_move"),
                    parameters, token, m_commitTimeout),
                [promise](QFuture<Json> done) {
                    try {
                        const Json reply = done.result();
                        // A reply such as an array or null does not show whether the move was
                        // stored, so it counts as uncertain and not as refused.
                        if (!reply.is_object()) {
                            throw ViewerCloudCaptureMoveUncertainException();
                        }
                        promise.resolve(reply);
                    } catch (const FormatException &) { // a reply that could not be decoded
                        promise.fail(ViewerCloudCaptureMoveUncertainException());
                    } catch (const Json::exception &) {
                        promise.fail(ViewerCloudCaptureMoveUncertainException());
                    } catch (...) {
                        // Failures of the call itself, such as a timeout, keep their type so that
                        // the caller can tell them apart.
                        promise.fail(std::current_exception());
                    }
                });
        });
    return promise.future();
}

} // namespace korvane
