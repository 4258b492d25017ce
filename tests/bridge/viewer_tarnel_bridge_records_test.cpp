/*
 * Drives the bridge store against real files in a temporary folder and compares what lands on disk
 * byte for byte. The connections list and the retarget records share one pattern: a missing file
 * is a normal empty answer, while a file that is linked, has the wrong shape or belongs to another
 * operation is a failure with a code and a message. Tests plant files directly to reach the states
 * that the store's own writing does not produce. The last two tests need no store and check the
 * functions that work on the records in memory.
 */
#include "base/failure.h"
#include "bridge/requests/viewer_tarnel_bridge_exception.h"
#include "bridge/requests/viewer_tarnel_request.h"
#include "bridge/store/viewer_tarnel_bridge_store.h"
#include "bridge/store/viewer_tarnel_connection_records.h"
#include "platform/app_paths.h"
#include "support/tarnel_request_builder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace korvane::viewer_tarnel_bridge_records_test {

using namespace Qt::StringLiterals;
using testing::TarnelRequestBuilder;

// Compared letter for letter with what the bridge throws, so a change of wording there has to be
// made here as well.
const QString kInvalidConnections = u"Lokalna evidenca povezave Tarnel ni veljavna."_s;
const QString kInvalidRetarget = u"Evidenca spremembe povezave ni veljavna."_s;
const QString kOperation = QString::fromLatin1(testing::kTarnelRequestId);

// An unreadable file gives the same empty bytes as an empty one, so a comparison with non-empty
// bytes also proves that the file exists.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The folder must exist already, since QFile does not create it. A failed ASSERT leaves this
// helper alone and the calling test goes on. The bytes are flushed when the file object is
// destroyed on return.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The failure's message, "format failure", or "no failure".
QString messageOf(const std::function<void()> &step)
{
    // An exception of another type is not caught here and fails the test that ran the step.
    try {
        step();
    } catch (const ViewerTarnelBridgeException &failure) {
        return failure.code() + u": "_s + failure.message();
    } catch (const FormatException &) {
        return u"format failure"_s;
    }
    return u"no failure"_s;
}

class ViewerTarnelBridgeRecordsTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so nothing is written when
        // there is no temporary folder.
        ASSERT_TRUE(dir.isValid());
        appData = QDir(dir.path()).canonicalPath();
        bridge.initialize();
    }

    QString root() const { return appData + u"/Ostrel/TarnelKorvane/dev"_s; }
    QString connections() const { return root() + u"/connections-v1.json"_s; }
    QString retargetFile(const QString &id = kOperation) const
    {
        return root() + u"/retarget-"_s + id + u".json"_s;
    }

    // The order of these members matters: appData is computed from dir, and bridge is built from
    // appData. Destruction runs in reverse, so the store is gone before its folder is removed.
    QTemporaryDir dir;
    QString appData = QDir(dir.path()).canonicalPath();
    ViewerTarnelBridgeStore bridge{ AppPaths(PathPolicy::portable(), appData) };
};

TEST_F(ViewerTarnelBridgeRecordsTest, AMissingConnectionsFileIsAnEmptyListAndRecordsComeBackWhole)
{
    EXPECT_TRUE(bridge.grants().isEmpty());
    // A member this program does not know survives the round trip, in its place.
    const Json first = parseJson(std::string_view(
        R"({"connectionId":"a","companyId":"c","sourceProjectId":"p","futureMember":[1,{"x":2}],)"
        R"("korvaneProjectId":"k","roomMappings":{}})"));
    const Json second = parseJson(std::string_view(R"({"connectionId":"b"})"));
    bridge.saveGrants({ first, second });
    // Comparing the bytes fixes the order of the members and the absence of white space, which a
    // comparison of parsed values could miss.
    EXPECT_EQ(contentOf(connections()),
        QByteArray(R"({"schemaVersion":1,"connections":[)") + writeJsonBytes(first) + ','
            + writeJsonBytes(second) + "]}");
    QList<Json> read = bridge.grants();
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(writeJson(read.at(0)), writeJson(first));
    // One member is changed in what was read and the whole list is saved again, the way an update
    // would do it; the unknown member must still be there afterwards.
    read[0]["korvaneProjectId"] = "other";
    bridge.saveGrants(read);
    EXPECT_EQ(bridge.grants().at(0).at("futureMember"), first.at("futureMember"));
    EXPECT_EQ(bridge.grants().at(0).at("korvaneProjectId"), "other");
}

TEST_F(ViewerTarnelBridgeRecordsTest, RefusesAConnectionsFileItCannotTrustAndLeavesItAsItWas)
{
    const QByteArray valid = R"({"schemaVersion":1,"connections":[]})";
    QByteArray largest = valid;
    // Spaces after a JSON text are allowed, so the padding brings the file to the exact limit and
    // leaves it valid. One more space is then refused for its size alone.
    largest.append(QByteArray(ViewerTarnelBridgeStore::kMaxRecordBytes - valid.size(), ' '));
    QByteArray tooLarge = largest + ' ';
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString message;
    };
    const QString invalid = u"invalid_store: "_s + kInvalidConnections;
    // Two kinds of failure are kept apart: a file that parses but has the wrong envelope gives
    // "invalid_store", while broken JSON or an entry that is no object gives a FormatException.
    const Case cases[] = {
        { "1,048,576 bytes", largest, u"no failure"_s },
        { "1,048,577 bytes", tooLarge, invalid },
        { "schema version 2", R"({"schemaVersion":2,"connections":[]})", invalid },
        { "schema version as text", R"({"schemaVersion":"1","connections":[]})", invalid },
        { "connections an object", R"({"schemaVersion":1,"connections":{}})", invalid },
        { "no connections", R"({"schemaVersion":1})", invalid },
        { "an array", R"([])", invalid },
        { "not JSON", R"({"schemaVersion":1,)", u"format failure"_s },
        { "an entry that is no object", R"({"schemaVersion":1,"connections":[3]})",
            u"format failure"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(connections(), c.bytes);
        EXPECT_EQ(messageOf([&] { bridge.grants(); }), c.message);
        // A refused read must not repair, empty or replace the file.
        EXPECT_EQ(contentOf(connections()), c.bytes);
    }
}

TEST_F(ViewerTarnelBridgeRecordsTest, RefusesRecordsReachedThroughALink)
{
    const QString elsewhere = appData + u"/elsewhere.json"_s;
    writeBytes(elsewhere, R"({"schemaVersion":1,"connections":[]})");
    // The target holds a valid empty list, so this refusal comes from the link and not from the
    // content.
    std::filesystem::create_symlink(elsewhere.toStdString(), connections().toStdString());
    EXPECT_EQ(messageOf([&] { bridge.grants(); }), u"invalid_store: "_s + kInvalidConnections);
    std::filesystem::create_symlink(elsewhere.toStdString(), retargetFile().toStdString());
    EXPECT_EQ(messageOf([&] { bridge.retargetAttempt(kOperation); }),
        u"invalid_store: "_s + kInvalidRetarget);
    EXPECT_EQ(contentOf(elsewhere), QByteArray(R"({"schemaVersion":1,"connections":[]})"));
}

TEST_F(ViewerTarnelBridgeRecordsTest, WritesAndReadsARetargetRecordOfItsOperationOnly)
{
    // No record is an empty optional and not a failure, so a caller can tell a first attempt from
    // a damaged record.
    EXPECT_EQ(bridge.retargetAttempt(kOperation), std::nullopt);
    Json members = Json::object();
    members["accountId"] = "ana";
    members["fingerprint"] = std::string(64, 'a');
    members["projectId"] = "target";
    members["schemaVersion"] = 7; // the record's own members are never taken from the caller
    bridge.saveRetargetAttempt(kOperation, members);
    // The caller's schema version 7 is gone and 1 stands in its place. The store's two members
    // come first, followed by the caller's in the order they were added.
    EXPECT_EQ(contentOf(retargetFile()),
        QByteArray(R"({"schemaVersion":1,"operationId":")") + kOperation.toUtf8()
            + R"(","accountId":"ana","fingerprint":")" + QByteArray(64, 'a')
            + R"(","projectId":"target"})");
    const std::optional<Json> read = bridge.retargetAttempt(kOperation);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->at("projectId"), "target");

    // A record whose "operationId" is another's, under this operation's name.
    const QString other = QString::fromStdString(testing::tarnelRoomId(3));
    // The copied bytes still name kOperation inside, so the file's name and its content disagree.
    writeBytes(retargetFile(other), contentOf(retargetFile()));
    EXPECT_EQ(
        messageOf([&] { bridge.retargetAttempt(other); }), u"invalid_store: "_s + kInvalidRetarget);
    writeBytes(retargetFile(), R"({"schemaVersion":2})");
    EXPECT_EQ(messageOf([&] { bridge.retargetAttempt(kOperation); }),
        u"invalid_store: "_s + kInvalidRetarget);
}

TEST_F(ViewerTarnelBridgeRecordsTest, AnOperationIdThatIsNoLinkIdentityNamesNoFile)
{
    // The id becomes part of a file name, so it has to be checked before a path is built from it:
    // the first one would otherwise step out of the "retarget-" name with its "..".
    for (const QString &id : { u"../connections-v1"_s, u"ABC"_s, QString() }) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_TRUE(messageOf([&] { bridge.retargetAttempt(id); }).startsWith(u"invalid_request"));
        EXPECT_TRUE(messageOf([&] {
            bridge.saveRetargetAttempt(id, Json::object());
        }).startsWith(u"invalid_request"));
    }
    // Neither the reads nor the refused saves may leave a file behind, not even an empty one.
    EXPECT_EQ(QDir(root()).entryList(QDir::Files), QStringList());
}

TEST(ViewerTarnelConnectionRecordsTest, CompletedKeepsTheNewest64Requests)
{
    Json record = Json::object();
    // The keys 0 to 64 are 65 requests, one above the limit, so the oldest, "0", is dropped and
    // "1" moves to the front. The last digest is 64 * 2 = 128. The record starts without
    // "completed"; the first call creates it.
    for (int i = 0; i < 65; ++i) {
        addCompletedTarnelRequest(record, QString::number(i), QString::number(i * 2));
    }
    const Json &completed = record.at("completed");
    ASSERT_EQ(completed.size(), 64u);
    EXPECT_FALSE(completed.contains("0"));
    EXPECT_EQ(completed.begin().key(), "1");
    EXPECT_EQ(completed.at("64"), "128");
    // A request seen again keeps its place and takes the new digest.
    addCompletedTarnelRequest(record, u"1"_s, u"new"_s);
    // Repeating a key does not count as a new entry, so nothing is dropped at the limit of 64.
    EXPECT_EQ(record.at("completed").size(), 64u);
    EXPECT_EQ(record.at("completed").begin().value(), "new");
}

TEST(ViewerTarnelConnectionRecordsTest, TheMatchingRecordIsTheFirstOfTheProjectAndConnection)
{
    ViewerTarnelRequest request =
        ViewerTarnelRequest::fromJson(TarnelRequestBuilder::valid("connect").json());
    // The company is the request's own in each record, so the records differ in connection and
    // project alone.
    const auto record = [&](const QString &connection, const QString &project) {
        Json value = Json::object();
        value["connectionId"] = connection.toStdString();
        value["companyId"] = request.companyId.toStdString();
        value["sourceProjectId"] = project.toStdString();
        return value;
    };
    const QList<Json> records = { record(u"x"_s, u"other"_s),
        record(u"a"_s, request.sourceProjectId), record(u"b"_s, request.sourceProjectId) };
    // Index 0 is passed over for its project, and of the two records that share the request's
    // project the earlier one wins.
    EXPECT_EQ(matchingTarnelRecord(records, request), 1);
    request.connectionId = u"b"_s;
    // A named connection outranks the order of the list: "b" gives index 2 although index 1 has
    // the same project. An unknown "c" gives nothing and does not fall back to the project's first
    // record.
    EXPECT_EQ(matchingTarnelRecord(records, request), 2);
    request.connectionId = u"c"_s;
    EXPECT_EQ(matchingTarnelRecord(records, request), std::nullopt);
}

} // namespace korvane::viewer_tarnel_bridge_records_test
