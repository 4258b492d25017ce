#include "transfer/viewer_prepared_capture_move.h"

#include "base/async.h"

namespace korvane {

QFuture<void> ViewerPreparedCaptureMove::dispose() const
{
    // One task deletes both in turn, rather than a continuation on the first delete.
    return runInBackground([source = sourcePackage, target = targetPackage] {
        source.disposeNow();
        target.disposeNow();
    });
}

} // namespace korvane
