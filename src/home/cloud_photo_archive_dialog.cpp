/*
 * Builds the grid of archived photos, wraps it in a dialog body and opens the dialog around it.
 * The grid's callbacks need the grid, the body and the dialog, which come into being one after the
 * other, so the callbacks reach them through guarded pointers set along the way. A choice is only
 * noted while the dialog is open and is handed on once it has finished.
 */
#include "home/cloud_photo_archive_dialog.h"

#include "cloud/screens/viewer_cloud_folder_archive_dialog.h"
#include "home/archive_dialog_body.h"
#include "library/viewer_unorganized_grid.h"
#include "look/viewer_modal_dialog.h"

#include <QPointer>

#include <memory>
#include <optional>

namespace korvane {

namespace {

constexpr qreal kPhotoArchiveWidth = 960; // room for three tiles side by side
constexpr int kPhotoArchiveGridHeight = 520;

} // namespace

ArchiveDialogBody *openCloudPhotoArchiveDialog(QWidget *parent, const QList<ViewerCapture> &photos,
    ViewerProjectSort sort, std::function<void(const ViewerCapture &)> onChosen)
{
    // Shared by the grid's callback, which writes the choice, and the finished handler, which
    // reads it; both run after this function has returned.
    auto chosen = std::make_shared<std::optional<ViewerCapture>>();
    auto dialogOf = std::make_shared<QPointer<ViewerModalDialog>>();
    ViewerUnorganizedGridInputs inputs;
    inputs.title = QStringLiteral("Arhiv");
    inputs.photos = photos;
    inputs.sort = sort;
    auto *grid = new ViewerUnorganizedGrid(inputs);
    grid->setObjectName(QStringLiteral("viewer-photo-archive-grid"));
    grid->setMinimumHeight(kPhotoArchiveGridHeight);
    auto *body = new ArchiveDialogBody(grid);
    QPointer<ArchiveDialogBody> bodyAlive(body);
    inputs.onOpen = [chosen, dialogOf, bodyAlive](const ViewerCapture &photo) {
        if (!bodyAlive || bodyAlive->isAccountChanged() || !*dialogOf) {
            return;
        }
        *chosen = photo;
        (*dialogOf)->accept();
    };
    // The order may be changed here for a look; the home sections keep theirs.
    QPointer<ViewerUnorganizedGrid> gridAlive(grid);
    // Starts from the grid's present inputs, so the photos and both callbacks stay in place and
    // just the order differs.
    inputs.onSortChanged = [gridAlive](ViewerProjectSort changed) {
        if (gridAlive) {
            ViewerUnorganizedGridInputs next = gridAlive->inputs();
            next.sort = changed;
            gridAlive->setInputs(std::move(next));
        }
    };
    // The grid was made before the callbacks existed, so it gets the completed inputs here.
    grid->setInputs(inputs);
    ViewerModalDialog *dialog = openViewerArchiveDialog(parent, QStringLiteral("Arhiv fotografij"),
        body, {}, kPhotoArchiveWidth, QStringLiteral("viewer-photo-archive-dialog"));
    *dialogOf = dialog;
    QObject::connect(
        dialog, &QDialog::finished, dialog, [chosen, onChosen = std::move(onChosen)](int) {
            // Dismissal leaves `chosen` empty, and then nobody is called.
            if (*chosen && onChosen) {
                onChosen(**chosen);
            }
        });
    return body;
}

} // namespace korvane
