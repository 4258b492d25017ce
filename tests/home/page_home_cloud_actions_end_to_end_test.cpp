// The page's cloud library actions through the real gateway, on the real page with its cloud
// synchronisation: revisions open in tabs (an open one is shown again), verified copies keep the
// file an earlier save wrote when a copy is spoiled, projects go to the archive and back, and a
// new project is published, listed and opened, or fails as its table says.
#include "../sync/cloud_sync_fakes.h"
#include "../transfer/transfer_machine.h"
#include "base/background_work.h"

#include "base/sha256.h"
#include "cloud/library/viewer_cloud_library_actions.h"
#include "cloud/screens/viewer_cloud_revision_copy.h"
#include "cloud/screens/viewer_cloud_texts.h"
#include "home/cloud_action_markers.h"
#include "home/cloud_library_rules.h"
#include "home/cloud_photo_archive.h"
#include "home/cloud_photo_save.h"
#include "home/cloud_revision_texts.h"
#include "home/page_home.h"
#include "home/page_home_cloud_actions.h"
#include "shell/page/file_dialog_service.h"
#include "shell/page/page_cloud_opening.h"
#include "shell/page/page_status.h"
#include "shell/page/page_tabs.h"
#include "support/package_fixture.h"
#include "transfer/viewer_cloud_transfers.h"

#include <QFile>

#include <functional>

#include <gtest/gtest.h>

namespace korvane::page_home_cloud_actions_end_to_end_test {
namespace {

using namespace korvane::testing;
using namespace Qt::StringLiterals;

// The package of project `projectId`, made distinct by `seed`.
QByteArray packageBytes(const QString &projectId, const QString &name, int seed, int photos = 1)
{
    PackageFixture fixture = PackageFixture::sample(photos);
    fixture.project.id = projectId;
    fixture.project.name = name;
    fixture.exportedAt = Instant::fromMilliseconds(1735689600000 + seed * 1000);
    for (KorvaneFolder &item : fixture.folders) {
        item.projectId = projectId;
    }
    for (KorvaneSpace &item : fixture.spaces) {
        item.projectId = projectId;
    }
    for (FixtureCapture &item : fixture.captures) {
        item.capture.projectId = projectId;
    }
    return QByteArray::fromStdString(fixture.build());
}

// `count` revisions of one project a minute apart, each stored; the head is the newest.
void seedRevisions(TransferMachine &machine, const QString &projectId, const QString &name,
    int count, int photos = 1)
{
    const std::string user = machine.userId.toStdString();
    std::optional<std::string> headId;
    ViewerCloudBackup revision;
    for (int i = 1; i <= count; ++i) {
        const QByteArray bytes = packageBytes(projectId, name, i, photos);
        revision = machine.revisionOf(bytes, projectId);
        const std::string at = "2026-03-01T10:0" + std::to_string(i) + ":00Z";
        const SqlRows rows = machine.server.sql(
            "INSERT INTO public.korvane_project_backups (user_id, project_id, project_name,"
            " storage_path, revision_key, byte_length, sha256, project_updated_at, created_at)"
            " VALUES ($1::uuid, $2::text, $3::text, $4::text, $5::text, $6::bigint, $5::text,"
            " $7::timestamptz, $7::timestamptz) RETURNING id::text",
            { user, projectId.toStdString(), name.toStdString(), revision.storagePath.toStdString(),
                revision.sha256.toStdString(), std::to_string(bytes.size()), at });
        headId = *rows.at(0).at(0);
        machine.storeObject(revision.storagePath, bytes);
    }
    machine.server.sql(
        "INSERT INTO public.korvane_project_heads (user_id, project_id, backup_id, revision_key,"
        " generation) VALUES ($1::uuid, $2::text, $3::uuid, $4::text, 1)",
        { user, projectId.toStdString(), headId, revision.sha256.toStdString() });
}

class ScriptedSaveDialog : public FileDialogService
{
public:
    std::optional<QString> answer;
    int asked = 0;

    void chooseFileToOpen(const FileOpenRequest &, QWidget *, Chosen chosen) override
    {
        chosen(std::nullopt);
    }
    void chooseFileToSave(const FileSaveRequest &, QWidget *, Chosen chosen) override
    {
        asked += 1;
        chosen(answer);
    }
};

// The live cloud, with the new project's id replaced when a test says (a project that exists
// already gives the backend's head conflict).
class RenamingCloud : public HomeActionsCloud
{
public:
    explicit RenamingCloud(std::shared_ptr<HomeActionsCloud> live)
        : m_live(std::move(live))
    {
    }
    std::optional<QString> newProjectId;

    bool isAvailable() const override { return m_live->isAvailable(); }
    QFuture<QString> downloadBackup(const ViewerCloudBackup &revision) override
    {
        return m_live->downloadBackup(revision);
    }
    QFuture<void> setProjectArchived(const ViewerCloudProject &project, bool archived) override
    {
        return m_live->setProjectArchived(project, archived);
    }
    QFuture<ViewerCloudInitialProjectArtifact> writeNewProject(
        const CloudProjectDraft &draft) override
    {
        return m_live->writeNewProject(draft);
    }
    QFuture<ViewerCloudBackup> publishNewProject(
        const ViewerCloudInitialProjectArtifact &artifact) override
    {
        ViewerCloudInitialProjectArtifact renamed = artifact;
        if (newProjectId) {
            renamed.project.id = *newProjectId;
        }
        return m_live->publishNewProject(renamed);
    }

private:
    std::shared_ptr<HomeActionsCloud> m_live;
};

// The signed-in owner may change the open cloud project.
class OwnerEditing : public PageWorkspaceHooks
{
public:
    bool canEdit() const override { return true; }
    bool canMutateCloudProject() const override { return true; }
};

struct ActionsMachine : TransferMachine
{
    QTemporaryDir files;
    std::shared_ptr<ScriptedSaveDialog> dialog = std::make_shared<ScriptedSaveDialog>();
    std::shared_ptr<RenamingCloud> cloud;
    bool spoilCopies = false;
    std::optional<CloudProjectDraft> draft;
    std::unique_ptr<KorvaneViewerPage> page;
    PageHomeCloudActions *actions = nullptr;

    ActionsMachine() { useViewerCloudTransfers(*service, std::make_shared<NoPreviewRenderer>()); }

    bool startPage()
    {
        const ViewerCloudServiceHandle handle(service.get());
        cloud = std::make_shared<RenamingCloud>(liveHomeActionsCloud(handle));
        PageServices services = syncPageServices(files, std::make_shared<QStringList>());
        services.fileDialog = dialog;
        services.workspace = [](KorvaneViewerPage &) { return std::make_unique<OwnerEditing>(); };
        services.home = pageHomeFactory([this, handle](KorvaneViewerPage &made) {
            HomeScreenSeams seams;
            PageHomeCloudActionsServices parts;
            parts.cloud = cloud;
            // A file layer that spoils the copy once written, when the test says.
            parts.copyRevision = [this](const QString &file, const QString &target,
                                     const ViewerCloudBackup &revision) {
                return saveViewerCloudRevisionCopy(
                    file, target, revision, [spoil = spoilCopies](const QString &written) {
                        if (spoil) {
                            QFile copy(written);
                            copy.open(QIODevice::ReadWrite);
                            copy.write("XX");
                        }
                    });
            };
            parts.askNewProject =
                [this](
                    QWidget *, std::function<void(const std::optional<CloudProjectDraft> &)> done) {
                    done(draft);
                };
            usePageHomeCloudActions(seams, made, handle, parts);
            actions = dynamic_cast<PageHomeCloudActions *>(seams.actions.get());
            return seams;
        });
        useViewerCloudSync(services, handle, { .timers = std::make_shared<FakeRealtimeTimers>() });
        page = startSyncPage(services, service.get());
        return runUntil([&] { return library().live && !library().loading; }, 60000);
    }

    const CloudLibraryFields &library() const
    {
        return PageCloudSync::of(*page)->library().fields();
    }
    CloudActionMarkers &markers() const { return PageHome::of(*page)->markers(); }
    bool idle() const
    {
        return !markers().openingId() && !markers().actingId() && !page->status().isBusy();
    }
    bool settle() const
    {
        return runUntil([&] { return idle(); }, 60000);
    }
    // A refresh asked for while another load of the library runs shares that load, which may
    // have read the listing before the last write: refresh again until the listing shows it.
    bool listsAfterRefresh(const std::function<bool()> &shown) const
    {
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (shown()) {
                return true;
            }
            const QFuture<void> refreshed =
                PageCloudSync::of(*page)->refresh().refreshCloudProjects(true);
            if (!runUntil([&] { return refreshed.isFinished(); }, 60000)) {
                return false;
            }
        }
        return shown();
    }

    std::optional<ViewerCloudProject> listed(const QString &id) const
    {
        for (const ViewerCloudProject &project : library().projects) {
            if (project.projectId == id) {
                return project;
            }
        }
        return std::nullopt;
    }
    bool isArchived(const QString &id) const
    {
        return std::any_of(library().archivedProjects.cbegin(), library().archivedProjects.cend(),
            [&id](const ViewerCloudProject &project) { return project.projectId == id; });
    }
    QString activeProjectId() const
    {
        PageTab *tab = page->tabs().activeTab();
        return tab && tab->view.cloudProjectId ? *tab->view.cloudProjectId : QString();
    }
};

TEST(PageHomeCloudActionsEndToEnd, OpenSaveArchiveAndCreate)
{
    ActionsMachine machine;
    seedRevisions(machine, u"hisa"_s, u"Hiša"_s, 3);
    seedRevisions(machine, u"vrt"_s, u"Vrt"_s, 1);
    seedRevisions(machine, u"garaza"_s, u"Garaža"_s, 1);
    seedRevisions(machine, u"dom"_s, u"Dom"_s, 1, 5);
    ASSERT_TRUE(machine.startPage());
    std::optional<ViewerCloudProject> house = machine.listed(u"hisa"_s);
    ASSERT_TRUE(house);
    // Every revision, as the history lists them.
    house->backups =
        awaitLong(machine.service->libraryActions().loadProjectHistory(*house, std::nullopt))
            .backups;
    ASSERT_EQ(house->backups.size(), 3);
    ASSERT_EQ(house->backups.first().id, house->latestBackup.id);
    KorvaneViewerPage &page = *machine.page;
    QStringList statuses; // every status, for the failure messages
    QObject::connect(&page.status(), &PageStatus::changed, &page,
        [&] { statuses.append(page.status().text()); });

    // Opening: the latest, another project, then the latest again shows its tab.
    machine.actions->openCloudProject(*house);
    ASSERT_TRUE(machine.settle());
    EXPECT_EQ(machine.activeProjectId(), u"hisa"_s) << page.status().text().toStdString();
    machine.actions->openCloudProject(*machine.listed(u"vrt"_s));
    ASSERT_TRUE(machine.settle());
    EXPECT_EQ(machine.activeProjectId(), u"vrt"_s);
    machine.actions->openCloudProject(*house);
    ASSERT_TRUE(machine.settle());
    EXPECT_EQ(machine.activeProjectId(), u"hisa"_s);
    EXPECT_EQ(page.tabs().tabs().size(), 2) << "the open revision's tab is shown again";

    // The cloud dialog, the history and the inbox open through the page's one opening: the
    // revision comes from the server under the opening mark and shows in a tab.
    PageCloudOpening *opening = PageCloudOpening::of(page);
    ASSERT_NE(opening, nullptr);
    const ViewerCloudProject garage = *machine.listed(u"garaza"_s);
    const QFuture<void> opened = opening->openCloudBackup(garage, garage.latestBackup);
    EXPECT_EQ(machine.markers().openingId(), u"garaza"_s);
    EXPECT_EQ(page.status().text(), u"Varno pripravljam projekt garaža…"_s);
    ASSERT_TRUE(runUntil([&] { return opened.isFinished(); }, 60000));
    EXPECT_FALSE(machine.markers().openingId());
    EXPECT_EQ(machine.activeProjectId(), u"garaza"_s);

    // The second-oldest revision, and one the listing no longer names.
    machine.actions->openCloudBackup(*house, house->backups.at(1));
    EXPECT_EQ(page.status().text(), u"Varno pripravljam različico 2 projekta hiša…"_s);
    ASSERT_TRUE(machine.settle());
    EXPECT_EQ(page.tabs().tabs().size(), 4);
    ViewerCloudProject shortList = *house;
    shortList.backups = { house->latestBackup };
    machine.actions->openCloudBackup(shortList, house->backups.at(2));
    EXPECT_EQ(page.status().text(),
        u"Varno pripravljam različico z dne "_s
            + formatCloudRevisionDate(house->backups.at(2).createdAt) + u" projekta hiša…"_s);
    ASSERT_TRUE(machine.settle());
    EXPECT_EQ(page.tabs().tabs().size(), 5);

    // A second save asked while one runs does nothing. It is asked as the first one starts: the
    // revision is already downloaded here, so the first may end before the next line runs.
    machine.dialog->answer = machine.files.filePath(u"Garaža"_s);
    const QMetaObject::Connection again =
        QObject::connect(&page.status(), &PageStatus::changed, &page, [&] {
            if (page.status().text() == u"Prenašam in preverjam lokalno kopijo…"_s) {
                machine.actions->saveCloudProjectLocally(garage);
            }
        });
    machine.actions->saveCloudProjectLocally(garage);
    QObject::disconnect(again);
    EXPECT_EQ(machine.dialog->asked, 1) << statuses.join(u'\n').toStdString();
    ASSERT_TRUE(machine.settle());
    EXPECT_EQ(
        sha256HexOfFile(machine.files.filePath(u"Garaža.korvane"_s)), garage.latestBackup.sha256);

    // Saving: ".KORVANE" kept, else appended.
    const QString upper = machine.files.filePath(u"Hiša.KORVANE"_s);
    machine.dialog->answer = upper;
    machine.actions->saveCloudProjectLocally(*house);
    ASSERT_TRUE(machine.settle());
    EXPECT_EQ(page.status().text(), u"Projekt je varno shranjen lokalno: "_s + upper);
    EXPECT_EQ(sha256HexOfFile(upper), house->latestBackup.sha256);

    const QString plain = machine.files.filePath(u"Starejša"_s);
    machine.dialog->answer = plain;
    machine.actions->saveCloudBackupLocally(*house, house->backups.at(2));
    ASSERT_TRUE(machine.settle());
    EXPECT_EQ(sha256HexOfFile(plain + u".korvane"_s), house->backups.at(2).sha256);

    // A copy spoiled on its way to the disk: the earlier file stays, also through the history's
    // road, which the inbox's history takes too.
    machine.spoilCopies = true;
    machine.dialog->answer = upper;
    PageHome::of(page)->carryOutRevisionChoice(
        *house, CloudRevisionChoice{ house->backups.at(1), ViewerCloudRevisionAction::download });
    ASSERT_TRUE(machine.settle());
    EXPECT_EQ(page.status().text(),
        u"Lokalno shranjevanje ni uspelo: Lokalna kopija ni prestala preverjanja SHA-256."_s);
    EXPECT_TRUE(page.status().isError());
    EXPECT_EQ(sha256HexOfFile(upper), house->latestBackup.sha256);
    EXPECT_EQ(QDir(machine.files.path()).entryList({ u"*.partial"_s }, QDir::Files | QDir::Hidden),
        QStringList());
    machine.spoilCopies = false;

    // One photo of the open cloud project, written as the package holds it.
    machine.actions->openCloudProject(*house);
    ASSERT_TRUE(machine.settle());
    ASSERT_TRUE(page.tabs().view().package);
    const ViewerCapture photo = page.tabs().view().package->captures.first();
    machine.dialog->answer = machine.files.filePath(u"Fotografija"_s);
    saveViewerCloudPhotoLocally(page, photo);
    const QString photoFile = machine.files.filePath(u"Fotografija.jpg"_s);
    ASSERT_TRUE(runUntil([&] { return page.status().text().startsWith(u"Fotografija je"_s); }))
        << page.status().text().toStdString();
    EXPECT_EQ(page.status().text(), u"Fotografija je shranjena lokalno: "_s + photoFile);
    EXPECT_EQ(sha256HexOfFile(photoFile), photo.sha256);

    // Archiving and restoring move the card.
    machine.actions->setCloudProjectArchived(*house, true);
    ASSERT_TRUE(machine.settle());
    EXPECT_EQ(page.status().text(), u"Projekt Hiša je arhiviran."_s);
    EXPECT_TRUE(machine.isArchived(u"hisa"_s));
    EXPECT_FALSE(machine.listed(u"hisa"_s));
    const ViewerCloudProject archived = machine.library().archivedProjects.first();
    machine.actions->setCloudProjectArchived(archived, false);
    ASSERT_TRUE(machine.settle());
    EXPECT_EQ(page.status().text(), u"Projekt Hiša je obnovljen iz arhiva."_s);
    ASSERT_TRUE(machine.listed(u"hisa"_s));

    // A project changed elsewhere: the card's revision is no longer the head.
    ViewerCloudProject stale = *machine.listed(u"hisa"_s);
    stale.latestBackup = house->backups.at(1);
    machine.actions->setCloudProjectArchived(stale, true);
    ASSERT_TRUE(machine.settle());
    EXPECT_TRUE(page.status().isError());
    EXPECT_EQ(machine.library().actionError, page.status().text());
    EXPECT_FALSE(machine.isArchived(u"hisa"_s));

    // A new project: published, listed with its room and opened.
    machine.draft =
        CloudProjectDraft{ u"Novak kopalnica"_s, u"Ana Novak"_s, {}, { u"Prostor 1"_s } };
    const int tabs = int(page.tabs().tabs().size());
    machine.actions->createCloudProject();
    ASSERT_TRUE(runUntil(
        [&] { return int(page.tabs().tabs().size()) == tabs + 1 && machine.idle(); }, 60000))
        << page.status().text().toStdString();
    PageTab *created = page.tabs().activeTab();
    ASSERT_NE(created, nullptr);
    ASSERT_TRUE(created->view.package);
    EXPECT_EQ(created->view.package->project.name, u"Novak kopalnica"_s);
    ASSERT_EQ(created->view.package->spaces.size(), 1);
    EXPECT_EQ(created->view.package->spaces.first().name, u"Prostor 1"_s);
    EXPECT_TRUE(machine.listed(*created->view.cloudProjectId));

    // A project id that exists: the head conflict asks for a refresh.
    machine.cloud->newProjectId = u"vrt"_s;
    machine.actions->createCloudProject();
    ASSERT_TRUE(machine.settle());
    EXPECT_TRUE(page.status().text().endsWith(u" Osveži knjižnico in ponovno poskusi."_s))
        << page.status().text().toStdString();
    EXPECT_TRUE(page.status().isError());
    machine.cloud->newProjectId.reset();

    // The refresh after publishing replays an older listing: the project is not confirmed.
    const TestHttpReply older = machine.server.send("POST",
        u"/rest/v1/rpc/korvane_sync_catalog_v1"_s, R"({"p_known_generation":null})", machine.bearer,
        { { "content-type", "application/json" } });
    ASSERT_EQ(older.status, 200) << older.body.toStdString();
    machine.server.hook("POST", u"rules"_s,
        TestJson{ { "family", "rpc" }, { "name", "korvane_sync_catalog_v1" }, { "action", "reply" },
            { "status", 200 }, { "body", TestJson::parse(older.body.toStdString()) },
            { "uses", 1 } });
    machine.actions->createCloudProject();
    ASSERT_TRUE(machine.settle());
    EXPECT_EQ(page.status().text(),
        u"Cloud projekta ni bilo mogoče ustvariti: Novi projekt je objavljen, vendar ga knjižnica "
        u"še ni potrdila."_s);

    // Archiving a selection of five photos whose third write fails: two stay archived.
    machine.actions->openCloudProject(*machine.listed(u"dom"_s));
    ASSERT_TRUE(machine.settle());
    ASSERT_EQ(machine.activeProjectId(), u"dom"_s);
    QSet<QString> selected;
    for (const ViewerCapture &capture : page.tabs().view().package->captures) {
        selected.insert(capture.capture.id);
    }
    ASSERT_EQ(selected.size(), 5);
    const TestJson archiveItem{ { "family", "rpc" },
        { "name", "set_korvane_viewer_archive_item" } };
    TestJson pass = archiveItem;
    pass["action"] = "delay";
    pass["delayMs"] = 0;
    pass["uses"] = 2;
    TestJson fail = archiveItem;
    fail["action"] = "reply";
    fail["status"] = 500;
    fail["body"] = TestJson{ { "code", "XX000" }, { "message", "disk" } };
    fail["uses"] = 1;
    machine.server.hook("POST", u"rules"_s, pass);
    machine.server.hook("POST", u"rules"_s, fail);
    archiveViewerGridCaptures(page, selected);
    ASSERT_TRUE(runUntil([&] { return page.status().text().startsWith(u"Arhiviranih 2/5: "_s); }))
        << page.status().text().toStdString();
    EXPECT_TRUE(page.status().isError());
    const auto archivedPhotos = [&] {
        return machine.library().archivedPhotoIdsByProject.value(u"dom"_s);
    };
    ASSERT_TRUE(machine.listsAfterRefresh([&] { return archivedPhotos().size() == 2; }));

    // The tree's restore of one of them.
    const ViewerCapture first = page.tabs().view().package->captures.first();
    ASSERT_TRUE(archivedPhotos().contains(first.capture.id));
    setViewerCloudPhotoArchived(page, first, false);
    ASSERT_TRUE(runUntil([&] {
        return page.status().text() == u"Fotografija je obnovljena iz arhiva."_s;
    })) << page.status().text().toStdString();
    EXPECT_TRUE(machine.listsAfterRefresh([&] { return archivedPhotos().size() == 1; }));

    // Signed out while a selection is archived: the run stops without a word.
    archiveViewerGridCaptures(page, selected);
    await(machine.service->signOut());
    ASSERT_TRUE(runUntil([&] { return !page.account(); }));
    korvane::backgroundPool()->waitForDone();
    settle();
    EXPECT_FALSE(page.status().text().startsWith(u"Arhiviranih"_s))
        << page.status().text().toStdString();

    machine.page.reset();
    korvane::backgroundPool()->waitForDone();
}

} // namespace
} // namespace korvane::page_home_cloud_actions_end_to_end_test
