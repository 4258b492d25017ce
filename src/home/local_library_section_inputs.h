#pragma once

#include "library/name_order/viewer_project_sort.h"
#include "shell/page/viewer_recent_file.h"

#include <QList>
#include <QString>

#include <functional>

namespace korvane {

// What the home screen's local section shows and does, taken from the page on every rebuild.
struct LocalLibrarySectionInputs
{
    bool expanded = false;
    ViewerProjectSort sort = ViewerProjectSort::newestFirst;
    // Already without cloud copies of other accounts while someone is signed in.
    QList<ViewerRecentFile> files;
    std::function<void()> toggle;
    std::function<void(ViewerProjectSort sort)> sortChanged;
    std::function<void()> chooseFile;
    std::function<void(const QString &path)> openPath;
    std::function<void(const QString &path)> toggleFavorite;
};

// The local section's order: the file named "neurejeno" first, then by opening time or by
// display name as `sort` says, ties by name ascending, then by path.
QList<ViewerRecentFile> orderedRecentFiles(
    ViewerProjectSort sort, const QList<ViewerRecentFile> &files);
// "05.03.2025 09:07": the moment in local time.
QString formatTimestamp(const Instant &time);
// The recent files the home screen lists: while `accountId` is signed in, without the cloud
// copies whose cloud owner is another account.
QList<ViewerRecentFile> recentFilesShown(
    const QList<ViewerRecentFile> &files, const std::optional<QString> &accountId);

} // namespace korvane
