/*
 * Opens the placement dialogs and turns each into a future of an optional result, with a small
 * function that reads the value from the dialog. Callers get plain values and need not know the
 * dialog classes.
 */
#include "workspace/placement/placement_dialogs.h"

#include "workspace/placement/floor_plan_photo_chooser.h"
#include "workspace/placement/text_placement_dialog.h"

#include "look/dialog_future.h"

namespace korvane {

PlacementDialogs::~PlacementDialogs() = default;

QFuture<std::optional<MarkerPlacement>> PlacementDialogs::askMarker(QWidget *parent)
{
    return openDialogForResult<MarkerPlacement>(new MarkerPlacementDialog(parent),
        [](const MarkerPlacementDialog &dialog) { return dialog.placement(); });
}

QFuture<std::optional<QString>> PlacementDialogs::askText(QWidget *parent)
{
    return openDialogForResult<QString>(new TextPlacementDialog(parent),
        [](const TextPlacementDialog &dialog) { return dialog.text(); });
}

// chosen() is itself optional, unlike the plain values the other two dialogs give, so a dialog
// without a picked photo yields no capture.
QFuture<std::optional<ViewerCapture>> PlacementDialogs::choosePhoto(
    QWidget *parent, const QString &targetLabel, const QList<ViewerCapture> &photos)
{
    return openDialogForResult<ViewerCapture>(
        new FloorPlanPhotoChooser(targetLabel, photos, parent),
        [](const FloorPlanPhotoChooser &dialog) { return dialog.chosen(); });
}

} // namespace korvane
