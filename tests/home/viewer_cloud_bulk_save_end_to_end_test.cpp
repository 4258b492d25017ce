// Saving every listed cloud project locally, chosen from the cloud dialog of the main window,
// against the real gateway: the owner's library lists the projects, their packages land in
// the chosen folder and the result dialog reports them.
#include "base/background_work.h"
#include "base/sha256.h"
#include "cloud/screens/cloud_screen_parts.h"
#include "cloud/screens/viewer_cloud_dialog.h"
#include "editing/drafts/memory_viewer_draft_store.h"
#include "home/viewer_cloud_bulk_download_result_dialog.h"
#include "home/viewer_cloud_bulk_save_window.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_stores.h"
#include "shell/settings/viewer_settings_store.h"
#include "support/event_waits.h"
#include "transfer/transfer_machine.h"
#include "transfer/viewer_cloud_transfers.h"
#include "workspace/korvane_workspace_controller.h"

#include <QApplication>
#include <QPushButton>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace korvane::viewer_cloud_bulk_save_end_to_end_test {
namespace {

using namespace korvane::testing;

// A published revision of `bytes` with its head, and the package stored where the row says.
void publishProject(TransferMachine &machine, const QString &projectId, const QString &name,
    const QByteArray &bytes, const char *createdAt)
{
    // The storage path and the checksum both come from this one revision, so the row, the head and
    // the stored object describe the same bytes.
    const ViewerCloudBackup revision = machine.revisionOf(bytes, projectId);
    const std::string user = machine.userId.toStdString();
    // The checksum goes in as `$5` for both `revision_key` and `sha256`, and `createdAt` as `$7`
    // for both timestamps. The generated id is returned as text because the head inserted next has
    // to refer to it.
    const SqlRows rows = machine.server.sql(
        "INSERT INTO public.korvane_project_backups (user_id, project_id, project_name, "
        "storage_path,"
        " revision_key, byte_length, sha256, project_updated_at, created_at)"
        " VALUES ($1::uuid, $2::text, $3::text, $4::text, $5::text, $6::bigint, $5::text,"
        " $7::timestamptz, $7::timestamptz) RETURNING id::text",
        { user, projectId.toStdString(), name.toStdString(), revision.storagePath.toStdString(),
            revision.sha256.toStdString(), std::to_string(bytes.size()), std::string(createdAt) });
    // This must follow the first insert, since `rows.at(0).at(0)` is the id of the backup just
    // made. The head names that backup and starts at generation 1.
    machine.server.sql(
        "INSERT INTO public.korvane_project_heads (user_id, project_id, backup_id, revision_key,"
        " generation) VALUES ($1::uuid, $2::text, $3::uuid, $4::text, 1)",
        { user, projectId.toStdString(), *rows.at(0).at(0), revision.sha256.toStdString() });
    // The object goes to the path written in the row. A different path would leave the project
    // listed with no package behind it.
    machine.storeObject(revision.storagePath, bytes);
}

TEST(ViewerCloudBulkSaveEndToEnd, TheCloudDialogsEntrySavesEveryListedProject)
{
    TransferMachine machine;
    // The transfers are set up on the machine's service before the page exists, and the page, the
    // dialog and the bulk save are all given that same service.
    useViewerCloudTransfers(*machine.service);
    publishProject(machine, QStringLiteral("hisa"), QStringLiteral("Hiša"), "paket hiše",
        "2026-03-01T10:00:00Z");
    publishProject(machine, QStringLiteral("vrt"), QStringLiteral("Vrt"), "paket vrta",
        "2026-03-02T10:00:00Z");
    // The folder and the machine are declared before the page and captured by reference in the
    // lambdas below, so both must outlive it.
    QTemporaryDir folder;

    PageServices services;
    // The settings and the recent files go under the machine's temporary home, so a run neither
    // reads nor changes those of the user who starts the tests.
    services.settingsStore = [&machine] {
        return std::make_unique<ViewerSettingsStore>(
            machine.home.filePath(QStringLiteral("settings")));
    };
    services.draftStore = [] { return std::make_unique<MemoryViewerDraftStore>(); };
    services.recentFilesStore = [&machine] {
        return std::make_unique<PageRecentFilesStore>(
            machine.home.filePath(QStringLiteral("recent")));
    };
    services.workspace =
        KorvaneWorkspaceController::factory([&folder, &machine](KorvaneWorkspaceSeams &seams) {
            const ViewerCloudServiceHandle cloud(machine.service.get());
            // The cloud dialog is wired as for a real window except for the folder question. The
            // lambda answers at once with the temporary folder, so no native dialog opens and the
            // run starts within the click.
            useViewerCloudDialog(seams, cloud,
                { .saveAll = viewerCloudBulkSaves(cloud,
                      [&folder](const QString &, QWidget *,
                          std::function<void(const std::optional<QString> &)> chosen) {
                          chosen(folder.path());
                      }) });
        });
    ViewerPageInputs inputs;
    inputs.cloudService = machine.service.get();
    auto page = std::make_unique<KorvaneViewerPage>(inputs, services);
    page->resize(1100, 760);
    page->show();
    QApplication::processEvents();
    // The frame actions are run by hand here, so the page has done that work before the dialog is
    // opened.
    page->liveness().runFrameActions();

    // A cast to a reference throws if the workspace is of another type, so a wrong factory ends
    // the test here and not with a null pointer later.
    dynamic_cast<KorvaneWorkspaceController &>(page->workspace()).seams().showCloudProjects(*page);
    auto *dialog = dynamic_cast<ViewerCloudDialog *>(
        page->findChild<QWidget *>(QStringLiteral("viewer-cloud-dialog-body")));
    ASSERT_TRUE(dialog);
    // The list arrives from the server asynchronously. Waiting for `canSaveAll` comes before the
    // count, which would otherwise be read from a list still loading.
    ASSERT_TRUE(runUntil([&] { return dialog->canSaveAll(); }, 60000));
    ASSERT_EQ(dialog->projects().size(), 2);
    auto *entry =
        dialog->frame()->findChild<QPushButton *>(QStringLiteral("viewer-cloud-save-all"));
    ASSERT_TRUE(entry);
    entry->click();

    // The dialog is searched for anew on each call and the result is null until it exists, so the
    // same lambda serves as the wait condition and as the accessor afterwards.
    const auto resultDialog = [&]() -> ViewerCloudBulkDownloadResultDialog * {
        return dynamic_cast<ViewerCloudBulkDownloadResultDialog *>(
            page->findChild<QWidget *>(QStringLiteral("viewer-bulk-download-result-dialog")));
    };
    ASSERT_TRUE(runUntil([&] { return resultDialog() != nullptr; }, 120000));
    // The folder started empty, so both projects must count as downloaded and not as already
    // present.
    EXPECT_EQ(resultDialog()->result().downloadedCount(), 2);
    EXPECT_TRUE(resultDialog()->result().succeeded());
    EXPECT_EQ(page->status().text(),
        QStringLiteral("2 projektov je varno shranjenih v ") + folder.path() + u'.');
    EXPECT_FALSE(page->status().isError());
    // The bytes are compared with what was published, which shows that the right package landed
    // under the right name, including one with a letter outside ASCII.
    QFile saved(QDir(folder.path()).filePath(QStringLiteral("Hiša.korvane")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("paket hiše"));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder.path()).filePath(QStringLiteral("Vrt.korvane"))));

    // The page goes first and the pool is drained after it, while the machine and the folder still
    // exist. Otherwise background work could still be running when those locals are destroyed.
    page.reset();
    korvane::backgroundPool()->waitForDone();
}

} // namespace
} // namespace korvane::viewer_cloud_bulk_save_end_to_end_test
