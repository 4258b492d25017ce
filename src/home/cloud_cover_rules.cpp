/*
 * Decides, from plain records alone, which photos may become a project's cover, how a picker tile
 * is captioned and whether a stored cover may stand on a card. projectCoverCandidates narrows a
 * package's captures for the picker. For the card, isStoredCoverSelected feeds cloudCardCoverOf,
 * which takes the kind of answer cloudCardUsesProjection gives as a plain flag. No state is kept
 * between calls.
 */
#include "home/cloud_cover_rules.h"

#include "cloud/library/viewer_folder_archive.h"

namespace korvane {

bool isPortableProjectCoverCapture(const ViewerCapture &capture)
{
    return capture.mediaType == u"image/jpeg" || capture.mediaType == u"image/png"
        || capture.mediaType == u"image/webp";
}

QList<ViewerCapture> projectCoverCandidates(const ViewerProjectPackage &package,
    const QSet<QString> &archivedFolderIds, const QSet<QString> &archivedPhotoIds)
{
    // The projection takes bare KorvaneCapture records, so they are unwrapped first; the second
    // loop walks the package again because the media type sits on the ViewerCapture around them.
    QList<KorvaneCapture> records;
    records.reserve(package.captures.size());
    for (const ViewerCapture &capture : package.captures) {
        records.append(capture.capture);
    }
    const ViewerProjectArchiveProjection projection = viewerProjectArchiveProjection(
        package.folders, records, archivedFolderIds, archivedPhotoIds);
    QList<ViewerCapture> candidates;
    for (const ViewerCapture &capture : package.captures) {
        // In an inbox project a capture at revision 0 is left out and one at revision 1 stays;
        // elsewhere the revision is not looked at.
        if (projection.excludedCaptureIds.contains(capture.capture.id)
            || (package.project.isInbox && capture.capture.document.revision < 1)
            || !isPortableProjectCoverCapture(capture)) {
            continue;
        }
        candidates.append(capture);
    }
    return candidates;
}

QString projectCoverCaption(const ViewerCapture &capture, int position)
{
    const QString photoName = capture.capture.photoName.value_or(QString()).trimmed();
    if (!photoName.isEmpty()) {
        return photoName;
    }
    const QString roomName = capture.capture.roomName.trimmed();
    if (!roomName.isEmpty()) {
        return roomName;
    }
    return QStringLiteral("Fotografija ") + QString::number(position);
}

bool isStoredCoverSelected(const ViewerCloudProject &project, const ViewerProjectCover &cover)
{
    const auto &selection = project.cardImageSelection;
    // No selection at all lets the stored cover stand, while a selection without an image fails
    // the test below and hides it.
    if (!selection) {
        return true;
    }
    return selection->image && selection->image->captureId == cover.captureId
        && selection->image->sha256 == cover.sha256;
}

bool cloudCardUsesProjection(const ViewerCloudProject &project,
    const QSet<QString> &archivedPhotoIds, const QSet<QString> &archivedFolderIds,
    bool fullCloudService)
{
    return !archivedPhotoIds.isEmpty() || !archivedFolderIds.isEmpty()
        || (fullCloudService && project.isInbox());
}

std::optional<ViewerProjectCover> cloudCardCoverOf(const ViewerCloudProject &project,
    const std::optional<ViewerProjectCover> &stored, bool usesProjection,
    const std::optional<QSet<QString>> &previewCaptureIds)
{
    if (!stored || !isStoredCoverSelected(project, *stored)) {
        return std::nullopt;
    }
    // An archived cover photo gives way to the rendered preview.
    if (usesProjection && !(previewCaptureIds && previewCaptureIds->contains(stored->captureId))) {
        // Missing preview ids count as "not in the preview", so the cover also stays hidden while
        // there is no rendered preview.
        return std::nullopt;
    }
    return stored;
}

std::optional<QString> markedProjectCoverCapture(
    const ViewerCloudProject &project, const std::optional<ViewerProjectCover> &stored)
{
    // The stored cover wins even over a selection that names another image.
    if (stored) {
        return stored->captureId;
    }
    const auto &selection = project.cardImageSelection;
    if (selection && selection->image) {
        return selection->image->captureId;
    }
    return std::nullopt;
}

} // namespace korvane
