// "open" through the request service over a scripted cloud: the owner's and a team member's
// open, the structure wait with its pauses, the record each account keeps and the refusals.
#include "bridge/service/viewer_tarnel_read_only_open.h"
#include "tarnel_link_fakes.h"

namespace korvane::viewer_tarnel_read_only_open_test {
namespace {

using namespace Qt::StringLiterals;
using namespace korvane::testing;

// saveOwnerRecord() and sharedLink() write this same id as the plain text "project-1", so a change
// here has to be made there too or the record and the link point at another project.
const QString kLinked = u"project-1"_s;
const QString kRoom0 = QString::fromStdString(tarnelRoomId(0));
const QString kRoom1 = QString::fromStdString(tarnelRoomId(1));

// Makes the project as a team member sees it, owned by "lastnik" instead of Ana. Only the team
// differs between two calls, so two results stand for one project reached through two teams, the
// case that Refusals expects to be turned down.
ViewerTeamSharedProject sharedOf(const QString &teamId)
{
    ViewerTeamSharedProject shared;
    shared.project.ownerId = u"lastnik"_s;
    shared.project.projectId = kLinked;
    shared.project.projectName = u"Hiša"_s;
    shared.teamId = teamId;
    shared.teamName = teamId;
    // Borrows the backup of a project built with the same 'a' that SetUp() uses for Ana's project
    // and, repeated 64 times, for the package.
    shared.backup = cloudProjectOf(kLinked, u"lastnik"_s, 'a').latestBackup;
    return shared;
}

// The linked structure with the first room tied to `spaceId`.
KorvaneStructureSnapshot structureWith(const QString &spaceId)
{
    KorvaneStructureSnapshot snapshot;
    snapshot.projectId = kLinked;
    snapshot.projectName = u"Hiša"_s;
    KorvaneStructureRoom room;
    room.id = kRoom0;
    room.name = u"Prostor 1"_s;
    room.spaceId = spaceId;
    // Room 1 stays out of the structure although sharedLink() maps it to "s-soba". The open that
    // this snapshot lets through therefore depends on the selected room, not on every mapped one.
    snapshot.rooms = { room };
    return snapshot;
}

class ViewerTarnelReadOnlyOpenTest : public ::testing::Test
{
public:
    // Leaves Ana signed in as the owner of a project whose package holds the single space
    // "s-kuhinja". Nothing is shared with her and the store holds no record, so a test for a team
    // member has to clear cloud.projects and fill cloud.shared.
    void SetUp() override
    {
        // A failed ASSERT in SetUp() keeps GoogleTest from running the test body, so no test works
        // on a store without its folder.
        ASSERT_TRUE(dir.isValid());
        store.initialize();
        account.signedIn = kAnaAccount;
        cloud.projects = { cloudProjectOf(kLinked, u"ana"_s, 'a') };
        cloud.packages[kLinked] =
            packageWithSpaces(kLinked, QString(64, u'a'), { { u"s-kuhinja"_s, u"Prostor 1"_s } });
    }

    // Ana's full record of the link, the first room tied to "s-kuhinja".
    void saveOwnerRecord()
    {
        // Has no "readOnly" member, which is what sets the owner's full record apart from the one
        // a shared link leaves behind.
        Json record = Json::object();
        record["connectionId"] = kTarnelConnectionId;
        record["companyId"] = kTarnelCompanyId;
        record["sourceProjectId"] = kTarnelProjectId;
        record["accountId"] = "ana";
        record["korvaneProjectId"] = "project-1";
        // A record keeps its mappings as one object keyed by the Tarnel room, while requests and
        // receipts carry an array of sourceRoomId and korvaneSpaceId pairs.
        record["roomMappings"] = Json{ { tarnelRoomId(0), "s-kuhinja" } };
        store.saveGrants({ record });
    }

    // The shared-link form of a request: the project and the mapping come with it.
    static TarnelRequestBuilder sharedLink(const char *space = "s-kuhinja")
    {
        // The parameter changes only the space of room 0, the room that a valid "open" selects.
        // Room 1 is mapped as well, since an open through a shared link is refused when its
        // mappings leave out a room of the request.
        return TarnelRequestBuilder::valid("open")
            .with("korvaneProjectId", "project-1")
            .with("roomMappings",
                Json::array({ Json{ { "sourceRoomId", tarnelRoomId(0) },
                                  { "korvaneSpaceId", space } },
                    Json{ { "sourceRoomId", tarnelRoomId(1) }, { "korvaneSpaceId", "s-soba" } } }));
    }

    // Builds a new service and new actions for each request, so what carries over from one call to
    // the next is the store, the scripted cloud and the account. Repeated opens in one test thus
    // meet the saved record and not leftovers inside a service.
    Json handle(TarnelRequestBuilder request)
    {
        ViewerTarnelBridgeService::PageOperations page;
        // Stands in for the page and keeps each result, so a test can tell which project was
        // opened and that a refusal never got this far.
        page.openRoom = [this](const ViewerTarnelBridgeResult &result) {
            opened.append(result);
            // The package of the wait is released before the page opens the project.
            EXPECT_TRUE(
                std::none_of(cloud.extractionFolders.cbegin(), cloud.extractionFolders.cend(),
                    [](const QString &folder) { return QDir(folder).exists(); }));
            return QtFuture::makeReadyFuture();
        };
        page.isProjectBusy = [](const QString &) { return false; };
        auto actions = std::make_shared<ViewerTarnelReadOnlyOpen>(cloud.ports());
        ViewerTarnelBridgeService service(store, &account, page, actions);
        // The counter gives every call its own id: the first gets tarnelRoomId(301), the second
        // tarnelRoomId(302), well apart from rooms 0 and 1.
        return handleTarnelRequest(
            service, store, std::move(request), tarnelRoomId(++number + 300));
    }

    // Has to stay above the store, whose path is computed from it during construction. Members are
    // destroyed in reverse order, so the folder is also removed after the store is gone.
    QTemporaryDir dir;
    ViewerTarnelBridgeStore store{ AppPaths(
        PathPolicy::portable(), QDir(dir.path()).canonicalPath()) };
    // Declared before the cloud because the cloud is constructed with a reference to it.
    FakeBridgeCloud account;
    ScriptedLinkCloud cloud{ account };
    QList<ViewerTarnelBridgeResult> opened;
    int number = 0;
};

// The request adds neither a project nor mappings, unlike sharedLink(), so both values in the
// receipt have to come from the saved record.
TEST_F(ViewerTarnelReadOnlyOpenTest, TheOwnerOpensARoomWithTheFullRecord)
{
    saveOwnerRecord();
    const Json receipt = handle(TarnelRequestBuilder::valid("open"));
    ASSERT_EQ(receipt.at("status"), "opened") << writeJson(receipt);
    // Compares the whole list of names, so a member added to the receipt fails here just like a
    // missing one.
    EXPECT_EQ(memberNames(receipt),
        (QStringList{ u"schemaVersion"_s, u"requestId"_s, u"status"_s, u"connectionId"_s,
            u"korvaneProjectId"_s, u"roomMappings"_s, u"readOnly"_s, u"message"_s }));
    EXPECT_EQ(receipt.at("connectionId"), kTarnelConnectionId);
    EXPECT_EQ(receipt.at("readOnly"), false);
    EXPECT_EQ(receipt.at("roomMappings"),
        Json::array(
            { Json{ { "sourceRoomId", tarnelRoomId(0) }, { "korvaneSpaceId", "s-kuhinja" } } }));
    EXPECT_EQ(
        qStringFromJson(receipt.at("message")), u"Prostor je odprt za ogled v Korvane Viewerju."_s);
    ASSERT_EQ(opened.size(), 1);
    ASSERT_TRUE(opened[0].cloudProject);
    EXPECT_EQ(opened[0].cloudProject->projectId, kLinked);
    // An owner's open fills cloudProject and leaves sharedProject empty; for a team member it is
    // the other way round.
    EXPECT_FALSE(opened[0].sharedProject);
    // The owner's record already covers this open, so no read-only one appears beside it.
    EXPECT_EQ(store.grants().size(), 1);
    EXPECT_EQ(cloud.structureReads, 1);
    EXPECT_TRUE(cloud.allReleased());
}

// The request is attested, yet there is no second read and no pause: without a selected room there
// is nothing to wait for.
TEST_F(ViewerTarnelReadOnlyOpenTest, AnOverviewReadsTheStructureOnce)
{
    saveOwnerRecord();
    const Json receipt = handle(TarnelRequestBuilder::valid("open")
                                    .without("selectedRoomId")
                                    .with("projectOverview", true)
                                    .with("sourceAttestation", "potrdilo"));
    EXPECT_EQ(receipt.at("status"), "opened") << writeJson(receipt);
    EXPECT_EQ(receipt.at("projectOverview"), true);
    EXPECT_EQ(
        qStringFromJson(receipt.at("message")), u"Projekt je odprt za ogled v Korvane Viewerju."_s);
    EXPECT_EQ(cloud.structureReads, 1);
    EXPECT_TRUE(cloud.pauses.empty());
}

TEST_F(ViewerTarnelReadOnlyOpenTest, AnAttestedRoomIsAwaitedFiveReadsAtMost)
{
    // The script has one entry without a structure, and it has to answer all five reads.
    cloud.structures = { std::nullopt };
    const Json missing = handle(sharedLink("s-nova").with("sourceAttestation", "potrdilo"));
    EXPECT_EQ(missing.at("code"), "room_unavailable");
    EXPECT_EQ(qStringFromJson(missing.at("message")),
        u"Prostor ni v trenutno dostopnem projektu Korvane. Lastnik naj najprej uskladi prostore."_s);
    EXPECT_EQ(cloud.structureReads, 5);
    // Five reads have four pauses between them, each 250 ms longer than the one before, 3,500 ms
    // in total. No pause follows the last read, because the refusal is decided by then.
    EXPECT_EQ(cloud.pauses,
        (std::vector<std::chrono::milliseconds>{ std::chrono::milliseconds(500),
            std::chrono::milliseconds(750), std::chrono::milliseconds(1000),
            std::chrono::milliseconds(1250) }));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(store.grants().isEmpty());
    EXPECT_TRUE(cloud.allReleased());

    // The room arrives with the third read.
    cloud.structureReads = 0;
    cloud.pauses.clear();
    // Reads one and two find nothing and the third finds the room, so the wait ends after two
    // pauses and does not use up its five reads.
    cloud.structures = { std::nullopt, std::nullopt, structureWith(u"s-nova"_s) };
    const Json arrived = handle(sharedLink("s-nova").with("sourceAttestation", "potrdilo"));
    EXPECT_EQ(arrived.at("status"), "opened") << writeJson(arrived);
    EXPECT_EQ(cloud.structureReads, 3);
    EXPECT_EQ(cloud.pauses.size(), 2u);

    // Without an attestation one read decides.
    cloud.structureReads = 0;
    cloud.pauses.clear();
    cloud.structures = { std::nullopt };
    EXPECT_EQ(handle(sharedLink("s-nova")).at("code"), "room_unavailable");
    EXPECT_EQ(cloud.structureReads, 1);
    EXPECT_TRUE(cloud.pauses.empty());
}

TEST_F(ViewerTarnelReadOnlyOpenTest, AMemberOpeningThriceKeepsOneReadOnlyRecord)
{
    // Without a project of her own, Ana can reach the linked one only through the team.
    cloud.projects.clear();
    cloud.shared = { sharedOf(u"team-1"_s) };
    for (int time = 0; time < 3; ++time) {
        const Json receipt = handle(sharedLink());
        ASSERT_EQ(receipt.at("status"), "opened") << writeJson(receipt);
        EXPECT_EQ(receipt.at("readOnly"), true);
        EXPECT_EQ(receipt.at("connectionId"), kTarnelConnectionId);
    }
    // The second and third open meet the record of the first and must reuse it; appending each
    // time would leave three here.
    const QList<Json> records = store.grants();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(memberNames(records[0]),
        (QStringList{ u"connectionId"_s, u"companyId"_s, u"sourceProjectId"_s, u"accountId"_s,
            u"korvaneProjectId"_s, u"readOnly"_s, u"roomMappings"_s }));
    EXPECT_EQ(records[0].at("readOnly"), true);
    EXPECT_EQ(records[0].at("roomMappings"),
        (Json{ { tarnelRoomId(0), "s-kuhinja" }, { tarnelRoomId(1), "s-soba" } }));
    ASSERT_EQ(opened.size(), 3);
    ASSERT_TRUE(opened[0].sharedProject);
    EXPECT_FALSE(opened[0].cloudProject);
    // The kept record does not replace the team's access: every one of the three opens goes
    // through the shared project again.
    EXPECT_EQ(cloud.sharedOpens, 3);
    EXPECT_TRUE(cloud.allReleased());
}

TEST_F(ViewerTarnelReadOnlyOpenTest, TheOwnerWithOtherMappingsGetsASeparateReadOnlyRecord)
{
    saveOwnerRecord();
    // Swaps the package for one that holds "s-druga", the space the link asks for, because the one
    // from SetUp() knows only "s-kuhinja".
    cloud.packages[kLinked] =
        packageWithSpaces(kLinked, QString(64, u'a'), { { u"s-druga"_s, u"Druga"_s } });
    const Json receipt = handle(sharedLink("s-druga"));
    EXPECT_EQ(receipt.at("readOnly"), true) << writeJson(receipt);
    const QList<Json> records = store.grants();
    ASSERT_EQ(records.size(), 2);
    // The full record ties room 0 to "s-kuhinja" and the link ties it to "s-druga". The full one
    // must stay as it was, so the new mapping goes into a second record placed after it.
    EXPECT_EQ(records[0].at("roomMappings"), (Json{ { tarnelRoomId(0), "s-kuhinja" } }));
    EXPECT_EQ(records[1].at("readOnly"), true);
}

TEST_F(ViewerTarnelReadOnlyOpenTest, Refusals)
{
    struct Case
    {
        const char *name;
        // Runs after the loop has restored the defaults, so a row states only what differs from an
        // owner with no saved record.
        std::function<void()> arrange;
        TarnelRequestBuilder request;
        QString code;
        QString message;
    };
    // Saves Ana's record and then rewrites its account to "bor", so the store knows the connection
    // while the signed-in account is not the one that made it.
    const auto otherAccountsRecord = [this] {
        saveOwnerRecord();
        QList<Json> records = store.grants();
        records[0]["accountId"] = "bor";
        store.saveGrants(records);
    };
    const std::vector<Case> cases{
        { "another account's record", otherAccountsRecord, TarnelRequestBuilder::valid("open"),
            u"account_mismatch"_s,
            u"Ta Tarnel projekt je povezan z drugim računom Korvane. Prijavi se v račun, ki ga je "
            u"povezal."_s },
        { "no linked project", [] {}, TarnelRequestBuilder::valid("open"), u"unknown_connection"_s,
            u"Za izbrani prostor ni veljavne skupne povezave."_s },
        { "an unmapped room", [this] { saveOwnerRecord(); },
            TarnelRequestBuilder::valid("open").with("selectedRoomId", tarnelRoomId(1)),
            u"room_unavailable"_s,
            u"Izbrani prostor še ni povezan. Lastnik naj najprej uskladi prostore."_s },
        { "no team service",
            [this] {
                cloud.projects.clear();
                cloud.teamAccount.reset();
            },
            sharedLink(), u"access_denied"_s,
            u"V računu Korvane nimaš dostopa do tega projekta. Lastnik ti ga lahko omogoči v "
            u"Korvane Cloud."_s },
        { "shared through two teams",
            [this] {
                cloud.projects.clear();
                // Two matches are refused with the same message as none, since access has to come
                // from exactly one team.
                cloud.shared = { sharedOf(u"team-1"_s), sharedOf(u"team-2"_s) };
            },
            sharedLink(), u"access_denied"_s,
            u"Za ta projekt ni enoličnega veljavnega dostopa Korvane."_s },
        { "not shared at all", [this] { cloud.projects.clear(); }, sharedLink(), u"access_denied"_s,
            u"Za ta projekt ni enoličnega veljavnega dostopa Korvane."_s },
        { "signed out during the download",
            [this] { cloud.duringDownload = [this] { account.switchTo(std::nullopt); }; },
            sharedLink(), u"account_mismatch"_s,
            u"Račun Korvane se je med odpiranjem spremenil."_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Deletes the file with the records, so those saved for one row cannot decide the next.
        // For the first row there is no such file, and remove() then just returns false.
        QFile::remove(store.root() + u"/connections-v1.json"_s);
        // Rows sign the account out, empty the project list or hook into the download. Everything
        // they touch is set back here, which keeps the rows independent of their order.
        account.signedIn = kAnaAccount;
        cloud.projects = { cloudProjectOf(kLinked, u"ana"_s, 'a') };
        cloud.shared.clear();
        cloud.teamAccount = u"ana"_s;
        cloud.duringDownload = {};
        c.arrange();
        // Taken after arrange(), because some rows save records themselves. The comparison below
        // then shows that the refusal neither added nor changed one.
        const QList<Json> before = store.grants();
        const Json receipt = handle(c.request);
        EXPECT_EQ(receipt.at("status"), "pending");
        EXPECT_EQ(qStringFromJson(receipt.at("code")), c.code) << writeJson(receipt);
        EXPECT_EQ(qStringFromJson(receipt.at("message")), c.message);
        EXPECT_EQ(store.grants(), before);
        // Holds for the row that signs out in the middle of a download too: a refusal must still
        // release what was already fetched.
        EXPECT_TRUE(cloud.allReleased());
    }
    EXPECT_TRUE(opened.isEmpty());
}

} // namespace
} // namespace korvane::viewer_tarnel_read_only_open_test
