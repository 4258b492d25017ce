#pragma once

#include "model/viewer_project_package.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace korvane {

class KorvaneWorkspaceController;
class PlacementDialogs;
class WorkspacePage;

// What the placement operations share: the page, the workspace with its seams, the dialogs
// and the window the dialogs open over. Also the two rules all of them read.
struct PlacementContext
{
    WorkspacePage &page;
    KorvaneWorkspaceController &workspace;
    PlacementDialogs &dialogs;
    QPointer<QWidget> dialogParent;

    // The page is idle, or busy only with a capture move or a structure edit.
    bool planActionGateHolds() const;
    // The effective captures of the open package in package order, without the photos
    // archived in the project and the captures of folders the archive hides.
    QList<ViewerCapture> accessiblePlanActionCaptures() const;
};

} // namespace korvane
