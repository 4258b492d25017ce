// "bind", "unbind" and "health" through the request service over a fake live-structure call:
// who may switch the link, the mappings sent, the record kept in step, the receipt's status and
// an account change during the call.
#include "bridge/service/viewer_tarnel_live_link.h"
#include "bridge_service_fakes.h"
#include "platform/app_paths.h"
#include "support/event_waits.h"
#include "support/tarnel_request_builder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane::viewer_tarnel_live_link_test {
namespace {

using namespace Qt::StringLiterals;
using testing::FakeBridgeCloud;
using testing::TarnelRequestBuilder;
using testing::waitFor;

const ViewerCloudAccount kAna{ u"ana"_s, u"ana@example.com"_s };
const std::string kLinked = "project-1";
// The id of a project created from the source project: "tarnel-" and the source project's id.
// Binding it needs no stored record, while kLinked does need one.
const std::string kCreated = std::string("tarnel-") + testing::kTarnelProjectId;

// Leaving `source` empty stands for a source side that has not reported yet, which differs from
// one that reported being off. The state goes into both the field and the JSON record, so the two
// agree whichever one is read.
KorvaneStructureHealth healthOf(
    const char *state, bool receiver, std::optional<bool> source, bool controlPending = false)
{
    KorvaneStructureHealth health;
    health.state = QString::fromLatin1(state);
    health.receiverEnabled = receiver;
    health.sourceEnabled = source;
    health.controlPending = controlPending;
    health.record = Json::object();
    health.record["state"] = state;
    return health;
}

// What one live-structure call received, kept so that a test can tell whether the service called
// at all and with which action, project and options.
struct Call
{
    QString action;
    QString projectId;
    ViewerStructureConnectionOptions options;
};

class ViewerTarnelLiveLinkTest : public ::testing::Test
{
public:
    // The store is initialized before a record is saved or a request file is written into its
    // folder.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store.initialize();
        cloud.signedIn = kAna;
    }

    // Ana's record of the linked project, with one room mapped.
    void saveRecord(const std::string &account = "ana")
    {
        Json record = Json::object();
        record["connectionId"] = testing::kTarnelConnectionId;
        record["companyId"] = testing::kTarnelCompanyId;
        record["sourceProjectId"] = testing::kTarnelProjectId;
        record["accountId"] = account;
        record["korvaneProjectId"] = kLinked;
        // Only room 0 is mapped, so a request can contradict this entry or add room 1 beside it.
        record["roomMappings"] = Json{ { testing::tarnelRoomId(0), "space-0" } };
        // A member the service does not know; a later test checks that it is still there after the
        // record has been rewritten.
        record["unknownMember"] = 7;
        store.saveGrants({ record });
    }

    // Handles the request; the fake call answers `answer`, after `during` ran.
    Json handle(TarnelRequestBuilder request,
        std::optional<KorvaneStructureHealth> answer = healthOf("synchronized", true, true),
        std::function<void()> during = {})
    {
        // The answer and the hook are captured by value, but `calls` is reached through the
        // fixture, so it outlives the service and can be read after the request is done.
        auto actions = std::make_shared<ViewerTarnelLiveLinkActions>(
            [&, answer, during](const QString &action, const QString &, const QString &owner,
                const QString &project, const QString &,
                const ViewerStructureConnectionOptions &options) {
                EXPECT_EQ(owner, kAna.id);
                calls.push_back({ action, project, options });
                // Runs after the call has been recorded and before it is answered, so a change
                // made here is in place by the time the service gets its answer.
                if (during) {
                    during();
                }
                return QtFuture::makeReadyFuture(answer);
            });
        // Each request gets a new service, so anything carried from one request to the next has to
        // come from the store or the cloud fake.
        ViewerTarnelBridgeService service(
            store, &cloud, ViewerTarnelBridgeService::PageOperations{}, actions);
        // Numbers start at 101, apart from the rooms 0 and 1 used in the mappings, and each
        // request gets its own receipt file.
        const std::string id = testing::tarnelRoomId(++number + 100);
        const QString path = store.requests() + u'/' + QString::fromStdString(id) + u".json"_s;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(request.with("requestId", id).text()));
        file.close();
        QFuture<void> run = service.handle(path, true);
        EXPECT_TRUE(waitFor(run));
        QFile receipt(store.requests() + u'/' + QString::fromStdString(id) + u".receipt.json"_s);
        return receipt.open(QIODevice::ReadOnly) ? parseJson(receipt.readAll()) : Json();
    }

    QTemporaryDir dir;
    // Built from the directory's path, so `dir` has to stay declared above it.
    ViewerTarnelBridgeStore store{ AppPaths(
        PathPolicy::portable(), QDir(dir.path()).canonicalPath()) };
    FakeBridgeCloud cloud;
    std::vector<Call> calls;
    int number = 0;
};

TEST_F(ViewerTarnelLiveLinkTest, ABindOfTheCreatedProjectNeedsNoRecordAndWritesNone)
{
    // The mappings are emptied, so the rooms sent below come from the request's own room list. The
    // receipt calls this project read-only, whereas a bind of the linked project reports false.
    const Json receipt = handle(TarnelRequestBuilder::valid("bind")
                                    .with("korvaneProjectId", kCreated)
                                    .with("roomMappings", Json::array())
                                    .with("sourceAttestation", "proof"));
    EXPECT_EQ(receipt.at("status"), "synced");
    EXPECT_EQ(receipt.at("readOnly"), true);
    EXPECT_EQ(receipt.at("korvaneProjectId"), kCreated);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].action, u"bind"_s);
    EXPECT_EQ(calls[0].options.attestation, u"proof"_s);
    // Every room of the request is sent, unmapped ones as "tarnel-" and their id.
    EXPECT_EQ(calls[0].options.roomMappings.value(QString::fromStdString(testing::tarnelRoomId(1))),
        QString::fromStdString("tarnel-" + testing::tarnelRoomId(1)));
    EXPECT_TRUE(store.grants().isEmpty());
    // The receipt's members, in their order.
    QStringList keys;
    // Compares the names in the order they were written. There is no "code" among them, since a
    // request carried out in full does not get one.
    for (const auto &[key, value] : receipt.items()) {
        keys << QString::fromStdString(key);
    }
    EXPECT_EQ(keys,
        (QStringList{ u"schemaVersion"_s, u"requestId"_s, u"status"_s, u"connectionId"_s,
            u"korvaneProjectId"_s, u"readOnly"_s, u"liveSync"_s, u"health"_s, u"roomMappings"_s,
            u"message"_s }));
}

TEST_F(ViewerTarnelLiveLinkTest, WhoMayBindAnotherProject)
{
    // `recordOf` names the account whose record is stored before the request, and is empty for no
    // record. An empty `code` means that the request has to reach the live-structure call.
    struct Case
    {
        const char *name;
        std::optional<std::string> recordOf;
        TarnelRequestBuilder request;
        QString code; // empty: carried out
    };
    // "bind" needs both the account's own record and an attestation. "unbind" and "health" get by
    // with the record alone, and without a record even "health" is refused.
    const Case cases[] = {
        { "no record", std::nullopt,
            TarnelRequestBuilder::valid("bind")
                .with("korvaneProjectId", kLinked)
                .with("roomMappings", Json::array())
                .with("sourceAttestation", "proof"),
            u"owner_connection_required"_s },
        { "another account's record", std::string("bor"),
            TarnelRequestBuilder::valid("bind").with("sourceAttestation", "proof"),
            u"owner_connection_required"_s },
        { "no attestation", std::string("ana"), TarnelRequestBuilder::valid("bind"),
            u"source_authority_required"_s },
        { "unbind without attestation", std::string("ana"), TarnelRequestBuilder::valid("unbind"),
            QString() },
        { "health without attestation", std::string("ana"), TarnelRequestBuilder::valid("health"),
            QString() },
        { "health without any project", std::nullopt, TarnelRequestBuilder::valid("health"),
            u"source_authority_required"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the record left by the previous case. In the first case there is nothing to
        // remove, and the result is ignored.
        QFile::remove(store.root() + u"/connections-v1.json"_s);
        if (c.recordOf) {
            saveRecord(*c.recordOf);
        }
        calls.clear();
        // Uses the default answer, in which both sides are still on, so the "unbind" case gets the
        // code for a link that is still switching off.
        const Json receipt = handle(c.request);
        if (c.code.isEmpty()) {
            EXPECT_EQ(calls.size(), 1u);
            // Carried out: only an "unbind" still switching off carries a code.
            EXPECT_TRUE(!receipt.contains("code") || receipt.at("code") == "disconnect_pending");
        } else {
            // A refusal comes before the live-structure call, and its receipt says "pending" with
            // a code that gives the reason.
            EXPECT_TRUE(calls.empty());
            EXPECT_EQ(qStringFromJson(receipt.at("code")), c.code);
            EXPECT_EQ(receipt.at("status"), "pending");
        }
    }
}

TEST_F(ViewerTarnelLiveLinkTest, AContradictingMappingSendsNothingANewOneIsAddedAndKept)
{
    saveRecord();
    const auto mapping = [](int room, const char *space) {
        return Json{ { "sourceRoomId", testing::tarnelRoomId(room) }, { "korvaneSpaceId", space } };
    };
    // The record has room 0 at "space-0" and the request says "other". One contradiction is enough
    // to stop the bind before anything is sent.
    const Json conflicting =
        handle(TarnelRequestBuilder::valid("bind")
                   .with("sourceAttestation", "proof")
                   .with("korvaneProjectId", kLinked)
                   .with("roomMappings", Json::array({ mapping(0, "other") })));
    EXPECT_EQ(conflicting.at("code"), "mapping_conflict");
    EXPECT_EQ(qStringFromJson(conflicting.at("message")),
        u"Povezane oznake prostorov so se spremenile. Obstoječe izmere so ohranjene."_s);
    EXPECT_TRUE(calls.empty());

    // Room 0 is repeated with the same space, which is no conflict, so room 1 can be added to the
    // record.
    const Json added = handle(
        TarnelRequestBuilder::valid("bind")
            .with("sourceAttestation", "proof")
            .with("korvaneProjectId", kLinked)
            .with("roomMappings", Json::array({ mapping(0, "space-0"), mapping(1, "space-1") })),
        healthOf("waiting_for_delivery", true, std::nullopt));
    EXPECT_EQ(added.at("status"), "pending"); // the health has no source yet
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].options.roomMappings.value(QString::fromStdString(testing::tarnelRoomId(1))),
        u"space-1"_s);
    const Json record = store.grants().at(0);
    EXPECT_EQ(record.at("roomMappings").at(testing::tarnelRoomId(1)), "space-1");
    EXPECT_EQ(record.at("liveSync"), true);
    EXPECT_EQ(record.at("health").at("state"), "waiting_for_delivery");
    // Updating the record changes the members the link owns and keeps the others.
    EXPECT_EQ(record.at("unknownMember"), 7);
    EXPECT_EQ(added.at("readOnly"), false);
}

TEST_F(ViewerTarnelLiveLinkTest, TheStatusFollowsTheHealth)
{
    saveRecord();
    struct Case
    {
        const char *name;
        const char *action;
        KorvaneStructureHealth health;
        const char *status;
        bool disconnectPending;
    };
    // An "unbind" is done only when the source is off as well as the receiver, and a "bind" stays
    // pending while a control change is outstanding even with both sides on. "health" is "synced"
    // in spite of a silent source and a pending control, since the question itself was answered.
    const Case cases[] = {
        { "unbind pending", "unbind", healthOf("disconnect_pending", false, true), "pending",
            true },
        { "unbind done", "unbind", healthOf("disconnected", false, false), "synced", false },
        { "bind with pending control", "bind", healthOf("synchronized", true, true, true),
            "pending", false },
        { "bind settled", "bind", healthOf("synchronized", true, true), "synced", false },
        { "health", "health", healthOf("receiving", true, std::nullopt, true), "synced", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        // The attestation is sent with each action, so the status depends on the health alone and
        // not on a refusal.
        const Json receipt = handle(
            TarnelRequestBuilder::valid(c.action).with("sourceAttestation", "proof"), c.health);
        EXPECT_EQ(receipt.at("status"), c.status);
        // The code belongs to an unfinished "unbind" only; a pending "bind" comes without one.
        EXPECT_EQ(receipt.contains("code"), c.disconnectPending);
        EXPECT_EQ(qStringFromJson(receipt.at("message")), c.health.message());
        // Two of the request's actions go out under another name: "unbind" as "disconnect" and
        // "health" as "connection_health".
        EXPECT_EQ(calls.at(0).action,
            QString::fromLatin1(c.action) == u"unbind"_s       ? u"disconnect"_s
                : QString::fromLatin1(c.action) == u"health"_s ? u"connection_health"_s
                                                               : u"bind"_s);
        // Only "bind" sends the mappings (the gateway drops them for the others).
    }
    // The call succeeds but has no health to give, which is reported with a code of its own.
    const Json none = handle(TarnelRequestBuilder::valid("health"), std::nullopt);
    EXPECT_EQ(none.at("code"), "live_unavailable");
}

TEST_F(ViewerTarnelLiveLinkTest, ASignOutDuringTheCallFailsAndLeavesTheRecord)
{
    saveRecord();
    const QList<Json> before = store.grants();
    // Ana is still signed in when the call starts, so the request passes the checks on its record.
    // She is signed out before the answer arrives, and a good answer for an account that has gone
    // is turned into a failure.
    const Json receipt = handle(TarnelRequestBuilder::valid("health"),
        healthOf("synchronized", true, true), [&] { cloud.switchTo(std::nullopt); });
    EXPECT_EQ(receipt.at("code"), "account_mismatch");
    EXPECT_EQ(qStringFromJson(receipt.at("message")), u"Račun Korvane se je spremenil."_s);
    // Compares the stored records as a whole, so not even the health just received may have been
    // written.
    EXPECT_EQ(store.grants(), before);
}

} // namespace
} // namespace korvane::viewer_tarnel_live_link_test
