// "retarget" through the request service over a scripted cloud: the switch and its records,
// repeats of one operation, what a dismissed dialog or an account change leaves behind, the
// refusals, the room mapping and the binding marker's limit.
#include "bridge/service/viewer_tarnel_retarget.h"
#include "tarnel_link_fakes.h"

#include <QDirIterator>

namespace korvane::viewer_tarnel_retarget_test {
namespace {

using namespace Qt::StringLiterals;
using namespace korvane::testing;

// The id handle() uses by default, so two calls in one test are a repeat of one operation. It also
// names the attempt file and becomes the id of the new connection.
const std::string kOperation = "7d2e3f40-5a6b-4c7d-8e9f-0a1b2c3d4e5f";
const QString kTarget = u"project-2"_s;

// The bridge folder, the scripted cloud and the page's answers of one retarget test.
struct RetargetBench
{
    // Run by the fixture before each test and by hand for each case of the refusal table. With
    // "project-1" linked and "project-3" owned by Bor, "project-2" is the one project left to
    // offer Ana. A failed ASSERT here leaves only this method, not the test that called it.
    void setUp()
    {
        ASSERT_TRUE(dir.isValid());
        store.initialize();
        account.signedIn = kAnaAccount;
        cloud.projects = { cloudProjectOf(u"project-1"_s, u"ana"_s, 'a'),
            cloudProjectOf(kTarget, u"ana"_s, 'b'), cloudProjectOf(u"project-3"_s, u"bor"_s, 'c') };
        // "Prostor 1" has a space of its name; the second room gets a new one.
        cloud.packages[kTarget] =
            packageWithSpaces(kTarget, QString(64, u'b'), { { u"s-kuhinja"_s, u"Prostor 1"_s } });
    }

    // Ana's record of the link to "project-1".
    void saveRecord(bool readOnly = false)
    {
        Json record = Json::object();
        record["connectionId"] = kTarnelConnectionId;
        record["companyId"] = kTarnelCompanyId;
        record["sourceProjectId"] = kTarnelProjectId;
        record["accountId"] = "ana";
        record["korvaneProjectId"] = "project-1";
        // The member is left out when false, so the ordinary record also covers a record that says
        // nothing about being read-only.
        if (readOnly) {
            record["readOnly"] = true;
        }
        record["roomMappings"] = Json::object();
        store.saveGrants({ record });
    }

    // Each call builds a new service and a new retarget action, so a second call can lean only on
    // what the store, the account and the scripted cloud have kept. That is what makes the repeat
    // tests meaningful: nothing is remembered in the objects that handled the first call.
    Json handle(TarnelRequestBuilder request = TarnelRequestBuilder::valid("retarget"),
        const std::string &id = kOperation)
    {
        ViewerTarnelBridgeService::PageOperations page;
        page.chooseConnection = [this](const ViewerTarnelRequest &,
                                    const QList<ViewerCloudProject> &projects) {
            ++dialogs;
            offered = projects;
            // Runs after the projects were offered and before the choice is given back, so a test
            // can change the world while the dialog counts as open.
            if (duringDialog) {
                duringDialog();
            }
            // The future is already finished, so no test waits for a person. An empty `choice` is
            // a dismissed dialog.
            return QtFuture::makeReadyFuture(choice);
        };
        page.isProjectBusy = [this](const QString &id) { return busy.contains(id); };
        auto actions = std::make_shared<ViewerTarnelRetarget>(cloud.ports());
        ViewerTarnelBridgeService service(store, &account, page, actions);
        return handleTarnelRequest(service, store, std::move(request), id);
    }

    // Built from kOperation and not from the id given to handle(), so it speaks only for calls
    // that keep the default id.
    QString attemptFile() const
    {
        return store.root() + u"/retarget-"_s + QString::fromStdString(kOperation) + u".json"_s;
    }

    // Whether a file the retarget writes (its attempt, the records, a receipt) holds `text`.
    bool anyWrittenFileHolds(const QByteArray &text) const
    {
        QDirIterator files(store.root(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            // Request files are what the retarget is given, not what it writes, so they are passed
            // over. Receipts lie in the same folder and are told apart by their suffix, so they
            // are still read.
            const bool request =
                path.startsWith(store.requests() + u'/') && !path.endsWith(u".receipt.json"_s);
            QFile file(path);
            if (!request && file.open(QIODevice::ReadOnly) && file.readAll().contains(text)) {
                return true;
            }
        }
        return false;
    }

    // Declared before the store, whose paths are made from it: members are built in this order and
    // destroyed in reverse, so the folder is there for as long as the store is.
    QTemporaryDir dir;
    ViewerTarnelBridgeStore store{ AppPaths(
        PathPolicy::portable(), QDir(dir.path()).canonicalPath()) };
    // Has to stand before `cloud`, which is built from it.
    FakeBridgeCloud account;
    ScriptedLinkCloud cloud{ account };
    // By default the dialog confirms the target; tests reset or replace this before calling
    // handle().
    std::optional<ViewerTarnelConnectionChoice> choice = ViewerTarnelConnectionChoice{ kTarget };
    std::function<void()> duringDialog;
    QSet<QString> busy;
    // Counts over all calls of handle() on this bench, so a repeat that asks nothing leaves it as
    // it was.
    int dialogs = 0;
    QList<ViewerCloudProject> offered;
};

// The bench is a struct of its own so that these tests can inherit it while the refusal table
// makes a new one for each case.
class ViewerTarnelRetargetTest : public ::testing::Test, public RetargetBench
{
public:
    void SetUp() override { setUp(); }
};

TEST_F(ViewerTarnelRetargetTest, AConfirmedSwitchReplacesTheRecordAndAnswersWithTheMapping)
{
    saveRecord();
    const Json receipt = handle();
    ASSERT_EQ(receipt.at("status"), "retargeted") << writeJson(receipt);
    // The whole list is compared, so a member added, lost or moved in the receipt fails here.
    EXPECT_EQ(memberNames(receipt),
        (QStringList{ u"schemaVersion"_s, u"requestId"_s, u"status"_s, u"operationId"_s,
            u"expectedProjectId"_s, u"expectedConnectionId"_s, u"connectionId"_s,
            u"korvaneProjectId"_s, u"companyId"_s, u"sourceProjectId"_s, u"readOnly"_s,
            u"liveSync"_s, u"health"_s, u"roomMappings"_s, u"message"_s }));
    // The new link takes the operation's id. The other tests rely on this: a record that still has
    // kTarnelConnectionId was not switched.
    EXPECT_EQ(receipt.at("connectionId"), kOperation);
    EXPECT_EQ(receipt.at("korvaneProjectId"), "project-2");
    EXPECT_EQ(receipt.at("readOnly"), false);
    EXPECT_EQ(receipt.at("liveSync"), true);
    // The first room takes the id of the space that shares its name. The second finds no such
    // space and gets "tarnel-" followed by its own id.
    const Json mappings = Json::array(
        { Json{ { "sourceRoomId", tarnelRoomId(0) }, { "korvaneSpaceId", "s-kuhinja" } },
            Json{ { "sourceRoomId", tarnelRoomId(1) },
                { "korvaneSpaceId", "tarnel-" + tarnelRoomId(1) } } });
    EXPECT_EQ(receipt.at("roomMappings"), mappings);
    EXPECT_EQ(qStringFromJson(receipt.at("message")),
        u"Povezani projekt Korvane je spremenjen. Fotografije in meritve ostanejo ohranjene v "
        u"svojih projektih."_s);

    // Only the account's own other projects were offered.
    ASSERT_EQ(offered.size(), 1);
    // "project-1" is left out because it is the linked one, "project-3" because it is Bor's.
    EXPECT_EQ(offered[0].projectId, kTarget);
    // The backend got the link as confirmed and the attestation; nothing on disk holds it.
    ASSERT_EQ(cloud.retargets.size(), 1u);
    const ViewerStructureRetargetRequest &sent = cloud.retargets[0];
    EXPECT_EQ(sent.attestation, u"tarnel-attestation"_s);
    // The epoch and the revision key tell the backend which state was confirmed. The key is the 64
    // letters b that setUp() gives the target's package.
    EXPECT_EQ(sent.expectedControlEpoch, 3);
    EXPECT_EQ(sent.expectedTargetRevisionKey, QString(64, u'b'));
    EXPECT_EQ(sent.projectId, kTarget);
    EXPECT_EQ(sent.expectedProjectId, u"project-1"_s);
    EXPECT_FALSE(anyWrittenFileHolds("tarnel-attestation"));

    const QList<Json> records = store.grants();
    ASSERT_EQ(records.size(), 1);
    // The stored record differs from the receipt: it has no readOnly member, which the receipt
    // spells out as false, and it alone carries initialNameMatching.
    EXPECT_EQ(memberNames(records[0]),
        (QStringList{ u"connectionId"_s, u"companyId"_s, u"sourceProjectId"_s, u"accountId"_s,
            u"korvaneProjectId"_s, u"roomMappings"_s, u"initialNameMatching"_s, u"liveSync"_s,
            u"health"_s }));
    EXPECT_EQ(records[0].at("connectionId"), kOperation);
    EXPECT_EQ(records[0].at("korvaneProjectId"), "project-2");
    EXPECT_EQ(records[0].at("health"), receipt.at("health"));
    // The attempt outlives the success. It holds the chosen project and the confirmed epoch, which
    // a repeat needs in order to send the same link without asking.
    const std::optional<Json> attempt = store.retargetAttempt(QString::fromStdString(kOperation));
    ASSERT_TRUE(attempt);
    EXPECT_EQ(attempt->at("projectId"), "project-2");
    EXPECT_EQ(attempt->at("expectedControlEpoch"), 3);
    // The request is built anew here, so equal fingerprints show that the value depends on what
    // the request says and not on when or where it was read.
    EXPECT_EQ(qStringFromJson(attempt->at("fingerprint")),
        ViewerTarnelRetarget::fingerprint(
            ViewerTarnelRequest::fromJson(TarnelRequestBuilder::valid("retarget").json())));
    EXPECT_TRUE(cloud.allReleased());
}

TEST_F(ViewerTarnelRetargetTest, ARepeatAfterSuccessShowsNoDialogDownloadsNothingAndKeepsOneRecord)
{
    saveRecord();
    EXPECT_EQ(handle().at("status"), "retargeted");
    const Json again = handle();
    EXPECT_EQ(again.at("status"), "retargeted") << writeJson(again);
    EXPECT_EQ(again.at("korvaneProjectId"), "project-2");
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(cloud.downloads, 1);
    // The backend is asked a second time, so the repeated success rests on its answer and not just
    // on the local record.
    ASSERT_EQ(cloud.retargets.size(), 2u);
    // Compares the whole request, epoch and revision key included: a repeat sends what was
    // confirmed the first time, although the record has already moved to the new link.
    EXPECT_EQ(cloud.retargets[1], cloud.retargets[0]);
    EXPECT_EQ(store.grants().size(), 1);
}

TEST_F(ViewerTarnelRetargetTest, ADismissedDialogStoresNothingAndTheSameRequestAsksAgain)
{
    saveRecord();
    // Stays empty for both calls below, so the second dialog is dismissed too.
    choice.reset();
    const Json dismissed = handle();
    EXPECT_EQ(dismissed.at("code"), "cancelled");
    EXPECT_EQ(qStringFromJson(dismissed.at("message")), u"Sprememba povezave je preklicana."_s);
    EXPECT_FALSE(QFile::exists(attemptFile()));
    EXPECT_EQ(store.grants().at(0).at("connectionId"), kTarnelConnectionId);
    handle();
    // Had the first call left an attempt behind, the second would have gone on from it without a
    // dialog.
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(cloud.retargets.empty());
}

TEST_F(ViewerTarnelRetargetTest, AnAccountChangeInTheDialogWritesNothing)
{
    saveRecord();
    // The dialog still returns the target after the switch, so this is a confirmed choice that
    // must not be used because the account it was made under is gone.
    duringDialog = [this] { account.switchTo(kBorAccount); };
    const Json receipt = handle();
    // Pending and not an error, unlike a changed request.
    EXPECT_EQ(receipt.at("status"), "pending");
    EXPECT_EQ(receipt.at("code"), "account_mismatch");
    EXPECT_EQ(qStringFromJson(receipt.at("message")),
        u"Račun Korvane se je spremenil. Povezavo ponovno preveri."_s);
    EXPECT_FALSE(QFile::exists(attemptFile()));
    // Stops before the target's package is fetched, so nothing is done in the name of the other
    // account.
    EXPECT_EQ(cloud.downloads, 0);
    EXPECT_TRUE(cloud.retargets.empty());
    EXPECT_EQ(store.grants().at(0).at("korvaneProjectId"), "project-1");
}

TEST_F(ViewerTarnelRetargetTest, TheSameOperationMayNotAskForSomethingElse)
{
    saveRecord();
    // The backend does not confirm; the attempt stays for a repeat.
    cloud.answer = [](const ViewerStructureRetargetRequest &) {
        // A finished future with an empty result, unlike the exception of a refusal: whether the
        // switch took place is unknown, hence "pending" below.
        return QtFuture::makeReadyFuture(std::optional<ViewerStructureRetargetResult>());
    };
    const Json unconfirmed = handle();
    EXPECT_EQ(unconfirmed.at("code"), "retarget_unconfirmed");
    EXPECT_EQ(unconfirmed.at("status"), "pending");
    // The attempt is on disk although no confirmation came, so it must be written without waiting
    // for one. The record still names the old link.
    EXPECT_TRUE(QFile::exists(attemptFile()));
    EXPECT_EQ(store.grants().at(0).at("connectionId"), kTarnelConnectionId);

    // Same operation id, other content. The stored attempt belongs to the first request, so a
    // changed project name or room list is an error and not a repeat.
    const Json renamed =
        handle(TarnelRequestBuilder::valid("retarget").with("projectName", "Hiša Kovač"));
    EXPECT_EQ(renamed.at("status"), "error");
    EXPECT_EQ(renamed.at("code"), "invalid_request");
    EXPECT_EQ(qStringFromJson(renamed.at("message")),
        u"Potrjene zahteve za spremembo ni dovoljeno spreminjati. Za nov cilj začni novo "
        u"spremembo v Tarnelu."_s);
    const Json fewerRooms = handle(TarnelRequestBuilder::valid("retarget").withRooms(1));
    EXPECT_EQ(fewerRooms.at("code"), "invalid_request");
    // Both counts are still those of the first call: the changed requests reached neither the
    // dialog nor the backend.
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(cloud.retargets.size(), 1u);
}

TEST(ViewerTarnelRetargetRefusals, EachLeavesTheRecordsAsTheyWere)
{
    struct Case
    {
        const char *name;
        // Runs after setUp() and saveRecord(), so it can overwrite the record as well as change
        // the cloud, the choice or the busy projects.
        std::function<void(RetargetBench &)> arrange;
        QString code;
        QString message;
        // True only where the backend was asked: refusals before that point must leave no attempt,
        // those after it keep the attempt for a repeat.
        bool attemptStored = false;
    };
    // Makes an `arrange` function whose cloud fails with the given code and message. Both lambdas
    // capture by value because they run after this call has returned. The receipt has to carry the
    // backend's code and message unchanged.
    const auto backendRefuses = [](const char *code, const char *message) {
        return [=](RetargetBench &test) {
            test.cloud.answer = [=](const ViewerStructureRetargetRequest &) {
                return QtFuture::makeExceptionalFuture<
                    std::optional<ViewerStructureRetargetResult>>(
                    std::make_exception_ptr(ViewerStructureRetargetException(
                        QString::fromUtf8(code), QString::fromUtf8(message))));
            };
        };
    };
    // Several cases share a code, so the message is what tells which check stopped the request.
    // "busy", for one, covers both the linked project and the target, and only the second message
    // speaks of both projects.
    const std::vector<Case> cases{
        { "a read-only record", [](RetargetBench &test) { test.saveRecord(true); },
            u"owner_connection_required"_s,
            u"Obstoječa povezava ne ustreza prijavljenemu lastniku in pričakovanemu projektu."_s },
        { "no control epoch", [](RetargetBench &test) { test.cloud.health = liveHealth(0); },
            u"owner_connection_required"_s,
            u"Cloud ni potrdil aktivne obstoječe povezave. Sprememba je ustavljena."_s },
        { "receiver off", [](RetargetBench &test) { test.cloud.health = liveHealth(3, false); },
            u"owner_connection_required"_s,
            u"Cloud ni potrdil aktivne obstoječe povezave. Sprememba je ustavljena."_s },
        { "the expected project busy",
            [](RetargetBench &test) { test.busy.insert(u"project-1"_s); }, u"busy"_s,
            u"Pred spremembo povezave shrani odprto urejanje projekta."_s },
        { "the target busy", [](RetargetBench &test) { test.busy.insert(kTarget); }, u"busy"_s,
            u"Pred spremembo povezave shrani odprto urejanje obeh projektov."_s },
        { "a new project chosen",
            [](RetargetBench &test) { test.choice = ViewerTarnelConnectionChoice{}; },
            u"invalid_project"_s, u"Izberi drug obstoječi lastni projekt Korvane."_s },
        { "another owner's project chosen",
            [](RetargetBench &test) {
                // This project exists but was never offered. What the dialog returns is checked
                // again, not taken as it is.
                test.choice = ViewerTarnelConnectionChoice{ u"project-3"_s };
            },
            u"invalid_project"_s, u"Izberi drug obstoječi lastni projekt Korvane."_s },
        { "a package of another revision",
            [](RetargetBench &test) { test.cloud.packages[kTarget].sha256 = QString(64, u'f'); },
            u"invalid_project"_s, u"Predogled ne ustreza potrjenemu ciljnemu projektu."_s },
        { "a taken space id",
            [](RetargetBench &test) {
                // The room's own id and the operation's form are both spaces of the target.
                const QString room = QString::fromStdString(tarnelRoomId(1));
                // The room's name matches neither space, so "tarnel-" with the room's id is tried
                // first and then the form with the operation's id between them. Both are taken and
                // no further form is tried.
                test.cloud.packages[kTarget] = packageWithSpaces(kTarget, QString(64, u'b'),
                    { { u"tarnel-"_s + room, u"A"_s },
                        { u"tarnel-"_s + QString::fromStdString(kOperation) + u'-' + room,
                            u"B"_s } });
            },
            u"mapping_conflict"_s, u"Ciljnih identitet prostorov ni mogoče varno pripraviti."_s },
        { "the backend's conflict",
            backendRefuses("retarget_conflict", "Potrjeno stanje povezave se je spremenilo."),
            u"retarget_conflict"_s, u"Potrjeno stanje povezave se je spremenilo."_s, true },
        { "another mapping confirmed",
            [](RetargetBench &test) {
                // The connection id is the right one, but no room mapping is filled in, while the
                // request asked for two rooms. Such an answer counts as no confirmation.
                test.cloud.answer = [](const ViewerStructureRetargetRequest &sent) {
                    ViewerStructureRetargetResult result;
                    result.connectionId = sent.operationId;
                    result.health = liveHealth(4);
                    return QtFuture::makeReadyFuture(
                        std::optional<ViewerStructureRetargetResult>(result));
                };
            },
            u"retarget_unconfirmed"_s,
            u"Cloud spremembe povezave še ni potrdil. Ponovi isto zahtevo v Tarnelu."_s, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new bench, and so a new folder, for each case: an attempt left by one case would
        // otherwise be found by the next, as all use the same operation id.
        RetargetBench test;
        test.setUp();
        test.saveRecord();
        c.arrange(test);
        const Json receipt = test.handle();
        EXPECT_EQ(qStringFromJson(receipt.at("code")), c.code) << writeJson(receipt);
        EXPECT_EQ(qStringFromJson(receipt.at("message")), c.message);
        EXPECT_EQ(QFile::exists(test.attemptFile()), c.attemptStored);
        // Holds for the read-only case as well, as its record has the same connection id.
        EXPECT_EQ(test.store.grants().at(0).at("connectionId"), kTarnelConnectionId);
        EXPECT_TRUE(test.cloud.allReleased());
    }
}

TEST(ViewerTarnelRetargetRules, RoomsAreTiedByUniqueNamesElseByNewIds)
{
    ViewerTarnelRequest request =
        ViewerTarnelRequest::fromJson(TarnelRequestBuilder::valid("retarget").withRooms(3).json());
    request.rooms[0].name = u"Kuhinja"_s;
    request.rooms[1].name = u"Soba"_s;
    request.rooms[2].name = u"Soba"_s;
    // Reads the ids from the request at each call, so it is usable only until the rooms are
    // cleared at the end.
    const auto room = [&](int index) { return request.rooms[index].id; };
    KorvaneSpace kitchen;
    kitchen.id = u"s1"_s;
    kitchen.name = u"Kuhinja"_s;
    KorvaneSpace room1 = kitchen;
    room1.id = u"s2"_s;
    room1.name = u"Soba"_s;
    // Two rooms of one name: neither matches by name.
    ViewerTarnelRetarget::RoomMapping mapping =
        ViewerTarnelRetarget::mapRooms(request, { kitchen, room1 });
    // The mapping keeps the order of the request's rooms. "Kuhinja" is one room and one space, so
    // it gets s1. "Soba" is two rooms for the single space s2, so both get new ids and s2 stays
    // unused.
    EXPECT_EQ(mapping,
        (ViewerTarnelRetarget::RoomMapping{ { room(0), u"s1"_s },
            { room(1), u"tarnel-"_s + room(1) }, { room(2), u"tarnel-"_s + room(2) } }));
    // Two spaces of the room's name: no match either.
    KorvaneSpace kitchen2 = kitchen;
    kitchen2.id = u"s3"_s;
    mapping = ViewerTarnelRetarget::mapRooms(request, { kitchen, kitchen2 });
    EXPECT_EQ(mapping.at(0).second, u"tarnel-"_s + room(0));
    // A space that already has the room's id but another name: the operation's form.
    KorvaneSpace taken;
    taken.id = u"tarnel-"_s + room(1);
    taken.name = u"Shramba"_s;
    mapping = ViewerTarnelRetarget::mapRooms(request, { taken });
    EXPECT_EQ(mapping.at(1).second, u"tarnel-"_s + request.requestId + u'-' + room(1));
    // No rooms, no mapping.
    request.rooms.clear();
    EXPECT_TRUE(ViewerTarnelRetarget::mapRooms(request, { kitchen }).isEmpty());
}

TEST(ViewerTarnelRetargetRules, TheBindingMarkerMayTakeExactly4000Bytes)
{
    ViewerTarnelRequest request =
        ViewerTarnelRequest::fromJson(TarnelRequestBuilder::valid("retarget").withRooms(30).json());
    ViewerTarnelRetarget::RoomMapping mapping;
    for (const ViewerTarnelRoom &room : request.rooms) {
        // None of these ids has the "tarnel-" form, so each of the 30 rooms has to be written out
        // as an exception, which makes the marker long enough to test the limit.
        mapping.append({ room.id, QString(100, u's') });
    }
    // Without a marker id nothing is measured.
    EXPECT_NO_THROW(ViewerTarnelRetarget::checkMarkerSize(request, kTarget, mapping));
    request.tarnelBindingMarkerId = u"marker-1"_s;
    const std::string marker = ViewerTarnelRetarget::bindingMarker(request, kTarget, mapping);
    // The line breaks and one-space indents are checked to the letter because they count towards
    // the limit too.
    EXPECT_TRUE(marker.starts_with("{\n \"tarnel_korvane_link_version\": \"v1\",\n"));
    EXPECT_NE(marker.find("\n \"target\": {\n  \"korvaneProjectId\": \"project-2\",\n"
                          "  \"mappingRule\": \"tarnel_prefix_v1\",\n  \"exceptions\": {\n   \""),
        std::string::npos);
    EXPECT_TRUE(marker.ends_with(",\n \"retarget_previous_item_id\": \"marker-1\"\n}"));

    // Shorter exceptions bring the marker to 4,001 bytes, then to 4,000.
    ASSERT_GT(marker.size(), 4001u);
    // Each "s" cut from an id takes one byte off the marker. At 4,150 bytes, for example, `over`
    // is 149: the last id loses 99 and keeps one character, then `over` is 50, the id before it is
    // cut to 50, and the next round finds 0 and stops.
    for (qsizetype index = mapping.size() - 1; index >= 0; --index) {
        // The size is made signed before the subtraction, as an unsigned one would wrap round
        // instead of going below zero.
        const qsizetype over =
            qsizetype(ViewerTarnelRetarget::bindingMarker(request, kTarget, mapping).size()) - 4001;
        if (over <= 0) {
            break;
        }
        mapping[index].second = QString(100 - std::min<qsizetype>(over, 99), u's');
    }
    ASSERT_EQ(ViewerTarnelRetarget::bindingMarker(request, kTarget, mapping).size(), 4001u);
    // Caught by hand and not with EXPECT_THROW because the code and the message are checked as
    // well.
    try {
        ViewerTarnelRetarget::checkMarkerSize(request, kTarget, mapping);
        ADD_FAILURE() << "4,001 bytes passed";
    } catch (const ViewerTarnelBridgeException &failure) {
        EXPECT_EQ(failure.code(), u"shared_binding_limit"_s);
        EXPECT_EQ(failure.message(),
            u"Povezave izbranih prostorov presegajo omejitev skupne povezave Tarnel. Izberi drug "
            u"projekt ali najprej poenostavi povezave prostorov."_s);
    }
    // One character less is one byte less. The last id still has at least one to give, as the loop
    // never cuts more than 99 of its 100.
    mapping.last().second.chop(1);
    ASSERT_EQ(ViewerTarnelRetarget::bindingMarker(request, kTarget, mapping).size(), 4000u);
    EXPECT_NO_THROW(ViewerTarnelRetarget::checkMarkerSize(request, kTarget, mapping));
    // An empty exception list is written "{}".
    mapping.clear();
    for (const ViewerTarnelRoom &room : request.rooms) {
        // These ids follow the marker's mapping rule, so the rooms need no entry of their own.
        mapping.append({ room.id, u"tarnel-"_s + room.id });
    }
    EXPECT_NE(
        ViewerTarnelRetarget::bindingMarker(request, kTarget, mapping).find("\"exceptions\": {}\n"),
        std::string::npos);
}

} // namespace
} // namespace korvane::viewer_tarnel_retarget_test
