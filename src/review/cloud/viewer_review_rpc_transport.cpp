/*
 * Passes a review procedure call to the cloud transport's team call and turns the outcome into
 * review terms. A name is first checked against a fixed list, then sent, and a continuation hands
 * on the reply or rethrows a team failure as a review failure. A failure thrown while the call is
 * being started takes the same path as one that arrives with the reply.
 */
#include "review/cloud/viewer_review_rpc_transport.h"

#include "base/shared_future.h"
#include "cloud/supabase_viewer_cloud_transport.h"

#include <QCoreApplication>

namespace korvane {

ReviewRpcTransport::~ReviewRpcTransport() = default;

ViewerReviewRpcTransport::ViewerReviewRpcTransport(SupabaseViewerCloudTransport &transport)
    : m_transport(transport)
{
}

const QStringList &ViewerReviewRpcTransport::procedureNames()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const QStringList names{
        QStringLiteral("korvane_review_load"),
        QStringLiteral("korvane_review_register_context"),
        QStringLiteral("korvane_review_add_missing"),
        QStringLiteral("korvane_review_transition_missing"),
        QStringLiteral("korvane_review_add_comment"),
        QStringLiteral("korvane_review_withdraw_comment"),
        QStringLiteral("korvane_review_add_presented_comment"),
        QStringLiteral("korvane_review_update_comment"),
        QStringLiteral("korvane_review_update_missing_geometry"),
        QStringLiteral("korvane_review_notifications_list"),
        QStringLiteral("korvane_review_notifications_ack"),
        QStringLiteral("korvane_review_push_register"),
        QStringLiteral("korvane_review_push_unregister"),
        QStringLiteral("korvane_review_notification_preferences_get"),
        QStringLiteral("korvane_review_notification_preferences_set"),
    };
    return names;
}

ReviewFailure ViewerReviewRpcTransport::reviewFailureOf(
    ViewerTeamFailure failure, const QString &name)
{
    switch (failure) {
    case ViewerTeamFailure::signInRequired:
        return ReviewFailure::signInRequired;
    case ViewerTeamFailure::permissionDenied:
        return ReviewFailure::permissionDenied;
    case ViewerTeamFailure::accountChanged:
        return ReviewFailure::accountChanged;
    case ViewerTeamFailure::invalidInput:
        return ReviewFailure::invalidInput;
    case ViewerTeamFailure::invalidData:
        return ReviewFailure::invalidData;
    case ViewerTeamFailure::conflict:
        return ReviewFailure::conflict;
    case ViewerTeamFailure::rateLimited:
        return ReviewFailure::rateLimited;
    case ViewerTeamFailure::unavailable:
        // Only a read is safe to call unavailable: a write may have landed.
        return name == u"korvane_review_load" || name == u"korvane_review_notifications_list"
            ? ReviewFailure::unavailable
            : ReviewFailure::uncertain;
    // A kind without its own case counts as uncertain too, so the caller is not told that a write
    // had no effect.
    default:
        return ReviewFailure::uncertain;
    }
}

QFuture<Json> ViewerReviewRpcTransport::reviewRpc(const QString &name, const Json &parameters)
{
    if (!procedureNames().contains(name)) {
        return failedFuture<Json>(ReviewException(ReviewFailure::invalidInput));
    }
    QFuture<Json> call;
    // An exception thrown by teamRpc itself is put into a failed future, so the continuation below
    // translates it as well: a conflict thrown here still ends as ReviewFailure::conflict.
    try {
        call = m_transport.teamRpc(name, parameters);
    } catch (...) {
        call = failedFuture<Json>(std::current_exception());
    }
    // The name is captured by value because the continuation can run after the caller's string is
    // gone.
    return continueOn(QCoreApplication::instance(), call, [name](QFuture<Json> done) {
        try {
            // result() rethrows the call's failure. Only a ViewerTeamException is translated;
            // another exception passes on unchanged.
            return done.result();
        } catch (const ViewerTeamException &error) {
            throw ReviewException(reviewFailureOf(error.kind(), name));
        }
    });
}

} // namespace korvane
