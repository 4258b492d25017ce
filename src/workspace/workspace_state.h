#pragma once

#include "base/async.h"
#include "canvas/viewer_canvas.h"
#include "model/viewer_project_package.h"

#include <QPointF>
#include <QStringList>

#include <optional>

namespace korvane {

// The workspace's own fields of the shown tab beside the page's view: the tickets of capture
// selection and the grid, the photo-link back stack and the hover states. Owned by the
// workspace controller; the selection and navigation controllers share it.
struct WorkspaceState
{
    GenerationTicket selection; // every capture selection, and the grid when it clears one
    GenerationTicket grid; // the grid reopened with the selection cleared
    QStringList backStack; // capture ids "Nazaj na tloris" returns to, last on top
    std::optional<ViewerCapture> treeHoverCapture;
    std::optional<QPointF> treeHoverPosition;
    std::optional<PhotoLinkHoverData> photoLinkHover;
    std::optional<QString> photoLinkHoverCaptureId; // the capture the link was hovered on
    std::optional<ViewerCapture> treeDragCapture; // the capture the project tree drags now

    void clearTreeHover()
    {
        treeHoverCapture.reset();
        treeHoverPosition.reset();
    }
    void clearPhotoLinkHover()
    {
        photoLinkHover.reset();
        photoLinkHoverCaptureId.reset();
    }
};

} // namespace korvane
