// "connect" and "sync" through the request service, the real cloud service, its package
// transfer and the gateway: a new project gets a folder and a space per room, and a renamed
// room becomes exactly one new revision.
#include "bridge/cloud/viewer_tarnel_service_link_cloud.h"
#include "bridge/service/viewer_tarnel_bridge_service.h"
#include "bridge/service/viewer_tarnel_connect_sync.h"
#include "cloud/cloud_await.h"
#include "cloud/cloud_client_machine.h"
#include "cloud/previews/viewer_cloud_preview_codec.h"
#include "model/korvane_viewer_package_reader.h"
#include "platform/app_paths.h"
#include "support/tarnel_request_builder.h"
#include "transfer/viewer_cloud_transfers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace korvane::viewer_tarnel_connect_sync_end_to_end_test {
namespace {

using namespace korvane::testing;
using namespace Qt::StringLiterals;

// Previews play no part here.
class NoPreviews : public ViewerCloudPreviewRenderer
{
public:
    // The future returned is already finished and holds an empty optional, so whoever asks for a
    // preview goes on at once without one and no rendering runs in this test.
    QFuture<std::optional<ViewerCloudGeneratedPreview>> renderPackage(
        const QString &, const QString &) override
    {
        return QtFuture::makeReadyFuture(std::optional<ViewerCloudGeneratedPreview>());
    }
};

// Runs the event loop in slices of up to 10 ms until the future finishes or 120 seconds have
// passed, then leaves the result, finished or not, to await(). It is used where a step spans
// several cloud calls or a package transfer; the plain sign-in uses await() directly.
template <typename T>
T awaitLonger(QFuture<T> future)
{
    QDeadlineTimer limit(120000);
    while (!future.isFinished() && !limit.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return await(future);
}

// Member order matters here: the service is built from the store, the cloud and the page
// callbacks, so those and the two counters are declared before it. Destruction runs the other way,
// so the service goes while the store and cloud it uses still exist.
struct ConnectMachine : ClientMachine
{
    std::unique_ptr<ViewerCloudService> cloud = start();
    ViewerCloudTransfers &transfers =
        useViewerCloudTransfers(*cloud, std::make_shared<NoPreviews>());
    // canonicalPath() resolves symbolic links, so the store works with the real path even where
    // the temporary folder is reached through a link.
    QString appData = QDir(home.path()).canonicalPath();
    ViewerTarnelBridgeStore store{ AppPaths(PathPolicy::portable(), appData) };
    int dialogs = 0;
    int opened = 0;
    // The service gets a plain pointer to the cloud, while the link cloud asks for it through a
    // callback. Both refer to the object owned by `cloud` above.
    ViewerTarnelBridgeService service{ store, cloud.get(), pageOperations(),
        std::make_shared<ViewerTarnelConnectSyncActions>(
            std::make_shared<ViewerTarnelServiceLinkCloud>([this] { return cloud.get(); })) };
    int number = 0;

    ConnectMachine()
    {
        // Signing in comes before any request, because connecting needs an account to link the
        // project to.
        await(cloud->signIn(kEmail, kPassword));
        store.initialize();
    }

    // The user chooses a new project; the room opens at once.
    ViewerTarnelBridgeService::PageOperations pageOperations()
    {
        ViewerTarnelBridgeService::PageOperations page;
        page.chooseConnection = [this](const ViewerTarnelRequest &,
                                    const QList<ViewerCloudProject> &) {
            ++dialogs;
            return QtFuture::makeReadyFuture(
                std::optional<ViewerTarnelConnectionChoice>(ViewerTarnelConnectionChoice{}));
        };
        page.openRoom = [this](const ViewerTarnelBridgeResult &) {
            ++opened;
            return QtFuture::makeReadyFuture();
        };
        page.isProjectBusy = [](const QString &) { return false; };
        return page;
    }

    Json handle(TarnelRequestBuilder request)
    {
        // Each call takes a fresh id: 701 for the first request, 702 for the second. The offset
        // keeps request ids apart from the room ids, which count up from 0.
        const std::string id = tarnelRoomId(++number + 700);
        const QString path = store.requests() + u'/' + QString::fromStdString(id) + u".json"_s;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The builder was passed by value, so setting the id does not touch the caller's request.
        // The id inside the file and the file's name agree.
        file.write(QByteArray::fromStdString(request.with("requestId", id).text()));
        // Closing writes out what QFile still buffers, so the service reads the whole request.
        file.close();
        // `false` marks a request in the foreground, which may show the connection dialog.
        awaitLonger(service.handle(path, false));
        QFile receipt(store.requests() + u'/' + QString::fromStdString(id) + u".receipt.json"_s);
        return receipt.open(QIODevice::ReadOnly) ? parseJson(receipt.readAll()) : Json();
    }

    // The project's head as the cloud holds it now.
    std::pair<ViewerCloudProject, ViewerProjectPackage> head(const QString &projectId)
    {
        const std::optional<ViewerCloudProject> project =
            awaitLonger(cloud->confirmProject(projectId));
        EXPECT_TRUE(project);
        const QString file = awaitLonger(transfers.downloadLatest(*project));
        ViewerProjectPackage package = KorvaneViewerPackageReader().openPackage(file, true);
        // The extracted files are deleted at once. Callers can read the returned folders and
        // spaces, but not files below the extraction directory.
        QDir(package.extractionDirectory).removeRecursively();
        return { *project, package };
    }
};

TEST(ViewerTarnelConnectSyncEndToEnd, ConnectMakesARoomPerFolderAndARenameIsOneRevision)
{
    ConnectMachine machine;
    const QString projectId = u"tarnel-"_s + QString::fromLatin1(kTarnelProjectId);
    const Json connected = machine.handle(TarnelRequestBuilder::valid("connect").withRooms(3));
    ASSERT_EQ(connected.value("status", ""), "connected") << writeJson(connected);
    EXPECT_EQ(connected.at("korvaneProjectId"), projectId.toStdString());
    EXPECT_EQ(machine.dialogs, 1);
    EXPECT_EQ(machine.opened, 1);
    const auto [created, first] = machine.head(projectId);
    EXPECT_EQ(first.folders.size(), 4); // the root and one per room
    ASSERT_EQ(first.spaces.size(), 3);
    for (int index = 0; index < 3; ++index) {
        const QString room = QString::fromStdString(tarnelRoomId(index));
        EXPECT_EQ(first.spaces[index].id, u"tarnel-"_s + room);
        EXPECT_EQ(first.spaces[index].folderId, u"tarnel-folder-"_s + room);
    }
    // The count after connecting is the base, so the checks below hold however many revisions
    // making the project took.
    const qsizetype revisions = created.backups.size();

    TarnelRequestBuilder rename = TarnelRequestBuilder::valid("sync").withRooms(3);
    Json rooms = rename.json().at("rooms");
    rooms[2]["name"] = "Shramba";
    // The connection id comes from the first receipt, which ties the sync to the record that
    // connecting saved.
    rename.with("rooms", rooms).with("connectionId", connected.at("connectionId"));
    const Json synced = machine.handle(rename);
    ASSERT_EQ(synced.value("status", ""), "synced") << writeJson(synced);
    const auto [renamed, second] = machine.head(projectId);
    EXPECT_EQ(renamed.backups.size(), revisions + 1);
    EXPECT_EQ(second.spaces[2].name, u"Shramba"_s);
    // Folder 0 is the root, so the room at index 2 has its folder at index 3 but its space at
    // index 2.
    EXPECT_EQ(second.folders[3].name, u"Shramba"_s);

    // Nothing new to apply: no revision.
    rooms[2]["name"] = "Shramba";
    // This is a new request with an id of its own, not a repeat of the last one. It still leaves
    // the revision count alone because the structure it asks for is already in place.
    const Json again = machine.handle(TarnelRequestBuilder::valid("sync")
                                          .withRooms(3)
                                          .with("rooms", rooms)
                                          .with("connectionId", connected.at("connectionId")));
    ASSERT_EQ(again.value("status", ""), "synced") << writeJson(again);
    EXPECT_EQ(machine.head(projectId).first.backups.size(), revisions + 1);
}

} // namespace
} // namespace korvane::viewer_tarnel_connect_sync_end_to_end_test
