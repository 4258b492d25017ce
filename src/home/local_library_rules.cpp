/*
 * Orders the recent files by the shared project sort, formats their times and picks which ones the
 * current account sees.
 */
#include "home/local_library_section_inputs.h"

#include "cloud/screens/viewer_cloud_texts.h"

namespace korvane {

QList<ViewerRecentFile> orderedRecentFiles(
    ViewerProjectSort sort, const QList<ViewerRecentFile> &files)
{
    return ViewerProjectSortPresentation::sorted<ViewerRecentFile>(
        sort, files, [](const ViewerRecentFile &file) { return file.lastOpenedAt; },
        [](const ViewerRecentFile &file) { return file.path; },
        [](const ViewerRecentFile &file) { return file.displayName; });
}

QString formatTimestamp(const Instant &time)
{
    // The cloud's dates read the same.
    return formatCloudDate(time);
}

QList<ViewerRecentFile> recentFilesShown(
    const QList<ViewerRecentFile> &files, const std::optional<QString> &accountId)
{
    // Signed out, the list is returned unfiltered, cloud files included.
    if (!accountId) {
        return files;
    }
    QList<ViewerRecentFile> shown;
    for (const ViewerRecentFile &file : files) {
        // With account A signed in, a cloud file owned by B is skipped; a file of another origin
        // stays, whatever its owner.
        if (file.origin == ViewerRecentFileOrigin::korvaneCloud && file.cloudOwnerId != accountId) {
            continue;
        }
        shown.append(file);
    }
    return shown;
}

} // namespace korvane
