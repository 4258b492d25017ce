/*
 * Saves one cloud photo to a place the user picks. The page's current version of the photo decides
 * the extension and the suggested name, the file dialog gives the target, a background worker
 * makes the verified copy, and the outcome goes to the status line. The dialog and the copy both
 * end later, so each callback first checks that the page still exists and is active.
 */
#include "home/cloud_photo_save.h"

#include "base/background_work.h"
#include "base/verified_copy.h"
#include "base/when_finished.h"
#include "model/viewer_source_store.h"
#include "shell/error_message.h"
#include "shell/page/file_dialog_service.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "workspace/export/viewer_export_file_names.h"

#include <QPointer>

namespace korvane {

namespace {

// Does not wait: it attaches both outcomes to `saved` and returns. The copy itself is not tied to
// the page, so if the page goes away the file is still written and only the message is dropped.
void reportPhotoSave(KorvaneViewerPage &page, QFuture<QString> saved)
{
    QPointer<KorvaneViewerPage> guard(&page);
    whenSucceeded(
        &page, saved,
        [guard](const QString &written) {
            if (guard && guard->liveness().isActive()) {
                guard->status().setStatus(
                    QStringLiteral("Fotografija je shranjena lokalno: ") + written, false);
            }
        },
        [guard](const std::exception_ptr &failure) {
            if (guard && guard->liveness().isActive()) {
                guard->status().setStatus(QStringLiteral("Shranjevanje fotografije ni uspelo: ")
                        + viewerErrorMessage(failure),
                    true);
            }
        });
}

} // namespace

QString imageFileExtension(const QString &fileName)
{
    const QString lower = fileName.toLower();
    for (const QString &extension : { QStringLiteral("jpeg"), QStringLiteral("jpg"),
             QStringLiteral("png"), QStringLiteral("webp") }) {
        // The dot is part of the test: "scan.PNG" gives "png", but "scanpng" falls through to
        // "jpg".
        if (lower.endsWith(u'.' + extension)) {
            return extension;
        }
    }
    return QStringLiteral("jpg");
}

QString cloudPhotoExtension(const ViewerCapture &capture)
{
    // The media type outranks the name: "image/png" with "a.jpg" gives "png", and "image/jpeg"
    // with "a.png" gives "jpg". The name decides alone for other types, and since
    // imageFileExtension does not know HEIC, an empty type with "a.heic" gives "jpg".
    const QString type = capture.mediaType.trimmed().toLower();
    for (const QString &extension : { QStringLiteral("png"), QStringLiteral("webp"),
             QStringLiteral("heic"), QStringLiteral("heif") }) {
        if (type == QStringLiteral("image/") + extension) {
            return extension;
        }
    }
    const QString named = imageFileExtension(capture.capture.originalFileName);
    if (type == QStringLiteral("image/jpeg")) {
        return named == QStringLiteral("jpeg") ? named : QStringLiteral("jpg");
    }
    return named;
}

QFuture<QString> saveViewerCloudPhotoCopy(const ViewerCapture &capture, const QString &target,
    std::function<void(const QString &temporary)> written)
{
    const VerifiedCopyCheck check{ std::nullopt, capture.sha256,
        QStringLiteral("Fotografija ni prestala preverjanja SHA-256.") };
    // The store finishes `ensure` on this thread, where `then` is safe.
    return ViewerSourceStore::ensure(capture.sourcePath)
        .then(backgroundPool(),
            [source = capture.sourcePath, target, check, written = std::move(written)] {
                copyFileVerified(source, target, check, written);
                return target;
            });
}

void saveViewerCloudPhotoLocally(KorvaneViewerPage &page, const ViewerCapture &shown)
{
    const PageViewState &view = page.tabs().view();
    FileDialogService *dialogs = page.fileDialog();
    if (!dialogs || !view.cloudProjectId || page.status().isBusy()) {
        return;
    }
    const ViewerCapture capture = page.workspace().effectiveCapture(shown);
    const QString extension = cloudPhotoExtension(capture);
    const FileSaveRequest request{ .confirmButtonText = QStringLiteral("Shrani fotografijo"),
        .typeGroups = { { QStringLiteral("Fotografija"), { extension } } },
        .suggestedName =
            ViewerExportFileNames::photoFileName(capture.capture, extension, view.package.get()),
        .defaultSuffix = extension };
    QPointer<KorvaneViewerPage> guard(&page);
    dialogs->chooseFileToSaveWithExtension(
        request, extension, &page, [guard, capture](const std::optional<QString> &chosen) {
            // An empty `chosen` means that no file was picked, which ends the save without a
            // message.
            if (!guard || !guard->liveness().isActive() || !chosen) {
                return;
            }
            reportPhotoSave(*guard, saveViewerCloudPhotoCopy(capture, *chosen));
        });
}

} // namespace korvane
