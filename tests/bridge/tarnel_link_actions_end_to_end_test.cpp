// "retarget" and "open" through the request service with the program's actions on a link, over
// the real cloud service and gateway: a confirmed retarget and its repeat, the owner's open and
// a team member's.
#include "app/wiring/viewer_sibling_link_services.h"
#include "bridge/service/viewer_tarnel_action_groups.h"
#include "bridge/service/viewer_tarnel_bridge_service.h"
#include "cloud/cloud_await.h"
#include "cloud/cloud_client_machine.h"
#include "platform/app_paths.h"
#include "support/package_fixture.h"
#include "support/tarnel_request_builder.h"
#include "teams/team_owner_fixture.h"
#include "teams/window/viewer_teams_window.h"
#include "transfer/viewer_cloud_transfers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane::tarnel_link_actions_end_to_end_test {
namespace {

using namespace korvane::testing;
using namespace Qt::StringLiterals;

// The second account, used where the project must belong to somebody other than the machine's
// signed-in user.
const QString kOwnerEmail = u"lastnik@example.com"_s;

// A real package of `projectId` with the space "space-1" ("Kuhinja") and one photo.
QByteArray packageOf(const QString &projectId)
{
    // The sample comes with a project id of its own, and its folders, spaces and captures each
    // repeat that id. All of them are rewritten before the build, or the package would hold
    // records that point to another project.
    PackageFixture fixture = PackageFixture::sample(1);
    fixture.project.id = projectId;
    for (KorvaneFolder &folder : fixture.folders) {
        folder.projectId = projectId;
    }
    for (KorvaneSpace &space : fixture.spaces) {
        space.projectId = projectId;
    }
    for (FixtureCapture &capture : fixture.captures) {
        capture.capture.projectId = projectId;
    }
    return QByteArray::fromStdString(fixture.build());
}

// Ana's machine with the program's actions on a link; the dialog picks `choice`.
struct LinkMachine : ClientMachine
{
    // Declared before the service, which keeps the raw pointer to it. Members are destroyed in
    // reverse order, so the service goes first and does not outlive the cloud. The initializer can
    // call start() because the base class is already built.
    std::unique_ptr<ViewerCloudService> cloud = start();
    // Token of a second sign-in made straight at the server, which lets publish() upload without
    // going through the client under test.
    QByteArray bearer;
    // The canonical path resolves symbolic links in the temporary folder's path. It has to come
    // before the store, whose initializer reads it.
    QString appData = QDir(home.path()).canonicalPath();
    ViewerTarnelBridgeStore store{ AppPaths(PathPolicy::portable(), appData) };
    // Read when the dialog callback runs, not when the service is built, so a test can change it
    // between requests.
    QString choice = u"vrt"_s;
    // What the page was asked to open, in order. It stays empty when a request ends before the
    // room is opened.
    QList<ViewerTarnelBridgeResult> opened;
    std::unique_ptr<ViewerTarnelBridgeService> service;
    int number = 0;

    LinkMachine()
    {
        useViewerCloudTransfers(*cloud);
        useViewerTeamService(*cloud);
        await(cloud->signIn(kEmail, kPassword));
        bearer = QByteArray::fromStdString(
            server.signIn(kEmail, kPassword)["access_token"].get<std::string>());
        store.initialize();
        ViewerTarnelBridgeService::PageOperations page;
        // Answers at once with a finished future, so the request never waits for a person. The
        // callback captures this, so the machine must stay at its address for as long as the
        // service exists.
        page.chooseConnection = [this](const ViewerTarnelRequest &,
                                    const QList<ViewerCloudProject> &) {
            return QtFuture::makeReadyFuture(std::optional<ViewerTarnelConnectionChoice>(
                ViewerTarnelConnectionChoice{ choice }));
        };
        page.isProjectBusy = [](const QString &) { return false; };
        // Keeps the result instead of showing a window; the tests read from it whether the own or
        // the shared project was opened.
        page.openRoom = [this](const ViewerTarnelBridgeResult &result) {
            opened.append(result);
            return QtFuture::makeReadyFuture();
        };
        // The program's retarget and open over the cloud service.
        const ViewerTarnelLinkServices services =
            viewerTarnelLinkServices(ViewerCloudServiceHandle(cloud.get()));
        // Just the two link actions under test get a handler here; the other handlers keep their
        // defaults.
        ViewerTarnelActionGroups::Handlers handlers;
        handlers.openReadOnly = std::make_shared<ViewerTarnelReadOnlyOpen>(services);
        handlers.retarget = std::make_shared<ViewerTarnelRetarget>(services);
        // The service takes the same store and cloud that the tests inspect, so records and links
        // read later are the ones the request changed.
        service = std::make_unique<ViewerTarnelBridgeService>(store, cloud.get(), page,
            std::make_shared<ViewerTarnelActionGroups>(std::move(handlers)));
    }

    void publish(const QString &projectId) const
    {
        // Publishes under the machine's own account, so the project belongs to Ana. A project of
        // somebody else has to call publishAsOwner directly.
        publishAsOwner(server, userId, bearer, packageOf(projectId), projectId);
    }

    // Runs one request the way it arrives in practice, through a file. The id serves as both the
    // file name and the requestId field, so the two cannot differ, and the receipt is looked up
    // under the same name. Using an id again truncates and rewrites the request file, which is how
    // a test repeats an operation.
    Json handle(TarnelRequestBuilder request, const std::string &id)
    {
        const QString path = store.requests() + u'/' + QString::fromStdString(id) + u".json"_s;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(request.with("requestId", id).text()));
        // Closing flushes the text to disk; the service opens the path itself and could otherwise
        // read an incomplete file.
        file.close();
        await(service->handle(path, false));
        QFile receipt(store.requests() + u'/' + QString::fromStdString(id) + u".receipt.json"_s);
        // Null when there is no receipt file. A later receipt.at() then throws, so the test fails
        // rather than passing on missing fields.
        return receipt.open(QIODevice::ReadOnly) ? parseJson(receipt.readAll()) : Json();
    }

    Json handle(TarnelRequestBuilder request)
    {
        // The counter rises before use, so the first request gets tarnelRoomId(701), the next 702
        // and so on. The offset keeps request ids apart from the room ids 0 and 1 that the tests
        // map.
        return handle(std::move(request), tarnelRoomId(++number + 700));
    }

    // Ana's record of the link of `projectId`.
    void saveRecord(const char *projectId, Json mappings = Json::object())
    {
        Json record = Json::object();
        record["connectionId"] = kTarnelConnectionId;
        record["companyId"] = kTarnelCompanyId;
        record["sourceProjectId"] = kTarnelProjectId;
        record["accountId"] = userId.toStdString();
        record["korvaneProjectId"] = projectId;
        record["roomMappings"] = std::move(mappings);
        // The whole list handed to the store is this single record, which is why the tests below
        // expect exactly one afterwards.
        store.saveGrants({ record });
    }
};

TEST(TarnelLinkActionsEndToEnd, AConfirmedRetargetMovesTheLinkAndARepeatFindsItDone)
{
    LinkMachine machine;
    machine.publish(u"hisa"_s);
    machine.publish(u"vrt"_s);
    machine.server.sql("SELECT public.korvane_test_seed_live_link($1::uuid, 'hisa', $2, $3, $4, 2)",
        { machine.userId.toStdString(), kTarnelConnectionId, kTarnelCompanyId, kTarnelProjectId });
    // The link has to be known on both sides before the request: the SQL above gives the backend
    // its row, and this gives the machine its local record.
    machine.saveRecord("hisa");

    const std::string operation = "8e3f4a51-6b7c-4d8e-9f0a-1b2c3d4e5f60";
    // The request names hisa as the project the link is expected to be on now. The new target is
    // not in the request; it comes from the dialog's choice, vrt.
    const TarnelRequestBuilder request =
        TarnelRequestBuilder::valid("retarget").with("expectedProjectId", "hisa");
    const Json receipt = machine.handle(request, operation);
    // The assertion prints the whole receipt, since a refused request explains itself there.
    ASSERT_EQ(receipt.at("status"), "retargeted") << writeJson(receipt);
    EXPECT_EQ(receipt.at("korvaneProjectId"), "vrt");
    // The request id becomes the id of the link after the switch, replacing kTarnelConnectionId.
    // This is what lets a repeat recognise its own earlier work.
    EXPECT_EQ(receipt.at("connectionId"), operation);
    EXPECT_EQ(receipt.at("liveSync"), true);
    EXPECT_EQ(receipt.at("health").at("control").at("epoch"), 3);
    EXPECT_EQ(receipt.at("roomMappings").size(), 2u);

    // Reads the whole table without a filter, so a row left behind on hisa would be counted too.
    const SqlRows links = machine.server.sql(
        "SELECT project_id, connection_id FROM public.korvane_structure_links ORDER BY project_id");
    // ASSERT rather than EXPECT, because the next lines index the first row.
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(*links[0][0], "vrt");
    EXPECT_EQ(*links[0][1], operation);
    QList<Json> records = machine.store.grants();
    // The local record must move along with the backend's row: one record, with the new connection
    // id and the new project.
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].at("connectionId"), operation);
    EXPECT_EQ(records[0].at("korvaneProjectId"), "vrt");

    // The same operation again: the backend finds the switch done, one record stays.
    const Json again = machine.handle(request, operation);
    EXPECT_EQ(again.at("status"), "retargeted") << writeJson(again);
    EXPECT_EQ(again.at("roomMappings"), receipt.at("roomMappings"));
    // A repeat that appended instead of replacing would leave two records here.
    EXPECT_EQ(machine.store.grants().size(), 1);
}

TEST(TarnelLinkActionsEndToEnd, TheOwnerOpensARoomOfTheOwnProject)
{
    LinkMachine machine;
    machine.publish(u"hisa"_s);
    // A braced pair whose first element is a string becomes a JSON object, so this maps the room
    // to the space and is not an array. The target space-1 exists in the published package.
    machine.saveRecord("hisa", Json{ { tarnelRoomId(0), "space-1" } });
    const Json receipt = machine.handle(TarnelRequestBuilder::valid("open"));
    ASSERT_EQ(receipt.at("status"), "opened") << writeJson(receipt);
    EXPECT_EQ(receipt.at("korvaneProjectId"), "hisa");
    EXPECT_EQ(receipt.at("readOnly"), false);
    ASSERT_EQ(machine.opened.size(), 1);
    // Checked before the dereference below. For the owner the result carries the cloud project,
    // and the receipt says the room is not read-only.
    ASSERT_TRUE(machine.opened[0].cloudProject);
    EXPECT_EQ(machine.opened[0].cloudProject->projectId, u"hisa"_s);
    EXPECT_EQ(machine.store.grants().size(), 1);
}

TEST(TarnelLinkActionsEndToEnd, ATeamMemberOpensTheSharedRoomWithOneReadOnlyRecord)
{
    LinkMachine machine;
    const QString ownerId = machine.server.createUser(kOwnerEmail, kPassword);
    const QByteArray ownerBearer = QByteArray::fromStdString(
        machine.server.signIn(kOwnerEmail, kPassword)["access_token"].get<std::string>());
    // Uses the owner's id and token, because machine.publish would make Ana the owner and the open
    // would no longer go through the team.
    publishAsOwner(machine.server, ownerId, ownerBearer, packageOf(u"hisa"_s), u"hisa"_s);
    // The order of the parameters matters: the owner comes first and the member, Ana, second.
    machine.server.sql(
        "SELECT public.korvane_test_share_project('Ekipa Sever', $1::uuid, $2::uuid, 'hisa')",
        { ownerId.toStdString(), machine.userId.toStdString() });
    // The owner's published structure has the room that the package does not have yet.
    Json snapshot = Json::object();
    snapshot["version"] = 1;
    snapshot["projectId"] = "hisa";
    snapshot["projectName"] = "Hiša";
    snapshot["updatedAt"] = "2026-03-01T10:00:00.000Z";
    snapshot["floors"] = Json::array();
    // The single room gets the same id as the first mapping below, which ties the published
    // structure to the request.
    snapshot["rooms"] = Json::array(
        { Json{ { "id", tarnelRoomId(0) }, { "name", "Prostor 1" }, { "sortOrder", 0 } } });
    machine.server.sql("SELECT public.korvane_test_publish_floor_plans($1::uuid, $2::jsonb)",
        { ownerId.toStdString(), writeJson(snapshot) });

    // The two mappings cover both places a room can come from. Room 0 points to a space named
    // tarnel- plus its id, which only the structure above announces, while room 1 points to
    // space-1 from the package.
    const TarnelRequestBuilder request =
        TarnelRequestBuilder::valid("open")
            .with("korvaneProjectId", "hisa")
            .with("roomMappings",
                Json::array({ Json{ { "sourceRoomId", tarnelRoomId(0) },
                                  { "korvaneSpaceId", "tarnel-" + tarnelRoomId(0) } },
                    Json{
                        { "sourceRoomId", tarnelRoomId(1) }, { "korvaneSpaceId", "space-1" } } }));
    // Each round calls the overload that picks a fresh id, so the second open is a new request and
    // not a repeat of the first one.
    for (int time = 0; time < 2; ++time) {
        const Json receipt = machine.handle(request);
        ASSERT_EQ(receipt.at("status"), "opened") << writeJson(receipt);
        EXPECT_EQ(receipt.at("readOnly"), true);
    }
    ASSERT_EQ(machine.opened.size(), 2);
    ASSERT_TRUE(machine.opened[0].sharedProject);
    EXPECT_EQ(machine.opened[0].sharedProject->project.ownerId, ownerId);
    const QList<Json> records = machine.store.grants();
    // Two opens, yet one record: the second open must find the record of the first and not add
    // another.
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].at("readOnly"), true);
    // The record belongs to the account that opened the room, Ana's, while the shared project
    // above still carries its owner's id.
    EXPECT_EQ(records[0].at("accountId"), machine.userId.toStdString());
}

} // namespace
} // namespace korvane::tarnel_link_actions_end_to_end_test
