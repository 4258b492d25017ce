// The open cloud project's folder archive through the real gateway, on the real page with its
// cloud synchronisation: archiving the folder of the selected photo shows the project's grid and
// counts one more archived folder, and a folder change from an older revision is refused.
#include "../sync/cloud_sync_fakes.h"
#include "../transfer/transfer_machine.h"
#include "base/background_work.h"

#include "home/cloud_action_markers.h"
#include "home/folder_archive_controller.h"
#include "home/page_home.h"
#include "home/page_home_cloud_actions.h"
#include "shell/page/page_status.h"
#include "shell/page/page_tabs.h"
#include "support/package_fixture.h"
#include "transfer/viewer_cloud_transfers.h"
#include "workspace/layout/centre_rules.h"

#include <gtest/gtest.h>

namespace korvane::folder_archive_end_to_end_test {
namespace {

using namespace korvane::testing;
using namespace Qt::StringLiterals;

// Project "hisa": the root with one photo, folder "kuhinja" with a photo and below it
// "shramba" with one; `seed` makes each revision distinct.
QByteArray housePackage(int seed)
{
    // The sample is asked for three captures, one for each of the three folders the finished
    // package has.
    PackageFixture fixture = PackageFixture::sample(3);
    fixture.project.id = u"hisa"_s;
    fixture.project.name = u"Hiša"_s;
    // Seed 1 ends in 601000 and seed 2 in 602000, one second apart. That changes the package's
    // bytes and with them the digest that tells the revisions apart.
    fixture.exportedAt = Instant::fromMilliseconds(1735689600000 + seed * 1000);
    // A copy, not a reference: appending to the folder list below may move its elements.
    const KorvaneFolder root = fixture.folders.first();
    const QStringList ids = { u"kuhinja"_s, u"shramba"_s };
    // Moves down one level per round, so "kuhinja" lies in the root and "shramba" in "kuhinja".
    QString parent = root.id;
    for (const QString &id : ids) {
        KorvaneFolder folder = root;
        folder.id = id;
        folder.name = id;
        folder.isProjectRoot = false;
        folder.parentFolderId = parent;
        fixture.folders.append(folder);
        // Each new folder gets a space of its own, such as "prostor-kuhinja", which the captures
        // below refer to.
        KorvaneSpace space = fixture.spaces.first();
        space.id = u"prostor-"_s + id;
        space.folderId = id;
        fixture.spaces.append(space);
        parent = id;
    }
    // The sample's folders and spaces, and the copies made from them, still carry the sample's
    // project id. This runs after the appends so that it reaches them too.
    for (KorvaneFolder &item : fixture.folders) {
        item.projectId = fixture.project.id;
    }
    for (KorvaneSpace &item : fixture.spaces) {
        item.projectId = fixture.project.id;
    }
    for (std::size_t i = 0; i < fixture.captures.size(); ++i) {
        KorvaneCapture &capture = fixture.captures[i].capture;
        capture.projectId = fixture.project.id;
        // Capture 0 stays where the sample put it. Capture 1 goes to ids.at(0), "kuhinja", and
        // capture 2 to ids.at(1), "shramba".
        if (i > 0) {
            capture.folderId = ids.at(int(i) - 1);
            capture.spaceId = u"prostor-"_s + ids.at(int(i) - 1);
        }
    }
    return QByteArray::fromStdString(fixture.build());
}

// The signed-in owner may change the open cloud project.
class OwnerEditing : public PageWorkspaceHooks
{
public:
    bool canEdit() const override { return true; }
    bool canMutateCloudProject() const override { return true; }
};

// Joins the transfer machine's server and service with a real viewer page. seedHouse() has to run
// before startPage() for the library to list the project at the start, and the archive helpers
// need a project open in the current tab.
struct ArchiveMachine : TransferMachine
{
    QTemporaryDir files;
    std::unique_ptr<KorvaneViewerPage> page;
    // Borrowed from the page's home and null until startPage() has run the home factory.
    PageHomeCloudActions *actions = nullptr;

    ArchiveMachine() { useViewerCloudTransfers(*service, std::make_shared<NoPreviewRenderer>()); }

    // Two revisions of the house a minute apart; the head is the newer.
    void seedHouse()
    {
        const std::string user = userId.toStdString();
        // Declared outside the loop together with `revision`, so after the last round both
        // describe the newer revision and the head row can point to it.
        std::string headId;
        ViewerCloudBackup revision;
        for (int i = 1; i <= 2; ++i) {
            const QByteArray bytes = housePackage(i);
            revision = revisionOf(bytes, u"hisa"_s);
            const std::string at = "2026-03-01T10:0" + std::to_string(i) + ":00Z";
            // The third parameter fills both the revision key and the digest, so the two are
            // equal. The first column of the first returned row is the new backup's id.
            headId = *server
                          .sql("INSERT INTO public.korvane_project_backups (user_id, project_id,"
                               " project_name, storage_path, revision_key, byte_length, sha256,"
                               " project_updated_at, created_at) VALUES ($1::uuid, 'hisa', 'Hiša',"
                               " $2::text, $3::text, $4::bigint, $3::text, $5::timestamptz,"
                               " $5::timestamptz) RETURNING id::text",
                              { user, revision.storagePath.toStdString(),
                                  revision.sha256.toStdString(), std::to_string(bytes.size()), at })
                          .at(0)
                          .at(0);
            // The object lies under the path the backup row names, so the page can download the
            // revision it lists.
            storeObject(revision.storagePath, bytes);
        }
        server.sql("INSERT INTO public.korvane_project_heads (user_id, project_id, backup_id,"
                   " revision_key, generation) VALUES ($1::uuid, 'hisa', $2::uuid, $3::text, 1)",
            { user, headId, revision.sha256.toStdString() });
    }

    bool startPage()
    {
        const ViewerCloudServiceHandle handle(service.get());
        PageServices services = syncPageServices(files, std::make_shared<QStringList>());
        services.workspace = [](KorvaneViewerPage &) { return std::make_unique<OwnerEditing>(); };
        services.home = pageHomeFactory([this, handle](KorvaneViewerPage &made) {
            HomeScreenSeams seams;
            usePageHomeCloudActions(seams, made, handle);
            // The pointer can be taken just after the call above has put the actions into the
            // seams.
            actions = dynamic_cast<PageHomeCloudActions *>(seams.actions.get());
            return seams;
        });
        // The synchronisation is added to the services before the page is made from them in the
        // next step.
        useViewerCloudSync(services, handle, { .timers = std::make_shared<FakeRealtimeTimers>() });
        page = startSyncPage(services, service.get());
        // Ready means that the library is live and its loading has ended; before that the project
        // list may still be empty.
        return runUntil([&] { return library().live && !library().loading; }, 60000);
    }

    const CloudLibraryFields &library() const
    {
        return PageCloudSync::of(*page)->library().fields();
    }
    FolderArchiveController &archives() const { return PageHome::of(*page)->folderArchives(); }
    // Waits until no project is being opened or acted on and the status is not busy. It reports
    // just that the page is idle, so the tests check the outcome themselves.
    bool settle() const
    {
        return runUntil(
            [&] {
                const CloudActionMarkers &marks = PageHome::of(*page)->markers();
                return !marks.openingId() && !marks.actingId() && !page->status().isBusy();
            },
            60000);
    }
    bool finish(const QFuture<void> &future) const
    {
        return runUntil([&] { return future.isFinished(); }, 60000);
    }
    // The open tab's snapshot is loaded (by this call or by one the page started).
    bool loadArchive() const
    {
        // A refresh can finish at once when the page is already loading the same key. The second
        // wait therefore looks at the key itself until its load has ended and the archive is
        // available.
        return finish(archives().refreshFolderArchives()) && runUntil([&] {
            const std::optional<QString> key = archives().folderArchiveKey();
            return key && !archives().isLoading(*key) && archives().folderArchiveAvailable();
        });
    }
    // Searches the tab that is open at the time of the call, so after the older revision is opened
    // it returns that revision's folder. The reference lasts as long as the tab's package does.
    const KorvaneFolder &folder(const QString &id) const
    {
        for (const KorvaneFolder &item : page->tabs().view().package->folders) {
            if (item.id == id) {
                return item;
            }
        }
        throw std::runtime_error("no such folder");
    }
};

// Archives a folder at the head revision and checks what the page shows, then tries to restore it
// from the older revision, where the same archive is in force but may not be changed.
TEST(FolderArchiveEndToEnd, ArchivingTheSelectedPhotosFolderShowsTheGridAndCountsIt)
{
    ArchiveMachine machine;
    machine.seedHouse();
    ASSERT_TRUE(machine.startPage());
    ASSERT_EQ(machine.library().projects.size(), 1);
    ViewerCloudProject house = machine.library().projects.first();
    // `house` is a copy of the listed project; its history is loaded separately and put in,
    // because the older revision is opened from it later.
    house.backups =
        awaitLong(machine.service->libraryActions().loadProjectHistory(house, std::nullopt))
            .backups;
    ASSERT_EQ(house.backups.size(), 2);
    KorvaneViewerPage &page = *machine.page;

    machine.actions->openCloudProject(house);
    ASSERT_TRUE(machine.settle());
    ASSERT_TRUE(page.tabs().view().package);
    ASSERT_EQ(page.tabs().view().cloudProjectId, u"hisa"_s) << page.status().text().toStdString();
    ASSERT_TRUE(machine.loadArchive()) << page.status().text().toStdString();
    // -1 is no possible count, so a missing one does not pass for an empty archive.
    const int before = machine.archives().archivedFolderCount().value_or(-1);
    EXPECT_EQ(folderArchiveButtonText(before), u"Arhiv map · 0"_s);

    // The photo in "shramba", below "kuhinja", is on screen; "kuhinja" goes to the archive.
    page.tabs().view().selectedCapture = page.tabs().view().package->captures.at(2);
    // Set to false so that the later check proves the grid was opened by the change.
    page.tabs().view().projectGridOpen = false;
    ASSERT_TRUE(
        machine.finish(machine.archives().changeFolderArchive(machine.folder(u"kuhinja"_s), true)));
    EXPECT_EQ(page.status().text(), u"Mapa je arhivirana. Obnoviš jo lahko v »Arhiv map«."_s);
    EXPECT_FALSE(page.status().isError());
    EXPECT_FALSE(page.tabs().view().selectedCapture) << "the photo is hidden now";
    EXPECT_TRUE(page.tabs().view().projectGridOpen) << "the project's grid shows";
    // One more, though two folders disappear: "shramba" is hidden through its parent and is not
    // counted.
    EXPECT_EQ(folderArchiveButtonText(machine.archives().archivedFolderCount().value_or(-1)),
        folderArchiveButtonText(before + 1));
    EXPECT_EQ(machine.archives().hiddenFolderIds(), (QSet<QString>{ u"kuhinja"_s, u"shramba"_s }));
    const FolderVisiblePackage visible =
        machine.archives().visiblePackage(page.tabs().view().package);
    // Just the root and its one photo are left: the photos in "kuhinja" and "shramba" are hidden,
    // 3 − 2 = 1.
    EXPECT_EQ(visible.folders().size(), 1);
    EXPECT_EQ(visible.captures().size(), 1);
    EXPECT_EQ(page.tabs().view().package->captures.size(), 3) << "the package keeps them";

    // The older revision in its own tab: its folder change is refused by the backend.
    machine.actions->openCloudBackup(house, house.backups.at(1));
    ASSERT_TRUE(machine.settle());
    // Makes sure the older revision is the one shown, since the change below takes its revision
    // from the current tab.
    ASSERT_EQ(page.tabs().view().package->sha256, house.backups.at(1).sha256);
    ASSERT_TRUE(machine.loadArchive()) << page.status().text().toStdString();
    // `false` asks for a restore. The refusal reaches the page as an error status, while the
    // future itself still finishes.
    ASSERT_TRUE(machine.finish(
        machine.archives().changeFolderArchive(machine.folder(u"kuhinja"_s), false)));
    EXPECT_TRUE(page.status().text().startsWith(u"Arhiva mape ni bilo mogoče spremeniti: "_s))
        << page.status().text().toStdString();
    EXPECT_TRUE(page.status().isError());
    EXPECT_EQ(machine.archives().hiddenFolderIds(), (QSet<QString>{ u"kuhinja"_s, u"shramba"_s }))
        << "the folder stays archived";

    // The page goes first, and the background jobs it started are then waited for while the
    // machine's service and server still exist.
    machine.page.reset();
    korvane::backgroundPool()->waitForDone();
}

} // namespace
} // namespace korvane::folder_archive_end_to_end_test
