/*
 * Sends three remote calls through a borrowed SupabaseViewerCloudTransport: the installation
 * report, the users page and the installation rows. The report goes straight to the backend client
 * and is tied to the session it began in. The two lists check their input first, then go through
 * adminRpc, with the reply parsed inside that call. Failures, including refused input, arrive
 * through the returned future.
 */
#include "admin/viewer_admin_transport.h"

#include "base/when_finished.h"
#include "cloud/cloud_future.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud/viewer_admin_console_exception.h"

#include <QPointer>

namespace korvane {

QFuture<void> ViewerAdminTransport::recordViewerInstallation(const ViewerInstallationReport &report)
{
    SupabaseViewerCloudTransport &transport = m_transport;
    BackendClient &client = transport.client();
    const auto &session = client.auth().currentSession();
    // Without an open transport and a complete session nothing is sent, and the caller gets a
    // future that has already failed.
    if (transport.isClosed() || transport.isSignOutInProgress() || !session
        || session->user.id.isEmpty() || session->accessToken.isEmpty()) {
        return failedFuture<void>(ViewerInstallationReportingException());
    }
    const quint64 generation = transport.sessionGeneration();
    // The user id and token are copied, so the later comparison is with the values at the start.
    // The QPointer becomes null if the transport is destroyed, which is why it is tested first. A
    // new token counts as a change even for the same user.
    const auto unchanged = [transport = QPointer(&transport), generation, userId = session->user.id,
                               token = session->accessToken] {
        if (!transport || transport->isClosed() || transport->isSignOutInProgress()
            || transport->sessionGeneration() != generation) {
            return false;
        }
        const auto &now = transport->client().auth().currentSession();
        return now && now->user.id == userId && now->accessToken == token;
    };
    SharedPromise<void> promise;
    whenFinished(&transport,
        client.rpc(QStringLiteral("record_korvane_viewer_installation"), report.toRpcParameters(),
            session->accessToken, kReportTimeout),
        [promise, unchanged](QFuture<Json> done) {
            try {
                // The call has already finished, so this does not block; it rethrows a stored
                // exception, which is how a failed call reaches the catch below.
                done.waitForFinished();
                if (unchanged()) {
                    promise.resolve();
                    return;
                }
            } catch (...) {
            }
            // Reached both after an exception and when the session no longer matches, so the two
            // look the same to the caller.
            promise.fail(ViewerInstallationReportingException());
        });
    return promise.future();
}

Json ViewerAdminTransport::adminPageParameters(const QString &query, qint64 offset)
{
    // Trimming comes before measuring, so outer spaces do not count towards the limit. The offset
    // counts records, not pages: with 20 per page, the third page starts at 40.
    const QString trimmed = query.trimmed();
    if (trimmed.size() > kMaxQueryLength || offset < 0) {
        throw ViewerAdminConsoleException(ViewerAdminConsoleFailure::invalidInput);
    }
    Json parameters = Json::object();
    parameters["p_query"] = jsonString(trimmed);
    parameters["p_offset"] = offset;
    parameters["p_limit"] = kUsersPageLimit;
    return parameters;
}

QFuture<ViewerAdminConsolePage<ViewerAdminConsoleUser>> ViewerAdminTransport::listViewerUsers(
    qint64 offset, const QString &query)
{
    using Page = ViewerAdminConsolePage<ViewerAdminConsoleUser>;
    // Declared outside the try so it outlives it; a refused query becomes a failed future instead
    // of an exception thrown at the caller.
    Json parameters;
    try {
        parameters = adminPageParameters(query, offset);
    } catch (...) {
        return failedFuture<Page>(std::current_exception());
    }
    // The page is read inside the administration path, so a refused answer is reported as it
    // came and anything else the reader raises as unavailable.
    auto page = std::make_shared<Page>();
    // The transport finishes the call on this thread (the client's replies): then is safe.
    return m_transport
        .adminRpc(
            QStringLiteral("admin_list_korvane_viewer_users"),
            [page](const Json &reply) {
                *page = Page::fromJson(reply, &ViewerAdminConsoleUser::fromJson);
                // The parsed page travels through the shared pointer, so this value is just a
                // filler. If parsing throws, the continuation below is skipped and the failure
                // passes on.
                return Json();
            },
            parameters)
        .then(QtFuture::Launch::Sync, [page](const Json &) { return *page; });
}

QFuture<QList<ViewerInstallationObservation>> ViewerAdminTransport::listViewerInstallations(
    const QStringList &userIds)
{
    using Rows = QList<ViewerInstallationObservation>;
    try {
        ViewerInstallationObservation::validateUserIds(userIds);
    } catch (...) {
        return failedFuture<Rows>(std::current_exception());
    }
    Json ids = Json::array();
    for (const QString &id : userIds) {
        ids.push_back(jsonString(id));
    }
    // The reply handler keeps its own copy of userIds, since the caller's list may be gone by the
    // time the reply comes. parseList needs that same list to refuse rows of users who were not
    // asked for.
    auto rows = std::make_shared<Rows>();
    // The transport finishes the call on this thread (the client's replies): then is safe.
    return m_transport
        .adminRpc(
            QStringLiteral("admin_list_korvane_viewer_installations"),
            [rows, userIds](const Json &reply) {
                *rows = ViewerInstallationObservation::parseList(reply, userIds);
                return Json();
            },
            Json{ { "p_user_ids", ids } })
        .then(QtFuture::Launch::Sync, [rows](const Json &) { return *rows; });
}

} // namespace korvane
