/*
 * Sends a structure-source request to a cloud function through the team's authenticated call, and
 * has retarget errors preserved only when the body's action is "retarget".
 */
#include "cloud/supabase_viewer_cloud_transport.h"

namespace korvane {

QFuture<Json> SupabaseViewerCloudTransport::bindStructureSource(const Json &body)
{
    const auto action = body.find("action");
    const bool retarget = action != body.end() && *action == "retarget";
    return teamAuthenticatedCall(
        [this, body](const QString &token) {
            return m_client->invokeFunction(
                QStringLiteral("korvane-live-structure"), body, token, kLiveStructureTimeout);
        },
        GuardedCallOptions{ .preserveRetargetErrors = retarget });
}

} // namespace korvane
