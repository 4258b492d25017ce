#pragma once

#include <QFuture>
#include <QSet>
#include <QString>

namespace korvane {

class CaptureNavigationController;
class WorkspaceArchiveProjection;
class WorkspacePage;

// Shows the capture that stands for a floor level (the floor crumb of the header, the floor
// switcher of the tree): its floor plan, else its hub photo, else its earliest capture, leaving
// out archived photos; it goes through the tree's selection. Does nothing without a package,
// while the page is busy or when the floor has nothing to show.
QFuture<void> selectFloorOverview(WorkspacePage &page, WorkspaceArchiveProjection &archive,
    CaptureNavigationController &navigation, const QString &floorLevelId);
// The same with the archived photo ids at hand.
QFuture<void> selectFloorOverview(WorkspacePage &page, const QSet<QString> &archivedCaptureIds,
    CaptureNavigationController &navigation, const QString &floorLevelId);

} // namespace korvane
