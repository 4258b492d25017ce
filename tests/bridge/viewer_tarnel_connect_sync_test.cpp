// "connect" and "sync" through the request service over a fake cloud of package files: the
// first connect with its dialog, the record's checks (read-only, account, busy, repeated and
// stale requests), the project made for the sibling, and the room structure a pass publishes
// (removed rooms, name matching, folder limits, other devices publishing first).
#include "bridge/service/viewer_tarnel_action_groups.h"
#include "bridge/service/viewer_tarnel_connect_sync.h"
#include "bridge_service_fakes.h"
#include "model/korvane_viewer_package_reader.h"
#include "platform/app_paths.h"
#include "support/event_waits.h"
#include "support/tarnel_request_builder.h"
#include "tarnel_link_cloud_fake.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane::viewer_tarnel_connect_sync_test {
namespace {

using namespace Qt::StringLiterals;
using testing::FakeBridgeCloud;
using testing::FakeLinkCloud;
using testing::PackageFixture;
using testing::TarnelRequestBuilder;
using testing::tarnelRoomId;
using testing::waitFor;

// The id "ana" is also the account in recordOf() and the one the link fake is built with, so
// projects and records belong to this account unless a test names "bor".
const ViewerCloudAccount kAna{ u"ana"_s, u"ana@example.com"_s };
const Instant kNow = Instant::fromMilliseconds(1767225600000); // 2026-01-01T00:00:00Z
// The id a newly made project gets: "tarnel-" and the source project's id. A record with this id
// marks a project that may be made again when it is gone, unlike one the user chose.
const QString kCreated = u"tarnel-"_s + QString::fromLatin1(testing::kTarnelProjectId);

QString roomId(int index)
{
    return QString::fromStdString(tarnelRoomId(index));
}

// Counts from 1 for display, so index 0 is "Prostor 1". Name matching and the unchanged sync rely
// on these being the request builder's names.
QString roomName(int index)
{
    return u"Prostor "_s + QString::number(index + 1);
}

// Project `id` named "Hiša Novak" whose first `rooms` rooms are linked: a folder
// "tarnel-folder-<room>" with the space "tarnel-<room>" each, named and ordered as the
// request builder's rooms.
PackageFixture linkedProject(const QString &id, int rooms)
{
    // The sample brings the root folder and the project's remaining fields; its spaces are dropped
    // below. Room `i` then has its space at index `i` and its folder at index `i + 1`, so two
    // rooms give three folders and two spaces.
    PackageFixture fixture = PackageFixture::sample(0);
    fixture.project.id = id;
    fixture.project.name = u"Hiša Novak"_s;
    fixture.folders[0].projectId = id;
    fixture.folders[0].name = fixture.project.name;
    fixture.spaces.clear();
    for (int index = 0; index < rooms; ++index) {
        // Each room's folder starts as a copy of the root, which fills the fields not set here.
        // The root flag must then be cleared, or the project would have several roots.
        KorvaneFolder folder = fixture.folders[0];
        folder.id = u"tarnel-folder-"_s + roomId(index);
        folder.isProjectRoot = false;
        folder.name = roomName(index);
        folder.sortOrder = index;
        fixture.folders.append(folder);
        KorvaneSpace space;
        space.id = u"tarnel-"_s + roomId(index);
        space.projectId = id;
        space.folderId = folder.id;
        space.name = folder.name;
        space.sortOrder = index;
        fixture.spaces.append(space);
    }
    return fixture;
}

// The smallest record of a link, as the store keeps it. "completed", "lastSnapshotAt" and
// "readOnly" are left out; tests that need them add them. `mappings` takes room ids to space ids.
Json recordOf(const QString &projectId, const Json &mappings, bool initialNameMatching = false)
{
    Json record = Json::object();
    record["connectionId"] = testing::kTarnelConnectionId;
    record["companyId"] = testing::kTarnelCompanyId;
    record["sourceProjectId"] = testing::kTarnelProjectId;
    record["accountId"] = "ana";
    record["korvaneProjectId"] = projectId.toStdString();
    record["roomMappings"] = mappings;
    record["initialNameMatching"] = initialNameMatching;
    return record;
}

// Mappings of the first `rooms` rooms to their "tarnel-" spaces.
Json linkedMappings(int rooms)
{
    // These are the ids linkedProject() gives its spaces, so both called with the same count
    // describe a link already in order.
    Json mappings = Json::object();
    for (int index = 0; index < rooms; ++index) {
        mappings[tarnelRoomId(index)] = "tarnel-" + tarnelRoomId(index);
    }
    return mappings;
}

// QDir::temp() follows TMPDIR, which SetUp() points at a folder of this test alone. Folders left
// by other programs or tests therefore never appear in the list.
QStringList leftovers()
{
    return QDir::temp().entryList(
        { u"korvane-viewer-*"_s }, QDir::AllEntries | QDir::NoDotAndDotDot);
}

// handle() builds a new service for every request over the same store and fakes. Whatever one
// request passes on to the next must therefore lie in the store's files or in the fakes, as it
// would after a restart of the program.
class ViewerTarnelConnectSyncTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        // Every package and revision folder the requests make lies here, so a test sees what
        // they leave behind.
        qputenv("TMPDIR", temp.path().toUtf8());
        ASSERT_TRUE(dir.isValid());
        // The store has to be set up before handle() writes a request, since QFile does not create
        // the folder it writes into.
        store.initialize();
        cloud.signedIn = kAna;
    }

    // The next test's QTemporaryDir members are made before its SetUp() runs. If TMPDIR still
    // named this test's folder, which is deleted by then, they could not be created.
    void TearDown() override { qunsetenv("TMPDIR"); }

    // Handles `request` as the file `id`; the file is dated `modifiedAt` when given.
    Json handle(TarnelRequestBuilder request, bool background = false,
        const std::string &id = testing::kTarnelRequestId,
        std::optional<QDateTime> modifiedAt = std::nullopt)
    {
        ViewerTarnelBridgeService::PageOperations page;
        page.chooseConnection = [this](const ViewerTarnelRequest &,
                                    const QList<ViewerCloudProject> &projects) {
            // The lists of all dialogs are joined into one, so a test with a single dialog sees
            // exactly the projects it offered.
            offered.append(projects);
            ++dialogs;
            // The hook runs after the dialog was asked for and before it answers, so a test can
            // change the account in between.
            if (offeredHook) {
                offeredHook();
            }
            return QtFuture::makeReadyFuture(choice);
        };
        page.openRoom = [this](const ViewerTarnelBridgeResult &result) {
            opened.push_back(result);
            return QtFuture::makeReadyFuture();
        };
        page.isProjectBusy = [this](const QString &projectId) { return projectId == busy; };
        // As the program gathers its handlers; the other groups have none here.
        ViewerTarnelActionGroups::Handlers handlers;
        // `links` is a member of the fixture, so the shared pointer gets a deleter that does
        // nothing. Without it, the last handler to go would delete an object it does not own.
        handlers.connectOrSync = std::make_shared<ViewerTarnelConnectSyncActions>(
            std::shared_ptr<ViewerTarnelLinkCloud>(&links, [](ViewerTarnelLinkCloud *) {}),
            [] { return kNow; });
        auto actions = std::make_shared<ViewerTarnelActionGroups>(handlers);
        // The service lives only for this call, which is why the run is waited for below before
        // the function returns.
        ViewerTarnelBridgeService service(store, &cloud, page, actions);
        const QString path = store.requests() + u'/' + QString::fromStdString(id) + u".json"_s;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(request.with("requestId", id).text()));
        // The bytes must reach the file before its time is set. A write left for close() would
        // move the modification time to the present again.
        file.flush();
        if (modifiedAt) {
            file.setFileTime(*modifiedAt, QFileDevice::FileModificationTime);
        }
        file.close();
        QFuture<void> run = service.handle(path, background);
        // Waiting here runs the request to its end, so the receipt, the store and the fakes'
        // counters can be read right after handle().
        EXPECT_TRUE(waitFor(run));
        // Checked after every request, refused ones included: no path through the service may
        // leave a package or revision folder behind.
        EXPECT_EQ(leftovers(), QStringList());
        QFile receipt(store.requests() + u'/' + QString::fromStdString(id) + u".receipt.json"_s);
        // Without a receipt the result is a default Json, so the caller's checks fail on it rather
        // than on old data.
        return receipt.open(QIODevice::ReadOnly) ? parseJson(receipt.readAll()) : Json();
    }

    // Opens the newest package the fake holds for the project, so tests check what was published
    // and not what the service kept in memory.
    ViewerProjectPackage head(const QString &projectId)
    {
        const ViewerProjectPackage package =
            KorvaneViewerPackageReader().openPackage(links.headFile(projectId), true);
        // The reader extracts below the same TMPDIR that leftovers() lists. A folder left here
        // could make the next handle() fail its check.
        QDir(package.extractionDirectory).removeRecursively();
        return package;
    }

    // `temp` receives the working folders through TMPDIR, while `dir` holds the store. Both are
    // made before TMPDIR changes, so neither lies inside the other.
    QTemporaryDir temp;
    QTemporaryDir dir;
    ViewerTarnelBridgeStore store{ AppPaths(
        PathPolicy::portable(), QDir(dir.path()).canonicalPath()) };
    // Two fakes share the work: this one holds the signed-in account, `links` holds the projects
    // and counts the calls made for them.
    FakeBridgeCloud cloud;
    FakeLinkCloud links{ kAna.id };
    // No value means the dialog is dismissed, a default choice asks for a new project, and a
    // choice with an id picks that existing project.
    std::optional<ViewerTarnelConnectionChoice> choice;
    QList<ViewerCloudProject> offered;
    int dialogs = 0;
    std::function<void()> offeredHook; // while the dialog is open
    std::vector<ViewerTarnelBridgeResult> opened;
    QString busy;
};

// Compares the three fields a refusal is told by. The message is matched word for word because it
// is the text shown to the user.
void expectRefused(const Json &receipt, const char *status, const char *code, const char *message)
{
    EXPECT_EQ(receipt.value("status", ""), status) << writeJson(receipt);
    EXPECT_EQ(receipt.value("code", ""), code);
    EXPECT_EQ(receipt.value("message", ""), message);
}

TEST_F(ViewerTarnelConnectSyncTest, AGroupWithoutItsHandlerIsAnsweredAsUnavailable)
{
    // handle() fills in only the connect and sync handler, so "health" has nobody to answer it.
    // The request still gets a receipt, pending rather than an error, so it can be tried again.
    expectRefused(handle(TarnelRequestBuilder::valid("health"), true), "pending",
        "cloud_unavailable",
        "Preverjanje povezave z Korvane Cloud trenutno ni uspelo. Poskusi znova v Tarnelu.");
}

TEST_F(ViewerTarnelConnectSyncTest, ABackgroundFirstConnectNeedsConfirmationAndSavesNothing)
{
    // There is no record yet and nobody to ask in the background. The refusal comes before the
    // projects are even listed, as the counters below show.
    expectRefused(handle(TarnelRequestBuilder::valid("connect"), true), "pending",
        "needs_confirmation", "Povezavo projekta potrdi v Korvane Viewerju.");
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(links.listed, 0);
    EXPECT_TRUE(store.grants().isEmpty());
}

TEST_F(ViewerTarnelConnectSyncTest, ADismissedDialogCancelsAndOffersOnlyOwnProjects)
{
    links.put(linkedProject(u"own"_s, 0));
    // The third argument is the owner. This project belongs to "bor", so the dialog must not offer
    // it to "ana".
    links.put(linkedProject(u"foreign"_s, 0), {}, u"bor"_s);
    expectRefused(handle(TarnelRequestBuilder::valid("connect")), "pending", "cancelled",
        "Povezava projekta ni bila potrjena.");
    // `choice` was left empty, which is the dismissed dialog. The offer is still recorded, because
    // the callback notes it before it answers.
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered[0].projectId, u"own"_s);
    EXPECT_TRUE(store.grants().isEmpty());
}

TEST_F(ViewerTarnelConnectSyncTest, AChosenProjectOfAnotherAccountIsRefused)
{
    // The dialog's answer is not taken on trust: the owner is checked again after the choice, and
    // no record is saved when it differs.
    links.put(linkedProject(u"foreign"_s, 0), {}, u"bor"_s);
    choice = ViewerTarnelConnectionChoice{ u"foreign"_s };
    expectRefused(handle(TarnelRequestBuilder::valid("connect")), "pending", "access_denied",
        "Izbrani projekt ne pripada prijavljenemu računu.");
    EXPECT_TRUE(store.grants().isEmpty());
}

TEST_F(ViewerTarnelConnectSyncTest, AChosenProjectIsLinkedAndItsRoomsLaidOut)
{
    // The project starts with its root folder alone. The request names two rooms, so the pass has
    // to add two spaces and publish them as one revision of the existing project.
    links.put(linkedProject(u"own"_s, 0));
    choice = ViewerTarnelConnectionChoice{ u"own"_s };
    const Json receipt = handle(TarnelRequestBuilder::valid("connect"));
    EXPECT_EQ(receipt.value("status", ""), "connected") << writeJson(receipt);
    EXPECT_EQ(receipt.at("korvaneProjectId"), "own");
    EXPECT_EQ(links.created, 0);
    EXPECT_EQ(links.published, 1);
    const Json record = store.grants().at(0);
    EXPECT_EQ(record.at("korvaneProjectId"), "own");
    // Name matching applies to the first pass only. Left on, a later pass could adopt a space the
    // user happened to give a room's name.
    EXPECT_EQ(record.at("initialNameMatching"), false); // the first pass has run
    EXPECT_EQ(head(u"own"_s).spaces.size(), 2);
}

TEST_F(ViewerTarnelConnectSyncTest, ASignOutInTheDialogSavesNoRecord)
{
    links.put(linkedProject(u"own"_s, 0));
    choice = ViewerTarnelConnectionChoice{ u"own"_s };
    // The user signs out while the dialog is open.
    offeredHook = [this] { cloud.switchTo(std::nullopt); };
    expectRefused(handle(TarnelRequestBuilder::valid("connect")), "pending", "account_mismatch",
        "Račun Korvane se je spremenil. Povezavo ponovno preveri.");
    EXPECT_TRUE(store.grants().isEmpty());
}

TEST_F(ViewerTarnelConnectSyncTest, ANewProjectIsMadeOnceAndARepeatPublishesNothing)
{
    choice = ViewerTarnelConnectionChoice{};
    // The milliseconds matter: the record's "lastSnapshotAt" must be the request file's
    // modification time in UTC, down to .789, since later requests are compared with it.
    const QDateTime written =
        QDateTime::fromString(u"2026-02-03T04:05:06.789Z"_s, Qt::ISODateWithMs);
    const Json receipt =
        handle(TarnelRequestBuilder::valid("connect").with("projectOverview", true), false,
            testing::kTarnelRequestId, written);
    ASSERT_EQ(receipt.value("status", ""), "connected") << writeJson(receipt);
    EXPECT_EQ(receipt.at("korvaneProjectId"), kCreated.toStdString());
    EXPECT_EQ(receipt.at("preservedRemovedRoomCount"), 0);
    EXPECT_EQ(receipt.at("message"), "Projekt in prostori so usklajeni z Korvane Cloud.");
    QStringList keys;
    for (const auto &[key, value] : receipt.items()) {
        keys << QString::fromStdString(key);
    }
    // The lists are compared in order, so this fixes the sequence of the receipt's keys as well as
    // their presence.
    EXPECT_EQ(keys,
        (QStringList{ u"schemaVersion"_s, u"requestId"_s, u"status"_s, u"connectionId"_s,
            u"korvaneProjectId"_s, u"projectOverview"_s, u"preservedRemovedRoomCount"_s,
            u"roomMappings"_s, u"message"_s }));
    ASSERT_EQ(receipt.at("roomMappings").size(), 2u);
    EXPECT_EQ(receipt.at("roomMappings")[1].at("korvaneSpaceId"), "tarnel-" + tarnelRoomId(1));
    EXPECT_EQ(links.created, 1);
    // The prepared package of the new project is disposed of once the project is made, so its
    // working files do not stay behind.
    EXPECT_EQ(links.disposedNewProjects, 1);
    EXPECT_EQ(links.published, 0); // the new package already holds the rooms
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].projectId(), kCreated);
    EXPECT_EQ(opened[0].roomMappings.size(), 2);

    Json record = store.grants().at(0);
    EXPECT_EQ(record.at("connectionId"), receipt.at("connectionId"));
    EXPECT_EQ(record.at("korvaneProjectId"), kCreated.toStdString());
    EXPECT_EQ(record.at("initialNameMatching"), false);
    EXPECT_EQ(record.at("lastSnapshotAt"), "2026-02-03T04:05:06.789Z");
    // The finished request is noted under its id. The repeats below depend on this entry.
    EXPECT_EQ(record.at("completed").size(), 1u);
    const ViewerProjectPackage created = head(kCreated);
    EXPECT_EQ(created.folders.size(), 3); // the root and one per room
    EXPECT_EQ(created.spaces.size(), 2);

    // The very same file again: answered alike, nothing published or made.
    const Json repeated =
        handle(TarnelRequestBuilder::valid("connect").with("projectOverview", true), false,
            testing::kTarnelRequestId, written);
    // Id, bytes and file time are all the same as before. The answer comes from the saved record,
    // so there is no second dialog, no second project and not even an attempt to publish.
    EXPECT_EQ(repeated.value("status", ""), "connected") << writeJson(repeated);
    EXPECT_EQ(repeated.at("preservedRemovedRoomCount"), 0);
    EXPECT_EQ(links.created, 1);
    EXPECT_EQ(links.publishAttempts, 0);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(store.grants().size(), 1);

    // The same id with other bytes.
    expectRefused(handle(TarnelRequestBuilder::valid("connect").with("projectName", "Drugo")),
        "error", "invalid_request", "Že uporabljena zahteva Tarnel ne sme spremeniti vsebine.");
}

TEST_F(ViewerTarnelConnectSyncTest, ABackgroundConnectWithARecordOpensNothing)
{
    links.put(linkedProject(kCreated, 2));
    // The record stands in for the confirmation, so this connect may run in the background where a
    // first one may not.
    store.saveGrants({ recordOf(kCreated, linkedMappings(2)) });
    const Json receipt = handle(TarnelRequestBuilder::valid("connect"), true);
    EXPECT_EQ(receipt.value("status", ""), "connected") << writeJson(receipt);
    // The request did not ask for the project overview, so the receipt leaves the key out instead
    // of stating false.
    EXPECT_FALSE(receipt.contains("projectOverview"));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(dialogs, 0);
}

TEST_F(ViewerTarnelConnectSyncTest, ANewProjectTakes199RoomsBut200AreRefusedFirst)
{
    choice = ViewerTarnelConnectionChoice{};
    const Json fits = handle(TarnelRequestBuilder::valid("connect").withRooms(199));
    EXPECT_EQ(fits.value("status", ""), "connected") << writeJson(fits);
    // The root counts towards the limit of 200 folders: 199 rooms and the root fill it exactly,
    // and a 200th room would make 201.
    EXPECT_EQ(head(kCreated).folders.size(), 200);

    // Project and record are both removed, so the next request is a first connect again and meets
    // the check for new projects.
    links.remove(kCreated);
    store.saveGrants({});
    const int prepared = links.prepared;
    expectRefused(
        handle(TarnelRequestBuilder::valid("connect").withRooms(200), false, tarnelRoomId(900)),
        "error", "folder_limit",
        "Projekt Korvane lahko vsebuje največ 200 map, vključno s korensko mapo. Zmanjšaj "
        "število prostorov za povezavo.");
    // The refusal comes before a package is prepared, so no work is done for a project that could
    // not be made.
    EXPECT_EQ(links.prepared, prepared);
    EXPECT_FALSE(links.has(kCreated));
}

TEST_F(ViewerTarnelConnectSyncTest, TheRecordKeepsTheLast64Requests)
{
    links.put(linkedProject(kCreated, 2));
    Json record = recordOf(kCreated, linkedMappings(2));
    // The record starts full, with the ids 300 to 363. The request handled below is the 65th, so
    // the first entry, 300, has to make room.
    for (int index = 0; index < 64; ++index) {
        record["completed"][tarnelRoomId(300 + index)] = std::string(64, 'a');
    }
    store.saveGrants({ record });
    EXPECT_EQ(handle(TarnelRequestBuilder::valid("sync")).value("status", ""), "synced");
    const Json completed = store.grants().at(0).at("completed");
    EXPECT_EQ(completed.size(), 64u);
    EXPECT_FALSE(completed.contains(tarnelRoomId(300)));
    EXPECT_TRUE(completed.contains(tarnelRoomId(301)));
    // The entries keep the order in which they were added. Dropping from the front therefore drops
    // the oldest, and 301 now comes first.
    EXPECT_EQ(completed.items().begin().key(), tarnelRoomId(301));
    EXPECT_TRUE(completed.contains(testing::kTarnelRequestId));
}

TEST_F(ViewerTarnelConnectSyncTest, RefusalsBeforeTheCloudIsAsked)
{
    // Each case is refused on the record or the request alone. The projects named in the records
    // are never put into the fake, so a case that got as far as the cloud would end with a
    // different answer.
    struct Case
    {
        const char *label;
        Json record; // none: no record
        TarnelRequestBuilder request;
        const char *status;
        const char *code;
        const char *message;
    };
    Json readOnly = recordOf(u"project-1"_s, Json::object());
    readOnly["readOnly"] = true;
    Json foreign = recordOf(u"project-1"_s, Json::object());
    foreign["accountId"] = "bor";
    Json stale = recordOf(u"project-1"_s, Json::object());
    // The request files are dated when they are written, which is before 2999, so every one counts
    // as older than the structure already applied.
    stale["lastSnapshotAt"] = "2999-01-01T00:00:00.000Z";
    // Builds a request with one room per floor, each floor with an id of its own. The structure
    // version is set because floors are taken over only with it.
    const auto floors = [](std::vector<std::pair<std::string, int>> named) {
        TarnelRequestBuilder request =
            TarnelRequestBuilder::valid("connect").withRooms(int(named.size()));
        Json rooms = request.json().at("rooms");
        for (std::size_t index = 0; index < named.size(); ++index) {
            rooms[index]["floorLevelId"] = "floor-" + std::to_string(index);
            rooms[index]["floorName"] = named[index].first;
            rooms[index]["floorSortOrder"] = named[index].second;
        }
        return request.with("rooms", rooms).with("structureVersion", 1);
    };
    std::vector<std::pair<std::string, int>> many;
    // One floor more than the 40 that are allowed; a request with exactly 40 passes in
    // AUsedFloorThatWouldBeLostWaits.
    for (int index = 0; index < 41; ++index) {
        many.push_back({ "Etaža " + std::to_string(index), index });
    }
    const char *floorMessage = "Etaže Tarnel niso enolične ali veljavne.";
    // The floor cases sit just past the limits: a name of 61 characters, an order of -1, and
    // "Klet" beside "KLET", which shows that names are compared without regard to case.
    const Case cases[] = {
        { "read-only link", readOnly, TarnelRequestBuilder::valid("sync"), "pending", "read_only",
            "Ta povezava omogoča ogled. Prostore iz Tarnela usklajuje lastnik projekta." },
        { "another account's link", foreign, TarnelRequestBuilder::valid("sync"), "pending",
            "account_mismatch",
            "Ta Tarnel projekt je povezan z drugim računom Korvane. Prijavi se v račun, ki ga je "
            "povezal." },
        { "sync without a link", Json(), TarnelRequestBuilder::valid("sync"), "pending",
            "unknown_connection", "Projekt najprej izrecno poveži v Korvane Viewerju." },
        { "an older request", stale, TarnelRequestBuilder::valid("sync"), "pending",
            "stale_snapshot",
            "Starejša zahteva Tarnel je preskočena; novejša struktura je že usklajena." },
        { "a floor name of 61", Json(), floors({ { std::string(61, 'e'), 0 } }), "error",
            "invalid_request", floorMessage },
        { "a floor below 0", Json(), floors({ { "Klet", -1 } }), "error", "invalid_request",
            floorMessage },
        { "floors named alike", Json(), floors({ { "Klet", 0 }, { "KLET", 1 } }), "error",
            "invalid_request", floorMessage },
        { "41 floors", Json(), floors(many), "error", "invalid_request", floorMessage },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.label);
        // The records are replaced for every case, so nothing from the one before can decide the
        // result, although all cases use the same request id.
        store.saveGrants(test.record.is_null() ? QList<Json>{} : QList<Json>{ test.record });
        expectRefused(handle(test.request), test.status, test.code, test.message);
        // The counters run on over all cases. A sum of 0 means that no case so far has confirmed,
        // listed or downloaded anything or opened the dialog.
        EXPECT_EQ(links.confirmed + links.listed + links.downloads + dialogs, 0);
        // A refusal leaves the saved link exactly as it was, the snapshot time included.
        EXPECT_EQ(
            store.grants(), test.record.is_null() ? QList<Json>{} : QList<Json>{ test.record });
    }
}

TEST_F(ViewerTarnelConnectSyncTest, AFloorNameOf60AndAnEqualTimeProceed)
{
    links.put(linkedProject(kCreated, 1));
    Json record = recordOf(kCreated, linkedMappings(1));
    // The same moment as the request file's time below. Only a strictly older request is stale, so
    // an equal time goes through.
    record["lastSnapshotAt"] = "2026-02-03T04:05:06.000Z";
    store.saveGrants({ record });
    TarnelRequestBuilder request = TarnelRequestBuilder::valid("sync").withRooms(1);
    Json rooms = request.json().at("rooms");
    rooms[0]["floorLevelId"] = "floor-0";
    // The longest floor name allowed; 61 characters are refused above.
    rooms[0]["floorName"] = std::string(60, 'e');
    const Json receipt = handle(request.with("rooms", rooms).with("structureVersion", 1), false,
        testing::kTarnelRequestId,
        QDateTime::fromString(u"2026-02-03T04:05:06.000Z"_s, Qt::ISODateWithMs));
    EXPECT_EQ(receipt.value("status", ""), "synced") << writeJson(receipt);
    EXPECT_EQ(head(kCreated).project.floorLevels.size(), 1);
}

TEST_F(ViewerTarnelConnectSyncTest, ABusyProjectIsLeftAlone)
{
    links.put(linkedProject(kCreated, 2));
    store.saveGrants({ recordOf(kCreated, linkedMappings(2)) });
    // The page reports this project as being edited. The check comes before the download, so an
    // open edit costs no transfer and is not overtaken by a new revision.
    busy = kCreated;
    expectRefused(handle(TarnelRequestBuilder::valid("sync")), "pending", "busy",
        "Projekt ima odprto urejanje. Shrani spremembe; Tarnel bo usklajevanje ponovil.");
    EXPECT_EQ(links.downloads, 0);
}

TEST_F(ViewerTarnelConnectSyncTest, AProjectThatIsGone)
{
    // The record names a project the fake does not have, as when it was deleted in the cloud after
    // linking.
    store.saveGrants({ recordOf(u"project-1"_s, Json::object()) });
    expectRefused(handle(TarnelRequestBuilder::valid("sync")), "pending", "project_unavailable",
        "Povezani projekt Korvane ni na voljo. Preveri Cloud in povezavo.");
    // A chosen project is not made again under its id.
    expectRefused(handle(TarnelRequestBuilder::valid("connect"), false, tarnelRoomId(901)),
        "pending", "project_unavailable",
        "Povezani projekt Korvane ni na voljo. Preveri Cloud in povezavo.");
    EXPECT_EQ(links.prepared, 0);
    // A project of the sibling's own id is made again.
    store.saveGrants({ recordOf(kCreated, Json::object()) });
    // Run in the background on purpose: the record already holds the user's consent, so making the
    // project again needs no dialog.
    EXPECT_EQ(
        handle(TarnelRequestBuilder::valid("connect"), true, tarnelRoomId(902)).value("status", ""),
        "connected");
    EXPECT_EQ(links.created, 1);
}

TEST_F(ViewerTarnelConnectSyncTest, AnUnchangedSyncPublishesNothingAndEndsNameMatching)
{
    links.put(linkedProject(kCreated, 2));
    // The link is in order but name matching is still on. The pass finds nothing to publish and
    // must save the record all the same, or matching would stay on for the next request.
    store.saveGrants({ recordOf(kCreated, linkedMappings(2), true) });
    const Json receipt = handle(TarnelRequestBuilder::valid("sync"));
    EXPECT_EQ(receipt.value("status", ""), "synced") << writeJson(receipt);
    EXPECT_EQ(receipt.at("preservedRemovedRoomCount"), 0);
    EXPECT_EQ(links.publishAttempts, 0);
    EXPECT_EQ(store.grants().at(0).at("initialNameMatching"), false);
}

TEST_F(ViewerTarnelConnectSyncTest, ARenameIsPublishedAsOneRevision)
{
    links.put(linkedProject(kCreated, 2));
    store.saveGrants({ recordOf(kCreated, linkedMappings(2)) });
    // The new project name and the new room name arrive together and must end up in a single
    // revision.
    TarnelRequestBuilder request = TarnelRequestBuilder::valid("sync").with("projectName", "Vila");
    Json rooms = request.json().at("rooms");
    rooms[1]["name"] = "Dnevna soba";
    const Json receipt = handle(request.with("rooms", rooms));
    EXPECT_EQ(receipt.value("status", ""), "synced") << writeJson(receipt);
    EXPECT_EQ(links.published, 1);
    const ViewerProjectPackage published = head(kCreated);
    EXPECT_EQ(published.project.name, u"Vila"_s);
    // The root folder carries the project's name, so both change together. The room at index 1 has
    // its folder at index 2, after the root.
    EXPECT_EQ(published.folders[0].name, u"Vila"_s);
    EXPECT_EQ(published.folders[2].name, u"Dnevna soba"_s);
    EXPECT_EQ(published.spaces[1].name, u"Dnevna soba"_s);
    // The file built for publishing is temporary and has to be gone once the upload is over.
    for (const QString &file : links.publishedFiles) {
        EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
    }
}

TEST_F(ViewerTarnelConnectSyncTest, FloorsAndIconsAreManagedOnlyWithStructureVersion1)
{
    // Both passes start from the same project and send the same rooms; only the structure version
    // differs.
    for (const bool managed : { true, false }) {
        SCOPED_TRACE(managed ? "structure version 1" : "no structure version");
        PackageFixture project = linkedProject(kCreated, 2);
        project.folders[2].iconKey = u"old-icon"_s; // a field of the second room's folder
        links.put(project);
        store.saveGrants({ recordOf(kCreated, linkedMappings(2)) });
        TarnelRequestBuilder request = TarnelRequestBuilder::valid("sync");
        Json rooms = request.json().at("rooms");
        rooms[0]["floorLevelId"] = "floor-up";
        rooms[0]["floorName"] = "Nadstropje";
        rooms[0]["floorSortOrder"] = 1;
        rooms[0]["iconKey"] = "kitchen";
        rooms[1]["floorLevelId"] = "floor-down";
        // The second room names a floor without an order and gives no icon. With the structure
        // version its floor sorts before "floor-up", which has order 1, and its folder's old icon
        // is cleared.
        rooms[1]["floorName"] = "Pritličje";
        request.with("rooms", rooms).with("sourceAttestation", "proof-of-source");
        if (managed) {
            request.with("structureVersion", 1);
        }
        // The counter covers both passes, so only the difference belongs to this one.
        const int published = links.published;
        const Json receipt = handle(request, false, tarnelRoomId(managed ? 950 : 951));
        EXPECT_EQ(receipt.value("status", ""), "synced") << writeJson(receipt);
        // Without structure version 1 nothing the rooms state changed: no revision.
        EXPECT_EQ(links.published - published, managed ? 1 : 0);
        const ViewerProjectPackage latest = head(kCreated);
        const KorvaneFolder &first = latest.folders[1];
        const KorvaneFolder &second = latest.folders[2];
        if (managed) {
            ASSERT_EQ(latest.project.floorLevels.size(), 2);
            EXPECT_EQ(latest.project.floorLevels[0].id, u"floor-down"_s); // by sort order
            EXPECT_EQ(first.floorLevelId, u"floor-up"_s);
            EXPECT_EQ(first.iconKey, u"kitchen"_s);
            EXPECT_EQ(first.sourceRoomId, roomId(0));
            EXPECT_TRUE(first.structureManaged);
            // A missing icon in a managed request means none, so the old one goes. In the
            // unmanaged pass below the same missing field changes nothing.
            EXPECT_EQ(second.iconKey, std::nullopt);
        } else {
            EXPECT_TRUE(latest.project.floorLevels.isEmpty());
            EXPECT_EQ(first.floorLevelId, std::nullopt);
            EXPECT_FALSE(first.structureManaged);
            EXPECT_EQ(second.iconKey, u"old-icon"_s);
        }
        // The attestation is the backend's only: no record or receipt holds it.
        EXPECT_EQ(writeJson(receipt).find("proof-of-source"), std::string::npos);
        EXPECT_EQ(writeJson(store.grants().at(0)).find("proof-of-source"), std::string::npos);
    }
}

TEST_F(ViewerTarnelConnectSyncTest, AUsedFloorThatWouldBeLostWaits)
{
    // 40 floors from the sibling and, in one case, a photo on a floor it no longer names: 41
    // cannot be kept.
    for (const bool used : { false, true }) {
        SCOPED_TRACE(used ? "the old floor holds a photo" : "the old floor is empty");
        PackageFixture project = linkedProject(kCreated, 40);
        // The request below names 40 other floors, which is the full number allowed, so this old
        // one can stay only as the 41st.
        project.project.floorLevels = { KorvaneFloorLevel{ u"floor-old"_s, u"Podstrešje"_s, 0 } };
        if (used) {
            testing::FixtureCapture photo;
            photo.capture = PackageFixture::makeCapture(
                u"capture-1"_s, kCreated, project.folders[1].id, project.spaces[0].id);
            // The photo is what ties the old floor to the project. Dropping the floor would leave
            // the photo pointing at one that no longer exists.
            photo.capture.floorLevelId = u"floor-old"_s;
            photo.capture.roomName = roomName(0);
            photo.photo = PackageFixture::photoBytes(1, 64);
            project.captures.push_back(photo);
        }
        links.put(project);
        store.saveGrants({ recordOf(kCreated, linkedMappings(40)) });
        TarnelRequestBuilder request = TarnelRequestBuilder::valid("sync").withRooms(40);
        Json rooms = request.json().at("rooms");
        for (int index = 0; index < 40; ++index) {
            rooms[index]["floorLevelId"] = "floor-" + std::to_string(index);
            rooms[index]["floorName"] = "Etaža " + std::to_string(index);
            rooms[index]["floorSortOrder"] = index;
        }
        const Json receipt = handle(request.with("rooms", rooms).with("structureVersion", 1), false,
            tarnelRoomId(used ? 961 : 960));
        // The used floor can be neither dropped nor kept, so the request stays pending and nothing
        // is lost. The empty floor simply gives way, which leaves 40.
        if (used) {
            expectRefused(receipt, "pending", "cloud_unavailable",
                "Preverjanje povezave z Korvane Cloud trenutno ni uspelo. Poskusi znova v "
                "Tarnelu.");
        } else {
            EXPECT_EQ(receipt.value("status", ""), "synced") << writeJson(receipt);
            EXPECT_EQ(head(kCreated).project.floorLevels.size(), 40);
        }
    }
}

TEST_F(ViewerTarnelConnectSyncTest, ARemovedRoomGoesUnlessSomethingLiesInIt)
{
    for (const bool withPhoto : { false, true }) {
        SCOPED_TRACE(withPhoto ? "with a photo" : "empty");
        // Three rooms are linked, but the plain request names two. The room at index 2 is
        // therefore the removed one.
        PackageFixture project = linkedProject(kCreated, 3);
        if (withPhoto) {
            testing::FixtureCapture photo;
            photo.capture = PackageFixture::makeCapture(u"capture-1"_s, kCreated,
                u"tarnel-folder-"_s + roomId(2), u"tarnel-"_s + roomId(2));
            photo.capture.roomName = roomName(2);
            photo.photo = PackageFixture::photoBytes(1, 64);
            project.captures.push_back(photo);
        }
        links.put(project);
        store.saveGrants({ recordOf(kCreated, linkedMappings(3)) });
        const Json receipt =
            handle(TarnelRequestBuilder::valid("sync"), false, tarnelRoomId(withPhoto ? 911 : 910));
        EXPECT_EQ(receipt.value("status", ""), "synced") << writeJson(receipt);
        const ViewerProjectPackage published = head(kCreated);
        // A room with content stays and is counted for the user; an empty one goes and is not
        // counted.
        EXPECT_EQ(receipt.at("preservedRemovedRoomCount"), withPhoto ? 1 : 0);
        EXPECT_EQ(receipt.at("roomMappings").size(), 2u);
        // The receipt lists just the two rooms asked for, while the record keeps all three
        // mappings, whether the third space was kept or removed.
        EXPECT_EQ(store.grants().at(0).at("roomMappings").size(), 3u);
        if (withPhoto) {
            EXPECT_EQ(receipt.at("message"),
                "Projekt in prostori so usklajeni z Korvane Cloud. Odstranjeni prostori z "
                "vsebino so ohranjeni: 1.");
            EXPECT_EQ(published.spaces.size(), 3);
        } else {
            EXPECT_EQ(published.spaces.size(), 2);
            // The removed room's folder goes with its space, which leaves the root and two rooms.
            EXPECT_EQ(published.folders.size(), 3);
        }
    }
}

TEST_F(ViewerTarnelConnectSyncTest, NameMatchingAdoptsOnlyAUniqueSpace)
{
    for (const bool doubled : { false, true }) {
        SCOPED_TRACE(doubled ? "two spaces of the name" : "one space of the name");
        PackageFixture project = linkedProject(u"project-1"_s, 0);
        // The space carries the first room's name, "Prostor 1", but an id of its own, and it lies
        // in the root folder. Only the name can connect it to the room.
        KorvaneSpace kitchen = PackageFixture::sample(0).spaces[0];
        kitchen.projectId = u"project-1"_s;
        kitchen.id = u"space-a"_s;
        kitchen.name = roomName(0);
        project.spaces = { kitchen };
        if (doubled) {
            kitchen.id = u"space-b"_s;
            project.spaces.append(kitchen);
        }
        links.put(project);
        // No mappings and name matching on: the state of a link to a chosen project before its
        // first pass.
        store.saveGrants({ recordOf(u"project-1"_s, Json::object(), true) });
        const Json receipt =
            handle(TarnelRequestBuilder::valid("sync"), false, tarnelRoomId(doubled ? 921 : 920));
        ASSERT_EQ(receipt.value("status", ""), "synced") << writeJson(receipt);
        const Json mappings = store.grants().at(0).at("roomMappings");
        // One match is adopted, so the room maps to "space-a". With two it is unclear which is
        // meant, so both are left alone and the room gets a new space, "tarnel-" and its id.
        EXPECT_EQ(mappings.at(tarnelRoomId(0)), doubled ? "tarnel-" + tarnelRoomId(0) : "space-a");
        EXPECT_EQ(mappings.at(tarnelRoomId(1)), "tarnel-" + tarnelRoomId(1));
        const ViewerProjectPackage published = head(u"project-1"_s);
        // The adopted space moves out of the root into a folder of its own.
        const auto adopted = std::find_if(published.spaces.begin(), published.spaces.end(),
            [](const KorvaneSpace &space) { return space.id == u"space-a"_s; });
        ASSERT_NE(adopted, published.spaces.end());
        // An adopted space moves to the room's folder. When nothing was adopted, "space-a" must
        // still lie in the root.
        EXPECT_EQ(adopted->folderId, doubled ? u"folder-root"_s : u"tarnel-folder-"_s + roomId(0));
    }
}

TEST_F(ViewerTarnelConnectSyncTest, ATakenFolderAndAFullProjectAreRefused)
{
    // The mapped space lies in a shared folder, and its room's folder id is taken.
    PackageFixture taken = linkedProject(kCreated, 2);
    // Both spaces now lie in the first room's folder. The second needs a folder of its own, but
    // the id it would get already belongs to the folder at index 2, so the pass stops instead of
    // moving content.
    taken.spaces[1].folderId = taken.folders[1].id;
    links.put(taken);
    store.saveGrants({ recordOf(kCreated, linkedMappings(2)) });
    expectRefused(handle(TarnelRequestBuilder::valid("sync"), false, tarnelRoomId(930)), "error",
        "invalid_project",
        "Mapa za povezani prostor je že uporabljena. Obstoječe vsebine ni mogoče samodejno "
        "premakniti.");

    // 199 rooms and the root already make 200 folders. The request adds one more room, which would
    // need a 201st.
    PackageFixture full = linkedProject(kCreated, 199);
    links.put(full);
    store.saveGrants({ recordOf(kCreated, linkedMappings(199)) });
    expectRefused(
        handle(TarnelRequestBuilder::valid("sync").withRooms(200), false, tarnelRoomId(931)),
        "error", "folder_limit",
        "Projekt Korvane lahko vsebuje največ 200 map. Za povezane prostore ni dovolj prostora; "
        "obstoječe mape so ohranjene.");
    // Covers both requests above: each was refused before anything was sent.
    EXPECT_EQ(links.publishAttempts, 0);
}

TEST_F(ViewerTarnelConnectSyncTest, OtherDevicesPublishingFirst)
{
    // A pass tries to publish at most three times. With two conflicts the third attempt succeeds;
    // with three none is left and the request stays pending.
    for (const int conflicts : { 2, 3 }) {
        SCOPED_TRACE(conflicts);
        links.put(linkedProject(kCreated, 2));
        store.saveGrants({ recordOf(kCreated, linkedMappings(2)) });
        links.conflictsAhead = conflicts;
        links.publishAttempts = 0;
        // The changed project name gives the pass something to publish. Without a change there
        // would be no attempt and so no conflict.
        const Json receipt = handle(TarnelRequestBuilder::valid("sync").with("projectName", "Vila"),
            false, tarnelRoomId(940 + conflicts));
        EXPECT_EQ(links.publishAttempts, 3);
        if (conflicts == 2) {
            EXPECT_EQ(receipt.value("status", ""), "synced") << writeJson(receipt);
            // The attempt that succeeds still carries the requested name, although two other
            // revisions came first.
            EXPECT_EQ(head(kCreated).project.name, u"Vila"_s);
        } else {
            expectRefused(receipt, "pending", "conflict",
                "Projekt se hkrati spreminja na drugi napravi. Tarnel bo usklajevanje ponovil.");
            // Each attempt saved the mappings, so a repeat finds them in place.
            EXPECT_EQ(store.grants().at(0).at("roomMappings"), linkedMappings(2));
            // The request is not noted as completed, so when it comes again it is carried out and
            // not answered as already done.
            EXPECT_FALSE(store.grants().at(0).contains("completed"));
        }
        // This includes the files of the attempts that lost: each attempt removes its own, whether
        // or not it was accepted.
        for (const QString &file : links.publishedFiles) {
            EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
        }
    }
}

} // namespace
} // namespace korvane::viewer_tarnel_connect_sync_test
