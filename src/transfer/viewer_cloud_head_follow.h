#pragma once

#include <QFuture>

namespace korvane {

class KorvaneViewerPage;
class ViewerCloudRevisionDownloads;
struct ViewerCloudProject;

// Moves the page's active tab on to the newer head of `project`, its own cloud project: the
// head is taken from the package cache (or downloaded and verified by `downloads`), opened in a tab
// of its own, and the tab of the older revision is closed. Nothing happens while the page is busy,
// for another project or account, or when the tab already shows the head; a tab with anything
// unsent keeps its revision and the status line says why. Ends when done; failures end on the
// status line, never in the future.
QFuture<void> followViewerCloudHead(KorvaneViewerPage &page,
    ViewerCloudRevisionDownloads &downloads, const ViewerCloudProject &project);

} // namespace korvane
