#pragma once

#include "model/viewer_cloud_revision_artifact.h"

#include <QString>

namespace korvane {

// Puts a written revision at the path the user chose without ever leaving a broken file
// there: the revision is copied to a temporary file beside the target, its length and
// SHA-256 are checked by streaming the copy, and only then is it renamed over the target in
// one step. Any failure removes the temporary file and leaves the target as it was. Throws
// FormatException "Shranjena revizija ni prestala zaključnega SHA-256 preverjanja." when the
// copy does not match, FileException when a file step fails. Runs on any thread.
void placeVerifiedRevision(const ViewerCloudRevisionArtifact &artifact, const QString &target);

// The temporary name the copy gets beside `target`.
QString verifiedRevisionTemporaryPath(const QString &target);

} // namespace korvane
