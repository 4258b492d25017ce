#include "cloud/realtime/viewer_cloud_sync_hint_stream.h"
#include "cloud/supabase_viewer_cloud_transport.h"

namespace korvane {

std::unique_ptr<ViewerCloudSyncHintStream> SupabaseViewerCloudTransport::watchSyncChanges(
    const QString &ownerId)
{
    // Each stream gets a channel of its own once listened to; the checks run then.
    return std::make_unique<ViewerCloudSyncHintStream>(*this, ownerId);
}

} // namespace korvane
