/*
 * Takes a cloud revision from download to its use, either opened in a tab or saved as a local
 * file. Both ways start with downloadBackup and continue in callbacks on the page, so the
 * functions return before the work is done. Failures of any step end in the page's status line
 * through one shared handler.
 */
#include "cloud/screens/viewer_cloud_revision_road.h"

#include "cloud/screens/cloud_screen_async.h"
#include "cloud/screens/viewer_cloud_dialog.h"
#include "cloud/screens/viewer_cloud_revision_copy.h"
#include "cloud/screens/viewer_cloud_screen_service.h"
#include "cloud/screens/viewer_cloud_screens_window.h"
#include "shell/error_message.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_status.h"

#include <QFileDialog>

namespace korvane {

namespace {

// The handler holds the page by reference, so it must not be called after the page is gone.
std::function<void(const std::exception_ptr &)> reportTo(KorvaneViewerPage &page)
{
    return [&page](const std::exception_ptr &failure) {
        page.status().setStatus(viewerErrorMessage(failure), true);
    };
}

} // namespace

std::optional<QString> chooseViewerCloudSaveTarget(QWidget *parent, const QString &suggestedName)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("Projekt Korvane (*.korvane)"));
    // The suffix is added by the dialog when the user types a name without one.
    dialog.setDefaultSuffix(QStringLiteral("korvane"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Shrani lokalno"));
    dialog.selectFile(suggestedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().first();
}

void openViewerCloudRevision(KorvaneViewerPage &page, ViewerCloudScreenService &cloud,
    const ViewerCloudProject &project, const ViewerCloudBackup &revision,
    std::function<void()> opened)
{
    // The project is copied into the callback, since the caller's reference may not last until the
    // download ends. `opened` is called after a successful download and just before the selection
    // is opened; a failed download does not call it.
    whenCloudStepDone(
        &page, cloud.downloadBackup(revision),
        [&page, project, opened = std::move(opened)](const QString &file) {
            if (opened) {
                opened();
            }
            openViewerCloudSelection(page, ViewerCloudOpenSelection{ file, project });
        },
        reportTo(page));
}

void saveViewerCloudRevisionLocally(KorvaneViewerPage &page, ViewerCloudScreenService &cloud,
    const ViewerCloudSaveTarget &saveTarget, const ViewerCloudProject &project,
    const ViewerCloudBackup &revision)
{
    // Checked before asking, so a busy page shows no dialog.
    if (page.status().isBusy() || !saveTarget) {
        return;
    }
    const std::optional<QString> target =
        saveTarget(&page, viewerCloudRevisionCopyName(project, revision));
    // A cancelled dialog or an empty path ends here, before the status line is touched or a
    // download starts.
    if (!target || target->isEmpty()) {
        return;
    }
    page.status().setStatus(QStringLiteral("Prenašam in preverjam lokalno kopijo…"), false);
    const auto failed = reportTo(page);
    whenCloudStepDone(
        &page, cloud.downloadBackup(revision),
        [&page, target = *target, revision, failed](const QString &file) {
            // The copy starts only once the download has given its file. The captured `revision`
            // supplies the length and SHA-256 the copy is checked against, and `failed` serves
            // both steps, so either failure replaces the progress text.
            whenCloudStepDone(
                &page, saveViewerCloudRevisionCopy(file, target, revision),
                [&page](const QString &written) {
                    page.status().setStatus(
                        QStringLiteral("Projekt je varno shranjen lokalno: ") + written, false);
                },
                failed);
        },
        failed);
}

} // namespace korvane
