#include "transfer/moves/viewer_cloud_move_team_access.h"

#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud/viewer_cloud_service.h"

namespace korvane {

ViewerCloudMoveTeamAccess::ViewerCloudMoveTeamAccess(ViewerCloudService &service, QObject *parent)
    : ViewerCaptureMoveTeamAccess(parent)
    , m_service(&service)
    , m_reviews(service.transport())
{
    SupabaseViewerCloudTransport &transport = service.transport();
    connect(&transport, &SupabaseViewerCloudTransport::accountChanged, this,
        [this](const std::optional<ViewerCloudAccount> &account) {
            Q_EMIT accountIdChanged(account ? std::optional(account->id) : std::nullopt);
        });
    connect(&transport, &SupabaseViewerCloudTransport::accountStreamClosed, this,
        [this] { Q_EMIT accountStreamEnded(); });
    connect(&transport, &QObject::destroyed, this, [this] { Q_EMIT accountStreamEnded(); });
}

std::optional<QString> ViewerCloudMoveTeamAccess::currentAccountId() const
{
    if (!m_service) {
        return std::nullopt;
    }
    if (const std::optional<ViewerCloudAccount> account = m_service->account()) {
        return account->id;
    }
    return std::nullopt;
}

} // namespace korvane
