#pragma once

#include <QFuture>

namespace korvane {

class KorvaneViewerPage;
struct ViewerCloudBackup;
struct ViewerCloudProject;

// The page's one way to open a revision of the signed-in owner's cloud project in a tab, under
// its opening mark: the cloud dialog, the revision history and the cloud inbox all open through
// it. The page's home library gives it; a page without one opens nothing.
class PageCloudOpening
{
public:
    virtual ~PageCloudOpening();
    // Ends when the revision is shown in a tab or the attempt ended (its failure is in the
    // status line); never fails.
    virtual QFuture<void> openCloudBackup(
        const ViewerCloudProject &project, const ViewerCloudBackup &revision) = 0;

    // The page's own, when its home library gives one; else none.
    static PageCloudOpening *of(const KorvaneViewerPage &page);
};

} // namespace korvane
