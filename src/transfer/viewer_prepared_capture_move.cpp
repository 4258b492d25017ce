#include "transfer/viewer_prepared_capture_move.h"

namespace korvane {

QFuture<void> ViewerPreparedCaptureMove::dispose() const
{
    const ViewerCloudRevisionArtifact target = targetPackage;
    return sourcePackage.dispose().then([target] { target.dispose().waitForFinished(); });
}

} // namespace korvane
