// The procedure calls of published previews and card-image selections.
#include "cloud/supabase_viewer_cloud_transport.h"

namespace korvane {

// userRpc supplies the sign-in check and the account check on the reply. The reply itself is
// passed on without a look at its shape.
QFuture<Json> SupabaseViewerCloudTransport::publishPreview(const Json &parameters)
{
    return userRpc(
        QStringLiteral("publish_korvane_viewer_preview"), parameters, kLibraryCallTimeout);
}

QFuture<Json> SupabaseViewerCloudTransport::setProjectCardImage(const Json &parameters)
{
    return userRpc(
        QStringLiteral("set_korvane_viewer_card_image"), parameters, kLibraryCallTimeout);
}

// Parameters go out unchanged, so the caller must use the argument names that the procedure
// expects.
QFuture<Json> SupabaseViewerCloudTransport::clearProjectCardImage(const Json &parameters)
{
    return userRpc(
        QStringLiteral("clear_korvane_viewer_card_image"), parameters, kLibraryCallTimeout);
}

} // namespace korvane
