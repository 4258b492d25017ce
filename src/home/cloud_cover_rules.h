#pragma once

#include "cloud/library/viewer_cloud_project.h"
#include "model/viewer_project_package.h"
#include "shell/page/page_project_cover.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace korvane {

// The decisions of the project covers, as pure functions over records.

// A photo a cover may be made of: JPEG, PNG or WebP.
bool isPortableProjectCoverCapture(const ViewerCapture &capture);

// The photos the owner may pick a cover from, in package order: those the archive leaves
// visible, without the unsaved captures of an inbox project, in a portable format.
QList<ViewerCapture> projectCoverCandidates(const ViewerProjectPackage &package,
    const QSet<QString> &archivedFolderIds, const QSet<QString> &archivedPhotoIds);

// A tile's caption: the photo name, else the room name (both trimmed, when not blank), else
// "Fotografija " and the 1-based position among the candidates.
QString projectCoverCaption(const ViewerCapture &capture, int position);

// A stored cover counts while the project has no selection, or one whose image is that very
// cover (same capture and SHA-256); a tombstone or another image hides it.
bool isStoredCoverSelected(const ViewerCloudProject &project, const ViewerProjectCover &cover);

// The card shows the rendered preview (archived photos or folders, or the inbox project with
// the full cloud service) instead of the revision's own.
bool cloudCardUsesProjection(const ViewerCloudProject &project,
    const QSet<QString> &archivedPhotoIds, const QSet<QString> &archivedFolderIds,
    bool fullCloudService);

// The cover a card may show: the stored one while it is selected and, on a card with the
// rendered preview, while that preview still counts its photo.
std::optional<ViewerProjectCover> cloudCardCoverOf(const ViewerCloudProject &project,
    const std::optional<ViewerProjectCover> &stored, bool usesProjection,
    const std::optional<QSet<QString>> &previewCaptureIds);

// The capture the picker marks: the stored cover's, else the selected image's.
std::optional<QString> markedProjectCoverCapture(
    const ViewerCloudProject &project, const std::optional<ViewerProjectCover> &stored);

} // namespace korvane
