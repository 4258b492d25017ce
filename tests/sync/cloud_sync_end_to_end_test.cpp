// The page's cloud synchronisation through the real gateway: another client's publish brings
// one refresh pass after its hint, a signed-out page neither hears nor loads, and a photo
// imported into the open cloud project is published as its next revision, and a cloud tab's
// edits are published once each, also when a commit's reply is lost or another writer moves
// the head meanwhile; the open project takes its linked structure and acknowledges it, a team
// member's shared tab takes it until the member's access ends, and each refresh pass reloads
// the cloud inbox, which opens only what changed and counts what fails. The loads are counted
// in the gateway's request log; the refresh and debounce timers are the test's.
#include "../teams/team_owner_fixture.h"
#include "cloud_sync_fakes.h"
#include "sync_end_to_end_support.h"

#include "cloud/library/viewer_cloud_library_loader.h"
#include "cloud/realtime/viewer_cloud_sync_hint_stream.h"
#include "cloud/screens/live_cloud_screen_service.h"
#include "cloud/screens/viewer_cloud_inbox_sources.h"
#include "editing/edit_controller.h"
#include "model/korvane_viewer_package_reader.h"
#include "model/viewer_edited_package_service.h"
#include "shell/page/page_status.h"
#include "shell/page/page_tabs.h"
#include "shell/page/viewer_message_bar.h"
#include "support/package_fixture.h"
#include "sync/page/cloud_inbox_controller.h"
#include "sync/page/data_sync_feeder.h"
#include "sync/page/linked_structure_cloud.h"
#include "sync/page/linked_structure_controller.h"
#include "sync/page/tab_draft_controller.h"
#include "sync/page/tab_publish_cloud.h"
#include "sync/page/tab_publish_controller.h"
#include "sync/page/viewer_cloud_import_gateway.h"
#include "teams/shared_open/viewer_cloud_shared_projects.h"
#include "teams/supabase_viewer_team_service.h"
#include "teams/supabase_viewer_team_transport.h"
#include "teams/viewer_team_opened_project.h"
#include "transfer/viewer_cloud_revision_download.h"
#include "transfer/viewer_cloud_revision_publish.h"
#include "transfer/viewer_cloud_transfers.h"

#include <QImage>
#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace korvane::cloud_sync_end_to_end_test {
namespace {

using namespace korvane::testing;

// Publishes a package of `captures` photos of the project `projectId` named `name` (the inbox
// when `inbox`): its first revision, or the next one over the revision key `head`; gives the
// package file.
QString publishProject(ViewerCloudService &service, const QString &folder, const QString &projectId,
    const QString &name, bool inbox, int captures = 1,
    const std::optional<QString> &head = std::nullopt)
{
    PackageFixture fixture = PackageFixture::sample(captures);
    fixture.project.id = projectId;
    fixture.project.name = name;
    fixture.project.isInbox = inbox;
    for (KorvaneFolder &item : fixture.folders) {
        item.projectId = projectId;
    }
    for (KorvaneSpace &item : fixture.spaces) {
        item.projectId = projectId;
    }
    for (FixtureCapture &item : fixture.captures) {
        item.capture.projectId = projectId;
    }
    const QString file = fixture.writeTo(folder + u'/' + projectId + u".korvane"_s);
    const ViewerProjectPackage package = awaitLong(KorvaneViewerPackageReader().open(file));
    awaitLong(viewerCloudTransfersOf(service)->publish().publishVerifiedPackage(
        QFileInfo(file).size(), head,
        head ? ViewerCloudRevisionPublish::photoImportKind()
             : ViewerCloudRevisionPublish::projectCreateKind(),
        *service.account(), file, projectId, package.project.name, package.project.updatedAt,
        package.sha256));
    awaitLong(package.dispose());
    return file;
}

// The same, named "Neurejeno" and marked as the inbox.
void publishInbox(ViewerCloudService &service, const QString &folder, const QString &projectId)
{
    publishProject(service, folder, projectId, u"Neurejeno"_s, true);
}

// Another window of the same user, in a home folder of its own.
struct OtherClient
{
    QTemporaryDir home;
    std::unique_ptr<ViewerCloudService> service;

    explicit OtherClient(const ClientMachine &machine)
    {
        ViewerCloudEnvironment environment = machine.environment();
        environment.paths = AppPaths(PathPolicy::portable(), home.path());
        environment.cacheRoot = home.filePath(u"cache"_s);
        service = ViewerCloudConfiguration::initializeIfConfigured(machine.settings(), environment);
        await(service->signIn(kEmail, kPassword));
        useViewerCloudTransfers(*service, std::make_shared<NoPreviewRenderer>());
    }
};

// The signed-in machine with the real page over its cloud service.
struct SyncMachine : TransferMachine
{
    QTemporaryDir files;
    SyncLog log = std::make_shared<QStringList>();
    std::shared_ptr<FakeRealtimeTimers> timers = std::make_shared<FakeRealtimeTimers>();
    std::unique_ptr<KorvaneViewerPage> page;

    SyncMachine() { useViewerCloudTransfers(*service, std::make_shared<NoPreviewRenderer>()); }

    // Started, its start-up load done and its hints connected; `parts` fills parts of its
    // synchronisation.
    bool startPage(std::function<void(CloudSyncParts &, KorvaneViewerPage &)> parts = {})
    {
        PageServices services = syncPageServices(files, log);
        useViewerCloudSync(services, ViewerCloudServiceHandle(service.get()),
            { .timers = timers, .parts = std::move(parts) });
        page = startSyncPage(services, service.get());
        return runUntil([&] {
            return sync().refresh().isRealtimeConnected() && library().live && !library().loading;
        });
    }

    PageCloudSync &sync() const { return *PageCloudSync::of(*page); }
    const CloudLibraryFields &library() const { return sync().library().fields(); }
    bool debounceArmed() const { return timers->slots.at(1)->dueAt.has_value(); }

    int libraryLoads() const { return logged("rpc", "korvane_sync_catalog_v1"); }

    int logged(const char *family, const char *name) const
    {
        int count = 0;
        for (const TestJson &entry : server.hook("GET", u"log"_s)) {
            count += entry["family"] == family && entry["name"] == name ? 1 : 0;
        }
        return count;
    }

    // Object reads: the package downloads.
    int downloadsLogged() const
    {
        int count = 0;
        for (const TestJson &entry : server.hook("GET", u"log"_s)) {
            count += entry["family"] == "storage" && entry["method"] == "GET" ? 1 : 0;
        }
        return count;
    }

    // Shows the package of `file` as the signed-in owner's cloud project, in a tab of its own.
    std::shared_ptr<PageTab> showCloudTab(const QString &file)
    {
        const auto opened = std::make_shared<const ViewerProjectPackage>(
            awaitLong(KorvaneViewerPackageReader().open(file)));
        auto tab = std::make_shared<PageTab>();
        tab->path = file;
        tab->title = opened->project.name;
        tab->view.package = opened;
        tab->view.cloudProjectId = opened->project.id;
        tab->view.cloudOwnerId = userId;
        page->tabs().tabs().append(tab);
        page->tabs().setActiveIndex(int(page->tabs().tabs().size()) - 1);
        page->tabs().view() = tab->view;
        return tab;
    }
};

TEST(CloudSyncEndToEnd, AnotherClientsPublishBringsOnePassAfterItsHint)
{
    SyncMachine machine;
    ASSERT_TRUE(machine.startPage());
    ASSERT_TRUE(machine.library().projects.isEmpty());
    const int loads = machine.libraryLoads();

    OtherClient other(machine);
    publishSample(*other.service, other.home.path(), 1);
    ASSERT_TRUE(runUntil([&] { return machine.debounceArmed(); }));
    EXPECT_EQ(machine.libraryLoads(), loads) << "nothing before the debounce";
    machine.timers->advance(250ms);
    ASSERT_TRUE(runUntil([&] { return machine.library().projects.size() == 1; }));
    EXPECT_EQ(machine.libraryLoads(), loads + 1);
    EXPECT_TRUE(machine.library().live);
}

TEST(CloudSyncEndToEnd, AfterSignOutNoHintArrivesAndNothingIsLoaded)
{
    SyncMachine machine;
    ASSERT_TRUE(machine.startPage());
    await(machine.service->signOut());
    ASSERT_TRUE(runUntil([&] { return machine.page->account() == std::nullopt; }));
    EXPECT_FALSE(machine.sync().refresh().hasSubscription());
    EXPECT_EQ(machine.sync().refresh().armedDelay(), std::nullopt);
    const int loads = machine.libraryLoads();

    // The other window hears its own publish; the signed-out page neither hears nor loads.
    OtherClient other(machine);
    std::unique_ptr<ViewerCloudSyncHintStream> witness = other.service->watchOwnerChanges();
    bool joined = false;
    bool changed = false;
    witness->listen([&](const ViewerCloudSyncHint &hint) {
        joined = joined || hint.connected;
        changed = changed || hint.changed;
    });
    ASSERT_TRUE(runUntil([&] { return joined; }));
    publishSample(*other.service, other.home.path(), 1);
    ASSERT_TRUE(runUntil([&] { return changed; }));
    machine.timers->advance(10min);
    settle();
    EXPECT_FALSE(machine.debounceArmed());
    EXPECT_EQ(machine.libraryLoads(), loads);
    EXPECT_TRUE(machine.library().projects.isEmpty());
}

TEST(CloudSyncEndToEnd, APhotoImportedIntoTheOpenCloudProjectIsPublishedAsItsNextRevision)
{
    SyncMachine machine;
    const QString file = publishSample(*machine.service, machine.files.path(), 1);
    ASSERT_TRUE(machine.startPage());
    ASSERT_EQ(machine.library().projects.size(), 1);
    const auto package = std::make_shared<const ViewerProjectPackage>(
        awaitLong(KorvaneViewerPackageReader().open(file)));
    const QString projectId = package->project.id;

    const std::shared_ptr<CloudImportGateway> gateway =
        viewerCloudImportGateways(ViewerCloudServiceHandle(machine.service.get()))(*machine.page);
    ASSERT_TRUE(gateway->hasService());
    ASSERT_EQ(gateway->latestRevisionSha256(projectId), package->sha256);

    QImage photo(320, 240, QImage::Format_RGB32);
    photo.fill(QColor(120, 160, 200));
    const QString photoPath = machine.files.filePath(u"fotografija.jpg"_s);
    ASSERT_TRUE(photo.save(photoPath, "JPG"));
    const KorvaneSpace &space = package->spaces.front();
    const CloudRevisionCapture capture{ .photoPath = photoPath,
        .width = 320,
        .height = 240,
        .folderId = space.folderId,
        .spaceId = space.id };
    const auto built = awaitLong(gateway->createPackage(package, capture));
    ASSERT_TRUE(built.isSuccess());
    const auto published = awaitLong(gateway->publish(built.value(), projectId));
    EXPECT_TRUE(published.isSuccess());
    built.value()->dispose();

    // The project's head moved, and the refresh lists it.
    const SqlRows heads =
        machine.server.sql("SELECT revision_key FROM public.korvane_project_heads");
    ASSERT_EQ(heads.size(), 1u);
    const QString head = QString::fromStdString(*heads[0][0]);
    EXPECT_NE(head, package->sha256);
    awaitLong(gateway->refreshProjects(false));
    EXPECT_EQ(gateway->latestRevisionSha256(projectId), head);
    awaitLong(package->dispose());
}

// Edits of the open cloud tab through the real gateway, also when a commit's reply is lost or a
// second writer moves the head while a commit waits: every edit reaches the head, no upload is
// committed twice, and a recovered copy appears only for the photo both writers changed.
TEST(CloudSyncEndToEnd, ACloudTabsEditsArePublishedOnceThroughALostReplyAndASecondWriter)
{
    SyncMachine machine;
    const QString file = publishSample(*machine.service, machine.files.path(), 1);
    const ViewerCloudServiceHandle cloud(machine.service.get());
    ASSERT_TRUE(machine.startPage([&](CloudSyncParts &parts, KorvaneViewerPage &page) {
        parts.drafts = std::make_shared<TabDraftController>(
            page, viewerTabPublishCloudOf(cloud), machine.timers);
    }));
    const std::shared_ptr<PageTab> tab = machine.showCloudTab(file);
    const ViewerCapture capture = tab->view.package->captures.first();
    std::shared_ptr<ViewerEditController> editor =
        std::make_shared<ViewerEditController>(capture.capture.document, capture.sha256,
            double(capture.capture.imageWidth), double(capture.capture.imageHeight));
    tab->view.editors.insert(capture.capture.id, editor);
    KorvaneViewerPage &page = *machine.page;
    page.tabs().view() = tab->view;

    const auto commits = [&] { return machine.logged("rpc", "publish_korvane_viewer_revision"); };
    const auto revisionsOf = [&](const QString &sha256) {
        return machine.server
            .sql("SELECT count(*) FROM public.korvane_project_backups WHERE sha256 = $1",
                { sha256.toStdString() })
            .at(0)
            .at(0)
            .value_or("");
    };
    const auto publishEdit = [&](const QString &note) {
        editor->setTool(ViewerEditorTool::text);
        EXPECT_TRUE(editor->addText({ 0.4, 0.4 }, note));
        page.cloudSync().scheduleAutomaticCloudPublish();
        machine.timers->advance(1400ms);
        return runUntil([&] {
            return !page.status().isBusy()
                && tab->status != TabPublishController::automaticStartText();
        });
    };

    // An edit becomes the project's next revision, committed once.
    const int before = commits();
    ASSERT_TRUE(publishEdit(u"Omara"_s));
    EXPECT_EQ(tab->status, TabPublishController::acknowledgedText());
    EXPECT_EQ(commits(), before + 1);
    const SqlRows heads =
        machine.server.sql("SELECT revision_key FROM public.korvane_project_heads");
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(QString::fromStdString(*heads[0][0]), tab->view.package->sha256);

    // The connection drops after the next commit: the tab keeps its upload, and the retry
    // acknowledges the committed revision instead of sending it again.
    machine.server.hook("POST", u"rules"_s,
        TestJson{ { "method", "POST" }, { "family", "rpc" },
            { "name", "publish_korvane_viewer_revision" }, { "action", "dropAfter" },
            { "uses", 1 } });
    ASSERT_TRUE(publishEdit(u"Okno"_s));
    if (tab->status != TabPublishController::acknowledgedText()) {
        ASSERT_TRUE(tab->pendingUpload || TabPublishController::sessionHasPendingCloudEdits(*tab));
        machine.timers->advance(20s);
        ASSERT_TRUE(runUntil([&] {
            return !page.status().isBusy()
                && tab->status == TabPublishController::acknowledgedText();
        })) << tab->status.toStdString();
    }
    EXPECT_FALSE(TabPublishController::sessionHasPendingCloudEdits(*tab));
    EXPECT_EQ(revisionsOf(tab->view.package->sha256), "1") << "committed once";
    for (const ViewerCapture &shown : tab->view.package->captures) {
        EXPECT_FALSE(shown.capture.id.startsWith(u"recovered-"_s));
    }
    // The photo as the tab shows it: its editor's document over the package's capture.
    const QList<ViewerCapture> shown = TabDraftController::sessionEffectiveCaptures(tab->view);
    const auto published = std::find_if(shown.cbegin(), shown.cend(),
        [&](const ViewerCapture &each) { return each.capture.id == capture.capture.id; });
    ASSERT_NE(published, shown.cend());
    EXPECT_EQ(published->capture.document.textNotes.size(), 2u) << "both edits, once each";

    // A second writer commits while our commit waits: ours meets the moved head (a conflict),
    // and the retry carries the edit over as a recovered copy, since both changed the photo.
    const TestJson stall = machine.server.hook("POST", u"rules"_s,
        TestJson{ { "method", "POST" }, { "family", "rpc" },
            { "name", "publish_korvane_viewer_revision" }, { "action", "stall" }, { "uses", 1 } });
    editor = tab->view.editors.value(capture.capture.id);
    if (!editor) {
        editor =
            std::make_shared<ViewerEditController>(published->capture.document, published->sha256,
                double(published->capture.imageWidth), double(published->capture.imageHeight));
        tab->view.editors.insert(capture.capture.id, editor);
        page.tabs().view() = tab->view;
    }
    editor->setTool(ViewerEditorTool::text);
    ASSERT_TRUE(editor->addText({ 0.6, 0.6 }, u"Stol"_s));
    page.cloudSync().scheduleAutomaticCloudPublish();
    machine.timers->advance(1400ms);
    ASSERT_TRUE(runUntil([&] { return tab->pendingUpload.has_value(); })) << "being sent";

    OtherClient other(machine);
    const ViewerCloudLibrary listed = awaitLong(other.service->library().loadLibrary());
    ASSERT_EQ(listed.projects.size(), 1);
    const QString head = awaitLong(
        viewerCloudTransfersOf(*other.service)->downloadBackup(listed.projects[0].latestBackup));
    const ViewerProjectPackage theirs = awaitLong(KorvaneViewerPackageReader().open(head));
    ViewerEditController their(
        theirs.captures.first().capture.document, theirs.captures.first().sha256, 640, 480);
    their.setTool(ViewerEditorTool::text);
    ASSERT_TRUE(their.addText({ 0.2, 0.7 }, u"Vrata"_s));
    const ViewerCloudRevisionArtifact written = awaitLong(ViewerEditedPackageService().create(
        theirs, { { capture.capture.id, their.document() } }, capture.capture.id));
    awaitLong(
        viewerCloudTransfersOf(*other.service)
            ->publish()
            .publishPackage(written.file, written.byteLength, written.sha256, written.exportedAt,
                listed.projects[0], ViewerCloudRevisionPublish::photoImportKind()));
    machine.server.hook("POST", u"release"_s, TestJson{ { "id", stall["id"] } });
    ASSERT_TRUE(runUntil([&] {
        return !page.status().isBusy() && tab->status != TabPublishController::automaticStartText();
    }));
    EXPECT_EQ(tab->status, TabPublishController::conflictText());
    EXPECT_FALSE(tab->statusIsError);

    machine.timers->advance(20s);
    ASSERT_TRUE(runUntil([&] {
        return !page.status().isBusy() && tab->status == TabPublishController::acknowledgedText();
    })) << tab->status.toStdString();
    int copies = 0;
    for (const ViewerCapture &shown : tab->view.package->captures) {
        copies += shown.capture.id.startsWith(u"recovered-"_s) ? 1 : 0;
    }
    EXPECT_EQ(copies, 1) << "one copy for the one photo both sides changed";
    EXPECT_EQ(revisionsOf(written.sha256), "1") << "the other writer's revision stays";
    const SqlRows last =
        machine.server.sql("SELECT revision_key FROM public.korvane_project_heads");
    EXPECT_EQ(QString::fromStdString(*last.at(0).at(0)), tab->view.package->sha256);
    written.dispose();
    awaitLong(theirs.dispose());
}

// The owner's open project takes its linked structure, and this installation acknowledges the
// applied version; a procedure the backend hides changes nothing, and a failing acknowledgement
// waits in the status line and the message bar. Each refresh pass reloads the inbox once, and
// its packages are downloaded once while their heads stay.
TEST(CloudSyncEndToEnd, TheStructureIsAcknowledgedAndEachPassReloadsTheInbox)
{
    SyncMachine machine;
    const QString file = publishSample(*machine.service, machine.files.path(), 1);
    {
        // From another window, so that this one downloads them.
        OtherClient other(machine);
        publishInbox(*other.service, other.home.path(), u"inbox-a"_s);
        publishInbox(*other.service, other.home.path(), u"inbox-b"_s);
    }
    const ViewerCloudServiceHandle cloud(machine.service.get());
    LiveCloudScreenService screens(*machine.service);
    ViewerCloudInboxSources inbox(&screens);
    const auto closePage = qScopeGuard([&] { machine.page.reset(); }); // before the inbox ends
    int inboxRefreshes = 0;
    inbox.setOnChanged([&, loading = false]() mutable {
        inboxRefreshes += inbox.state().loading && !loading ? 1 : 0;
        loading = inbox.state().loading;
    });
    LinkedStructureController *structure = nullptr;
    ASSERT_TRUE(machine.startPage([&](CloudSyncParts &parts, KorvaneViewerPage &page) {
        auto controller = std::make_shared<LinkedStructureController>(
            page, viewerLinkedStructureCloudOf(cloud, {}));
        structure = controller.get();
        parts.linkedStructure = controller;
        parts.inbox = std::make_shared<CloudInboxController>(page, [&] { return &inbox; });
    }));
    KorvaneViewerPage &page = *machine.page;

    // The start-up pass loaded the inbox: each package downloaded once.
    const auto inboxSettled = [&] {
        return runUntil(
            [&] { return !inbox.state().loading && inbox.state().sources.size() == 2; });
    };
    ASSERT_TRUE(inboxSettled());
    EXPECT_EQ(inboxRefreshes, 1);
    const int downloads = machine.downloadsLogged();
    EXPECT_EQ(downloads, 2);
    const ViewerCloudInboxSource first = inbox.state().sources.first();
    const int loads = machine.libraryLoads();
    page.cloudSync().refreshCloudProjects(false);
    ASSERT_TRUE(runUntil([&] { return machine.libraryLoads() == loads + 1; }));
    ASSERT_TRUE(runUntil([&] { return inboxRefreshes == 2 && !inbox.state().loading; }));
    EXPECT_EQ(machine.downloadsLogged(), downloads) << "the same heads";
    EXPECT_EQ(inbox.state().sources.first().package, first.package);

    // The structure's versions as the sibling publishes them.
    const std::shared_ptr<PageTab> tab = machine.showCloudTab(file);
    const QString projectId = tab->view.package->project.id;
    const auto publishStructure = [&](int version) {
        const TestJson snapshot = {
            { "version", version }, { "projectId", projectId.toStdString() },
            { "projectName", "Hiša" }, { "updatedAt", "2026-03-01T10:00:00Z" },
            { "floors", TestJson::array({ TestJson{ { "id", "f1" }, { "name", "Pritličje" } } }) },
            { "rooms",
                TestJson::array({ TestJson{ { "id", "r" + std::to_string(version) },
                    { "name", "Soba " + std::to_string(version) }, { "floorLevelId", "f1" } } }) }
        };
        machine.server.sql(
            "INSERT INTO public.korvane_structure_snapshots (user_id, project_id, version, "
            "snapshot) VALUES ($1::uuid, $2, $3::bigint, $4::jsonb) ON CONFLICT (user_id, "
            "project_id) DO UPDATE SET version = EXCLUDED.version, snapshot = EXCLUDED.snapshot",
            { machine.userId.toStdString(), projectId.toStdString(), std::to_string(version),
                snapshot.dump() });
    };
    const auto acknowledged = [&] {
        const SqlRows rows = machine.server.sql(
            "SELECT generation::text || ' ' || client_id || ' ' || client_kind FROM "
            "public.korvane_structure_acks WHERE project_id = $1",
            { projectId.toStdString() });
        QStringList texts;
        for (const auto &row : rows) {
            texts.append(QString::fromStdString(row.at(0).value_or("")));
        }
        return texts;
    };
    const auto refresh = [&] {
        awaitLong(page.cloudSync().refreshLinkedStructure(false));
        settle();
    };
    const auto hide = [&](const char *procedure) {
        machine.server.hook("POST", u"rules"_s,
            TestJson{
                { "family", "rpc" }, { "name", procedure }, { "action", "hide" }, { "uses", 1 } });
    };
    const QString clientId = awaitLong(machine.service->installationClientId());

    publishStructure(3);
    const PagePackage before = page.tabs().view().package;
    refresh();
    const PagePackage structured = page.tabs().view().package;
    EXPECT_NE(structured, before) << "the structure is laid over the package";
    EXPECT_EQ(acknowledged(), QStringList{ u"3 "_s + clientId + u" viewer"_s });

    // Hidden procedures: no newer snapshot, and an acknowledgement that is not offered.
    publishStructure(4);
    hide("korvane_structure_get");
    refresh();
    EXPECT_EQ(page.tabs().view().package, structured);
    hide("korvane_structure_ack");
    refresh();
    EXPECT_NE(page.tabs().view().package, structured) << "version 4 applied";
    EXPECT_EQ(acknowledged(), QStringList{ u"3 "_s + clientId + u" viewer"_s });
    EXPECT_FALSE(page.status().isError()) << page.status().text().toStdString();
    EXPECT_FALSE(structure->pendingAcknowledgements().value(machine.userId + u'/' + projectId));

    // A failing acknowledgement waits in the status line and the bar.
    publishStructure(5);
    machine.server.hook("POST", u"rules"_s,
        TestJson{ { "family", "rpc" }, { "name", "korvane_structure_ack" }, { "action", "reply" },
            { "status", 503 }, { "body", TestJson{ { "code", "503" }, { "message", "down" } } },
            { "uses", 1 } });
    refresh();
    const QString text = page.status().text();
    EXPECT_TRUE(page.status().isError());
    EXPECT_TRUE(text.startsWith(LinkedStructureController::acknowledgementPendingText()))
        << text.toStdString();
    EXPECT_GT(text.size(), LinkedStructureController::acknowledgementPendingText().size());
    ASSERT_TRUE(page.messageBar()->message().has_value());
    EXPECT_EQ(page.messageBar()->message()->text, text);
    EXPECT_EQ(structure->pendingAcknowledgements().value(machine.userId + u'/' + projectId), text);
    EXPECT_EQ(acknowledged(), QStringList{ u"3 "_s + clientId + u" viewer"_s });

    // The next refresh acknowledges the applied version and drops the waiting text.
    refresh();
    EXPECT_EQ(acknowledged(), QStringList{ u"5 "_s + clientId + u" viewer"_s });
    EXPECT_FALSE(structure->pendingAcknowledgements().value(machine.userId + u'/' + projectId));
}

// The inbox through the gateway, its downloads counted in the request log: a lone inbox project
// is not opened; a project named "neurejeno" without the inbox mark is opened once; a project
// whose download fails is counted and stays known; a reload asked for during a refresh runs once
// after it; and signing out during a refresh leaves the inbox empty.
TEST(CloudSyncEndToEnd, TheInboxOpensOnlyWhatChangedAndCountsWhatFails)
{
    SyncMachine machine;
    OtherClient other(machine);
    publishInbox(*other.service, other.home.path(), u"inbox-a"_s);
    LiveCloudScreenService screens(*machine.service);
    ViewerCloudInboxSources inbox(&screens);
    const auto closePage = qScopeGuard([&] { machine.page.reset(); }); // before the inbox ends
    int refreshes = 0;
    inbox.setOnChanged([&, loading = false]() mutable {
        refreshes += inbox.state().loading && !loading ? 1 : 0;
        loading = inbox.state().loading;
    });
    ASSERT_TRUE(machine.startPage([&](CloudSyncParts &parts, KorvaneViewerPage &page) {
        parts.inbox = std::make_shared<CloudInboxController>(page, [&] { return &inbox; });
    }));
    KorvaneViewerPage &page = *machine.page;
    const auto pass = [&] {
        const int loads = machine.libraryLoads();
        page.cloudSync().refreshCloudProjects(false);
        EXPECT_TRUE(runUntil(
            [&] { return machine.libraryLoads() == loads + 1 && !machine.library().loading; }));
        EXPECT_TRUE(runUntil([&] { return !inbox.state().loading; }));
        settle();
    };
    const auto headOf = [&](const QString &projectId) {
        for (const ViewerCloudProject &project : machine.library().projects) {
            if (project.projectId == projectId) {
                return project.latestBackup.revisionKey;
            }
        }
        return QString();
    };
    const auto sourceIds = [&] {
        QStringList ids;
        for (const ViewerCloudInboxSource &source : inbox.state().sources) {
            ids.append(source.project.projectId);
        }
        ids.sort();
        return ids;
    };
    const auto storageRule = [&](const char *action, TestJson extra = TestJson::object()) {
        TestJson rule = { { "family", "storage" }, { "method", "GET" }, { "action", action },
            { "uses", 1 } };
        rule.update(extra);
        return machine.server.hook("POST", u"rules"_s, rule);
    };

    // One inbox project alone stays an ordinary card: nothing is downloaded.
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(machine.downloadsLogged(), 0);
    EXPECT_TRUE(inbox.state().sources.isEmpty());

    // A second inbox and a "neurejeno" without the mark: each is opened once.
    publishInbox(*other.service, other.home.path(), u"inbox-b"_s);
    publishProject(*other.service, other.home.path(), u"zbirka"_s, u"neurejeno"_s, false);
    pass();
    EXPECT_EQ(machine.downloadsLogged(), 3);
    EXPECT_EQ(sourceIds(), QStringList({ u"inbox-a"_s, u"inbox-b"_s }));
    EXPECT_TRUE(inbox.state().nonInboxRevisions.contains(u"zbirka"_s));
    pass();
    EXPECT_EQ(machine.downloadsLogged(), 3) << "the same heads, and no inbox at its head";

    // A new head of a known inbox whose download fails: counted, still known.
    publishProject(*other.service, other.home.path(), u"inbox-b"_s, u"Neurejeno"_s, true, 2,
        headOf(u"inbox-b"_s));
    storageRule("reply", { { "status", 404 }, { "body", { { "error", "not_found" } } } });
    pass();
    EXPECT_EQ(inbox.state().failedSourceCount, 1);
    EXPECT_TRUE(inbox.state().knownInboxIds.contains(u"inbox-b"_s));
    EXPECT_EQ(sourceIds(), QStringList({ u"inbox-a"_s }));
    pass();
    EXPECT_EQ(inbox.state().failedSourceCount, 0);
    EXPECT_EQ(sourceIds(), QStringList({ u"inbox-a"_s, u"inbox-b"_s }));

    // A reload asked for while a download waits runs once after the refresh.
    publishProject(*other.service, other.home.path(), u"inbox-a"_s, u"Neurejeno"_s, true, 2,
        headOf(u"inbox-a"_s));
    const TestJson stalled = storageRule("stall");
    const int before = refreshes;
    page.cloudSync().refreshCloudProjects(false);
    ASSERT_TRUE(runUntil([&] { return inbox.state().loading; }));
    inbox.reload();
    machine.server.hook("POST", u"release"_s, TestJson{ { "id", stalled["id"] } });
    ASSERT_TRUE(runUntil([&] { return refreshes == before + 2 && !inbox.state().loading; }));
    settle();
    EXPECT_EQ(refreshes, before + 2);
    EXPECT_EQ(sourceIds(), QStringList({ u"inbox-a"_s, u"inbox-b"_s }));

    // Signing out while a download waits leaves the inbox empty.
    publishProject(*other.service, other.home.path(), u"inbox-a"_s, u"Neurejeno"_s, true, 3,
        headOf(u"inbox-a"_s));
    const TestJson held = storageRule("stall");
    page.cloudSync().refreshCloudProjects(false);
    ASSERT_TRUE(runUntil([&] { return inbox.state().loading; }));
    awaitLong(machine.service->signOut());
    machine.server.hook("POST", u"release"_s, TestJson{ { "id", held["id"] } });
    ASSERT_TRUE(runUntil([&] { return !inbox.state().loading; }));
    settle();
    EXPECT_TRUE(inbox.state().sources.isEmpty());
    EXPECT_TRUE(inbox.state().knownInboxIds.isEmpty());
}

// Counts the team refreshes the page asks for and the team access it reports lost.
class CountingTeams : public CloudTeamProjects
{
public:
    QFuture<void> refreshTeamProjects(bool background) override
    {
        (background ? backgroundRefreshes : refreshes) += 1;
        return QtFuture::makeReadyFuture();
    }
    quint64 teamAccessGeneration() const override { return lost; }
    void teamAccessLost() override { ++lost; }

    int refreshes = 0;
    int backgroundRefreshes = 0;
    quint64 lost = 0;
};

// A team member's shared tab takes the owner's linked structure through the gateway and never
// acknowledges it; once the member's grant ends, the next refresh closes the shared tab, counts
// the team access as lost and refreshes the teams in the background.
TEST(CloudSyncEndToEnd, ASharedTabTakesTheStructureUntilItsAccessEnds)
{
    SyncMachine machine;
    const QString ownerEmail = u"lastnik@example.com"_s;
    const QString ownerId = machine.server.createUser(ownerEmail, kPassword);
    const QByteArray ownerBearer = QByteArray::fromStdString(
        machine.server.signIn(ownerEmail, kPassword)["access_token"].get<std::string>());
    const QString teamId = shareWithTeamMember(machine.server, ownerId, machine.userId, u"hisa"_s);
    PackageFixture fixture = PackageFixture::sample(1);
    fixture.project.id = u"hisa"_s;
    for (KorvaneFolder &item : fixture.folders) {
        item.projectId = u"hisa"_s;
    }
    for (KorvaneSpace &item : fixture.spaces) {
        item.projectId = u"hisa"_s;
    }
    for (FixtureCapture &item : fixture.captures) {
        item.capture.projectId = u"hisa"_s;
    }
    QFile written(fixture.writeTo(machine.files.filePath(u"hisa.korvane"_s)));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    publishAsOwner(machine.server, ownerId, ownerBearer, written.readAll(), u"hisa"_s);

    const ViewerCloudServiceHandle cloud(machine.service.get());
    auto teams = std::make_shared<CountingTeams>();
    ASSERT_TRUE(machine.startPage([&](CloudSyncParts &parts, KorvaneViewerPage &page) {
        parts.linkedStructure = std::make_shared<LinkedStructureController>(
            page, viewerLinkedStructureCloudOf(cloud, {}));
        parts.teams = teams;
    }));
    KorvaneViewerPage &page = *machine.page;

    // The member opens the share in a tab of its own.
    SupabaseViewerTeamService teamService(
        std::make_unique<SupabaseViewerTeamTransport>(*machine.service));
    ViewerCloudRevisionDownload downloads(
        machine.service->transport(), [&] { return machine.service->defaultCacheDirectory(); });
    ViewerCloudSharedProjects shared(*machine.service, teamService, downloads);
    const std::shared_ptr<ViewerTeamOpenedProject> opened = awaitLong(shared.openSharedProject(
        awaitLong(teamService.resolveSharedProject(ownerId, u"hisa"_s, teamId))));
    auto tab = std::make_shared<PageTab>();
    tab->path = opened->packagePath();
    tab->title = u"Hiša"_s;
    tab->view.package = std::make_shared<const ViewerProjectPackage>(
        awaitLong(KorvaneViewerPackageReader().open(opened->packagePath())));
    tab->view.sharedProject = opened;
    page.tabs().tabs().append(tab);
    page.tabs().setActiveIndex(int(page.tabs().tabs().size()) - 1);
    page.tabs().setShowingHome(false);
    page.tabs().view() = tab->view;

    const auto publishStructure = [&](int version) {
        const TestJson snapshot = {
            { "version", version }, { "projectId", "hisa" }, { "projectName", "Hiša" },
            { "updatedAt", "2026-03-01T10:00:00Z" },
            { "floors", TestJson::array({ TestJson{ { "id", "f1" }, { "name", "Pritličje" } } }) },
            { "rooms",
                TestJson::array({ TestJson{ { "id", "r" + std::to_string(version) },
                    { "name", "Soba " + std::to_string(version) }, { "floorLevelId", "f1" } } }) }
        };
        machine.server.sql("INSERT INTO public.korvane_structure_snapshots (user_id, project_id, "
                           "version, snapshot) VALUES ($1::uuid, 'hisa', $2::bigint, $3::jsonb) "
                           "ON CONFLICT (user_id, project_id) DO UPDATE SET version = "
                           "EXCLUDED.version, snapshot = EXCLUDED.snapshot",
            { ownerId.toStdString(), std::to_string(version), snapshot.dump() });
    };
    const auto refresh = [&] {
        awaitLong(page.cloudSync().refreshLinkedStructure(false));
        settle();
    };
    const auto acknowledgements = [&] {
        return machine.server.sql("SELECT generation FROM public.korvane_structure_acks").size();
    };

    publishStructure(2);
    const PagePackage before = page.tabs().view().package;
    refresh();
    EXPECT_NE(page.tabs().view().package, before) << "the owner's structure is laid over";
    EXPECT_FALSE(page.status().isError()) << page.status().text().toStdString();
    EXPECT_EQ(acknowledgements(), 0u) << "a member never acknowledges";
    EXPECT_EQ(page.tabs().tabs().size(), 1);

    machine.server.sql("DELETE FROM public.korvane_team_grants WHERE user_id = $1::uuid",
        { machine.userId.toStdString() });
    publishStructure(3);
    refresh();
    EXPECT_TRUE(page.tabs().tabs().isEmpty()) << "the share's tab closed";
    EXPECT_EQ(teams->lost, 1u);
    EXPECT_EQ(teams->backgroundRefreshes, 1);
    EXPECT_TRUE(page.status().isError());
    EXPECT_TRUE(page.status().text().startsWith(LinkedStructureController::refreshFailedText()))
        << page.status().text().toStdString();
    EXPECT_EQ(acknowledgements(), 0u);
}

// "Sinhroniziraj zdaj" of the data and sync dialog publishes two edited cloud tabs one after
// the other: while the first tab's commit waits, the second has not begun.
TEST(CloudSyncEndToEnd, SyncNowPublishesTwoPendingTabsOneAfterTheOther)
{
    SyncMachine machine;
    const QString firstFile =
        publishProject(*machine.service, machine.files.path(), u"project-a"_s, u"Hiša"_s, false);
    const QString secondFile =
        publishProject(*machine.service, machine.files.path(), u"project-b"_s, u"Pisarna"_s, false);
    const ViewerCloudServiceHandle cloud(machine.service.get());
    ASSERT_TRUE(machine.startPage([&](CloudSyncParts &parts, KorvaneViewerPage &page) {
        parts.drafts = std::make_shared<TabDraftController>(
            page, viewerTabPublishCloudOf(cloud), machine.timers);
    }));
    KorvaneViewerPage &page = *machine.page;
    QList<std::shared_ptr<PageTab>> tabs;
    for (const QString &file : { firstFile, secondFile }) {
        const std::shared_ptr<PageTab> tab = machine.showCloudTab(file);
        const ViewerCapture capture = tab->view.package->captures.first();
        auto editor =
            std::make_shared<ViewerEditController>(capture.capture.document, capture.sha256,
                double(capture.capture.imageWidth), double(capture.capture.imageHeight));
        editor->setTool(ViewerEditorTool::text);
        ASSERT_TRUE(editor->addText({ 0.4, 0.4 }, tab->title));
        tab->view.editors.insert(capture.capture.id, editor);
        page.tabs().view() = tab->view;
        tabs.append(tab);
    }
    const TestJson stall = machine.server.hook("POST", u"rules"_s,
        TestJson{ { "method", "POST" }, { "family", "rpc" },
            { "name", "publish_korvane_viewer_revision" }, { "action", "stall" }, { "uses", 1 } });

    DataSyncFeeder feeder(pageDataSyncSources(page, machine.service.get(), {}));
    EXPECT_EQ(feeder.pendingProjectIds(), (QSet<QString>{ u"project-a"_s, u"project-b"_s }));
    const QFuture<void> synced = feeder.syncNow();
    // Released only once the first commit has reached the gateway and waits there.
    bool released = false;
    ASSERT_TRUE(runUntil([&] {
        released = released
            || (!tabs[1]->pendingUpload
                && machine.server.hook(
                       "POST", u"release"_s, TestJson{ { "id", stall["id"] } })["released"]
                    == 1);
        return released;
    })) << "the second waits for the first";
    EXPECT_TRUE(tabs[0]->pendingUpload.has_value());
    EXPECT_FALSE(tabs[1]->pendingUpload.has_value());
    ASSERT_TRUE(runUntil([&] { return synced.isFinished(); }));
    for (const std::shared_ptr<PageTab> &tab : tabs) {
        SCOPED_TRACE(tab->title.toStdString());
        EXPECT_EQ(tab->status, TabPublishController::acknowledgedText());
        EXPECT_FALSE(TabPublishController::sessionHasPendingCloudEdits(*tab));
    }
    EXPECT_EQ(machine.server
                  .sql("SELECT count(*) FROM public.korvane_project_backups WHERE sha256 IN ($1, "
                       "$2)",
                      { tabs[0]->view.package->sha256.toStdString(),
                          tabs[1]->view.package->sha256.toStdString() })
                  .at(0)
                  .at(0)
                  .value_or(""),
        "2");
    EXPECT_TRUE(feeder.pendingProjectIds().isEmpty());
}

} // namespace
} // namespace korvane::cloud_sync_end_to_end_test
