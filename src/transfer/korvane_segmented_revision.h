#pragma once

#include "transfer/korvane_segment_transfer.h"
#include "transfer/viewer_cloud_revision_download.h"

namespace korvane {

// The revision download's reader of packages stored in segments: decodes the manifest against
// the revision row it was reached from (length, storage path, owner, project, digest) and
// rebuilds the package with `fetch`, continuations on `context`'s thread.
ViewerCloudRevisionDownload::SegmentedDownload korvaneSegmentedRevisionDownload(
    QObject *context, KorvaneSegmentFetch fetch);

// Lets `download` read segmented revisions, fetching segments through its own object download.
void useSegmentTransfer(ViewerCloudRevisionDownload &download);

} // namespace korvane
