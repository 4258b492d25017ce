#include "workspace/placement/placement_dialogs.h"

#include "workspace/placement/floor_plan_photo_chooser.h"
#include "workspace/placement/text_placement_dialog.h"

#include <QPromise>

#include <memory>

namespace korvane {

namespace {

// Opens `dialog` window-modal and ends the future with `read` of the dialog when it closes;
// the dialog goes once it has closed.
template <typename T, typename Dialog, typename Read>
QFuture<std::optional<T>> openFor(Dialog *dialog, Read read)
{
    auto promise = std::make_shared<QPromise<std::optional<T>>>();
    promise->start();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, promise, read](int result) {
        promise->addResult(result == QDialog::Accepted ? read(*dialog) : std::optional<T>());
        promise->finish();
    });
    dialog->open();
    return promise->future();
}

} // namespace

PlacementDialogs::~PlacementDialogs() = default;

QFuture<std::optional<MarkerPlacement>> PlacementDialogs::askMarker(QWidget *parent)
{
    return openFor<MarkerPlacement>(new MarkerPlacementDialog(parent),
        [](const MarkerPlacementDialog &dialog) { return dialog.placement(); });
}

QFuture<std::optional<QString>> PlacementDialogs::askText(QWidget *parent)
{
    return openFor<QString>(new TextPlacementDialog(parent),
        [](const TextPlacementDialog &dialog) { return dialog.text(); });
}

QFuture<std::optional<ViewerCapture>> PlacementDialogs::choosePhoto(
    QWidget *parent, const QString &targetLabel, const QList<ViewerCapture> &photos)
{
    return openFor<ViewerCapture>(new FloorPlanPhotoChooser(targetLabel, photos, parent),
        [](const FloorPlanPhotoChooser &dialog) { return dialog.chosen(); });
}

} // namespace korvane
