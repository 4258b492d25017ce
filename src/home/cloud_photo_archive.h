#pragma once

#include "model/viewer_project_package.h"

#include <QSet>
#include <QString>

namespace korvane {

class KorvaneViewerPage;

// Archives (or restores) one photo of the open cloud project, then refreshes the library, whose
// archived photo ids hide it: "Fotografija je arhivirana." or "Fotografija je obnovljena iz
// arhiva."; a failure shows the cloud library's text. Nothing unless editing is allowed, the
// cloud is there and the open tab is a cloud project's.
void setViewerCloudPhotoArchived(
    KorvaneViewerPage &page, const ViewerCapture &capture, bool archived);

// Archives the selected photos of the open cloud project one after the other, in package order,
// then says how many ("Arhiviranih fotografij: N."). A failure stops the run with how many of how
// many were archived; a change of account, or editing no longer allowed, stops it without a
// word. Nothing while the page is busy or nothing is selected.
void archiveViewerGridCaptures(KorvaneViewerPage &page, const QSet<QString> &selectedIds);

} // namespace korvane
