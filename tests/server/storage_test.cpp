// Object storage through the gateway: create-once and replacing writes, reads, signed links,
// the owner rule and paths that must never reach the disk.
#include "server_test_helpers.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslSocket>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace korvane::testing {
namespace {

// Drives a test gateway over HTTP and checks its replies, in many tests together with the rows of
// storage.objects or the object files under the state folder. StorageServer builds on a signed-in
// user and turns short names into requests in that user's folder. The concurrency tests stop
// requests at a known point, with a table lock or a hook, act while they are stopped and then let
// them go on. They first wait until the requests are seen to have stopped, because acting earlier
// would test another order of events.
const QString kBucket = QStringLiteral("/storage/v1/object/korvane-project-backups/");

struct StorageServer : SignedInServer
{
    QString objectPath(const QString &name) const { return kBucket + userId + u'/' + name; }

    TestHttpReply put(const QString &name, const QByteArray &bytes,
        const QByteArray &method = "POST", std::map<QByteArray, QByteArray> headers = {}) const
    {
        // emplace leaves an existing key alone, so a caller that passes its own content-type keeps
        // it. The map is a copy, so the addition does not reach the caller.
        headers.emplace("content-type", "application/octet-stream");
        return server.send(method, objectPath(name), bytes, token, headers);
    }

    TestHttpReply get(const QString &name) const
    {
        return server.send("GET", objectPath(name), {}, token);
    }

    // A signed link's path under /storage/v1, or empty when none was given.
    QString sign(const QString &name, const TestJson &request) const
    {
        // Sends the request as it is, so tests can ask for wrong lifetimes. A refusal and a 200
        // without signedURL both end as an empty string, which is what the refusal checks look
        // for.
        const TestHttpReply signedLink = server.send("POST",
            QStringLiteral("/storage/v1/object/sign/korvane-project-backups/") + userId + u'/'
                + name,
            jsonBody(request), token);
        return signedLink.status == 200
            ? QString::fromStdString(signedLink.json().value("signedURL", ""))
            : QString();
    }
};

TEST(CloudStorage, ObjectsAreCreatedOnceUnlessReplacedOnPurpose)
{
    StorageServer storage;
    const TestHttpReply created = storage.put(
        QStringLiteral("a.bin"), "first", "POST", { { "cache-control", "31536000, immutable" } });
    ASSERT_EQ(created.status, 200) << created.body.toStdString();
    EXPECT_EQ(created.json()["Key"],
        "korvane-project-backups/" + storage.userId.toStdString() + "/a.bin");

    const TestHttpReply duplicate = storage.put(QStringLiteral("a.bin"), "second");
    EXPECT_EQ(duplicate.status, 409);
    EXPECT_EQ(duplicate.json()["statusCode"], "409");
    EXPECT_EQ(duplicate.json()["error"], "Duplicate");
    // The refused write sent other bytes and no cache-control, so getting the first bytes and the
    // first header back shows that it changed neither.
    const TestHttpReply kept = storage.get(QStringLiteral("a.bin"));
    ASSERT_EQ(kept.status, 200);
    EXPECT_EQ(kept.body, "first");
    EXPECT_EQ(kept.headers.at("cache-control"), "31536000, immutable");

    // x-upsert and PUT replace; the row follows the bytes.
    const struct
    {
        QByteArray method;
        std::map<QByteArray, QByteArray> headers;
        QByteArray bytes;
    } replacements[] = { { "POST", { { "x-upsert", "true" } }, "third one" },
        { "PUT", {}, "fourth" } };
    for (const auto &replacement : replacements) {
        SCOPED_TRACE(replacement.method.toStdString());
        EXPECT_EQ(storage
                      .put(QStringLiteral("a.bin"), replacement.bytes, replacement.method,
                          replacement.headers)
                      .status,
            200);
        EXPECT_EQ(storage.get(QStringLiteral("a.bin")).body, replacement.bytes);
    }
    // Three successful writes to one name leave one row. Its length of 6 and its hash in
    // lower-case hex are those of "fourth", the last replacement, and values are compared as text.
    const SqlRows rows =
        storage.server.sql("SELECT byte_length, owner::text, sha256 FROM storage.objects");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "6");
    EXPECT_EQ(rows[0][1], storage.userId.toStdString());
    EXPECT_EQ(rows[0][2],
        QCryptographicHash::hash("fourth", QCryptographicHash::Sha256).toHex().toStdString());
}

TEST(CloudStorage, SignedLinksServeUntilTheyExpire)
{
    StorageServer storage;
    ASSERT_EQ(storage.put(QStringLiteral("plan.png"), "png bytes").status, 200);
    const QString link = storage.sign(QStringLiteral("plan.png"), TestJson{ { "expiresIn", 60 } });
    // The link is relative to /storage/v1, so the requests below put that prefix back. ASSERT
    // stops the test here, since an empty link would make the tampering below index before the
    // string's start.
    ASSERT_TRUE(link.startsWith(QStringLiteral("/object/sign/korvane-project-backups/")))
        << link.toStdString();

    // The link carries its own secret: no key, no bearer.
    const TestHttpReply served = storage.server.send(
        "GET", QStringLiteral("/storage/v1") + link, {}, {}, { { "apikey", "" } });
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.body, "png bytes");
    // The uploader's type is never shown as a page of the API's origin.
    EXPECT_EQ(served.headers.at("x-content-type-options"), "nosniff");
    EXPECT_EQ(served.headers.at("content-disposition"), "attachment");
    EXPECT_EQ(storage.server.sql(
                  "SELECT count(*) FROM storage.signed_links WHERE hash ~ '^[0-9a-f]{64}$'")[0][0],
        "1")
        << "only the link's hash is kept";

    QString tampered = link;
    // Turns the last character into A, or into B when it is A already, so the link differs
    // whatever it ended in and keeps its length.
    tampered[tampered.size() - 1] = tampered.back() == u'A' ? u'B' : u'A';
    EXPECT_EQ(storage.server.send("GET", QStringLiteral("/storage/v1") + tampered).status, 400);
    // replace works in place, so it runs on a copy. The rest of the link stays valid: one signed
    // for plan.png must not open another name.
    const QString otherObject =
        QString(link).replace(QStringLiteral("plan.png"), QStringLiteral("other.png"));
    EXPECT_EQ(storage.server.send("GET", QStringLiteral("/storage/v1") + otherObject).status, 400);

    // Moves the expiry into the past instead of waiting out the 60 seconds. The link that gave 200
    // above is otherwise unchanged.
    storage.server.sql("UPDATE storage.signed_links SET expires_at = now() - interval '1 second'");
    const TestHttpReply expired = storage.server.send("GET", QStringLiteral("/storage/v1") + link);
    EXPECT_EQ(expired.status, 400);
    EXPECT_EQ(expired.json()["error"], "InvalidSignature");

    // Lifetimes that get no link: zero, a number sent as text, none at all, and 86401 seconds, one
    // more than a day. The last check of the test asks for exactly 86400 and gets a link, so the
    // upper limit is inclusive.
    for (const TestJson &request :
        { TestJson{ { "expiresIn", 0 } }, TestJson{ { "expiresIn", "60" } }, TestJson::object(),
            TestJson{ { "expiresIn", 24 * 3600 + 1 } } }) {
        SCOPED_TRACE(request.dump());
        EXPECT_TRUE(storage.sign(QStringLiteral("plan.png"), request).isEmpty());
    }
    EXPECT_TRUE(
        storage.sign(QStringLiteral("missing.png"), TestJson{ { "expiresIn", 60 } }).isEmpty());
    EXPECT_FALSE(
        storage.sign(QStringLiteral("plan.png"), TestJson{ { "expiresIn", 24 * 3600 } }).isEmpty());
}

TEST(CloudStorage, AnOwnersObjectsStayWithinTheQuota)
{
    StorageServer storage;
    storage.server.hook("POST", QStringLiteral("settings"), TestJson{ { "ownerQuotaBytes", 10 } });
    struct Step
    {
        const char *name;
        QByteArray method;
        QByteArray bytes;
        int status;
    };
    // The order matters, as each step adds to what the earlier ones stored. a.bin brings 6 bytes;
    // b.bin would make 11 and is refused; the new a.bin makes 9, where counting old and new bytes
    // together would give 15; c.bin reaches exactly 10, which is allowed; d.bin would make 11.
    const Step steps[] = {
        { "a.bin", "POST", "123456", 200 },
        { "b.bin", "POST", "12345", 413 },
        { "a.bin", "PUT", "123456789", 200 }, // the replaced bytes count no more
        { "c.bin", "POST", "1", 200 },
        { "d.bin", "POST", "1", 413 },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        const TestHttpReply reply =
            storage.put(QString::fromLatin1(step.name), step.bytes, step.method);
        EXPECT_EQ(reply.status, step.status) << reply.body.toStdString();
        if (step.status == 413) {
            EXPECT_EQ(reply.json()["statusCode"], "413");
        }
    }
    EXPECT_EQ(storage.server.sql("SELECT sum(byte_length) FROM storage.objects")[0][0], "10");
}

// The files under the state folder and their bytes together.
std::pair<int, qint64> storedFiles(const CloudTestServer &server)
{
    // Lists the folder itself and not its subfolders. A folder that does not exist gives an empty
    // list, and so no files and 0 bytes.
    const QFileInfoList files =
        QDir(server.stateFolder() + QStringLiteral("/objects")).entryInfoList(QDir::Files);
    qint64 bytes = 0;
    for (const QFileInfo &file : files) {
        bytes += file.size();
    }
    return { int(files.size()), bytes };
}

TEST(CloudStorage, ParallelWritersOfANewNameLeaveNoFileThatNoRowNames)
{
    StorageServer storage;
    constexpr int writers = 20;
    constexpr qsizetype objectBytes = 512 * 1024;
    const QString path = storage.objectPath(QStringLiteral("race-x/obj-0.bin"));
    // Rows wait to be stored until every writer the gateway runs at once has come that far.
    HeldSqlConnection lock(storage.server);
    // LOCK TABLE lasts until its transaction ends, so it needs this BEGIN. SHARE mode lets others
    // read the table but blocks inserts and updates, which stops the uploads where they store
    // their row.
    lock.sql("BEGIN");
    lock.sql("LOCK TABLE storage.objects IN SHARE MODE");
    std::vector<std::unique_ptr<QNetworkAccessManager>> networks;
    std::vector<QNetworkReply *> replies;
    for (int writer = 0; writer < writers; ++writer) {
        // Half replace by PUT, half by POST with x-upsert; each on a connection of its own.
        const bool put = writer % 2 == 0;
        std::map<QByteArray, QByteArray> headers{ { "content-type", "application/octet-stream" } };
        if (!put) {
            headers.emplace("x-upsert", "true");
        }
        // One shared manager would limit the parallel connections to the host, and fewer writers
        // would meet at the lock. The managers also hold the replies, so they must live until
        // those are finished.
        networks.push_back(std::make_unique<QNetworkAccessManager>());
        // Each writer fills its object with a letter of its own, from 'a' for writer 0 to 't' for
        // writer 19, so mixed uploads would show.
        replies.push_back(storage.server.start(*networks.back(), put ? "PUT" : "POST", path,
            QByteArray(objectBytes, char('a' + writer)), storage.token, headers));
    }
    // Polls the database until every gateway connection but one waits for a lock: with five open,
    // four must be waiting. Asking for at least five keeps a look taken before the connections are
    // open from passing.
    ASSERT_TRUE(waitUntil(
        [&] {
            return storage.server.sql(
                       "SELECT count(*) >= 5 AND count(*) FILTER (WHERE wait_event_type = "
                       "'Lock') = count(*) - 1 FROM pg_stat_activity WHERE datname = "
                       "current_database() AND application_name = 'korvane_cloud_server'")[0][0]
                == "t"; // all but the realtime listener, and at least four
        },
        10'000));
    lock.sql("COMMIT");
    for (int writer = 0; writer < writers; ++writer) {
        SCOPED_TRACE(writer);
        const TestHttpReply reply = CloudTestServer::finish(replies[writer]);
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
    }

    const TestJson housekept = storage.server.hook("POST", QStringLiteral("housekeeping"));
    // Twenty writers bring twenty files and the one row names one of them, so 19 must go. How they
    // divide into released and swept is left open, and the sum is checked.
    EXPECT_EQ(housekept.value("releasedFiles", 0) + housekept.value("sweptFiles", 0), writers - 1)
        << housekept.dump();
    const SqlRows rows =
        storage.server.sql("SELECT count(*), sum(byte_length) FROM storage.objects");
    EXPECT_EQ(rows, (SqlRows{ { "1", std::to_string(objectBytes) } }));
    EXPECT_EQ(storedFiles(storage.server), std::make_pair(1, qint64(objectBytes)));
    const TestHttpReply stored = storage.get(QStringLiteral("race-x/obj-0.bin"));
    ASSERT_EQ(stored.status, 200);
    // Which writer wins is not fixed, so the expected bytes repeat the first one received. A
    // second letter anywhere would mean a mixed object.
    EXPECT_EQ(stored.body, QByteArray(objectBytes, stored.body.front()));
}

TEST(CloudStorage, HousekeepingSweepsFilesNoRowNamesButNotOnesWhoseRowIsBeingCommitted)
{
    StorageServer storage;
    ASSERT_EQ(storage.put(QStringLiteral("kept.bin"), "kept").status, 200);
    // A file a crash left behind.
    const QString orphan = storage.server.stateFolder() + QStringLiteral("/objects/")
        + QString(64, u'0') + QStringLiteral(".obj");
    {
        QFile file(orphan);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("left behind");
    }
    // An upload whose file is written and whose row waits to be stored.
    HeldSqlConnection lock(storage.server);
    lock.sql("BEGIN");
    lock.sql("LOCK TABLE storage.objects IN SHARE MODE");
    QNetworkAccessManager network;
    QNetworkReply *held =
        storage.server.start(network, "PUT", storage.objectPath(QStringLiteral("held.bin")),
            "held bytes", storage.token, { { "content-type", "application/octet-stream" } });
    // Waits until the upload is stopped at the lock. Housekeeping run any earlier might find no
    // file of it yet, and the test would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return gatewayWaitsForALock(storage.server); }, 10'000));

    const TestJson housekept = storage.server.hook("POST", QStringLiteral("housekeeping"));
    // Two files have no committed row now, the orphan and the held upload, and just the orphan may
    // go. The default of -1 makes a missing count fail.
    EXPECT_EQ(housekept.value("sweptFiles", -1), 1) << housekept.dump();
    EXPECT_FALSE(QFile::exists(orphan));
    lock.sql("COMMIT");
    EXPECT_EQ(CloudTestServer::finish(held).status, 200);
    EXPECT_EQ(storage.get(QStringLiteral("held.bin")).body, "held bytes");
    EXPECT_EQ(storage.get(QStringLiteral("kept.bin")).body, "kept");
    // "kept" has 4 bytes and "held bytes" has 10, so two files with 14 bytes mean that nothing
    // else is left in the folder.
    EXPECT_EQ(storedFiles(storage.server), std::make_pair(2, qint64(14)));
}

// A read that has looked the object's row up keeps the file the row named until it has opened
// it: a replacement that commits meanwhile releases the file, and the housekeeping deletes it
// only once no read is about to open it.
TEST(CloudStorage, AReadKeepsTheFileItLookedUpWhileAReplacementAndTheHousekeepingRun)
{
    StorageServer storage;
    ASSERT_EQ(storage.put(QStringLiteral("plan.bin"), "old bytes").status, 200);
    const QString link = storage.sign(QStringLiteral("plan.bin"), TestJson{ { "expiresIn", 60 } });
    ASSERT_FALSE(link.isEmpty());

    // A download and a signed link's read each stop between the row and the file.
    storage.server.hook("POST", QStringLiteral("object-reads"), TestJson{ { "holding", true } });
    QNetworkAccessManager network;
    QNetworkReply *download = storage.server.start(
        network, "GET", storage.objectPath(QStringLiteral("plan.bin")), {}, storage.token);
    QNetworkReply *signedRead =
        storage.server.start(network, "GET", QStringLiteral("/storage/v1") + link);
    // Both reads must have looked up their row before the replacement is sent. A read that came
    // later would find the new row and rightly serve the new bytes.
    ASSERT_TRUE(waitUntil(
        [&] {
            return storage.server.hook("GET", QStringLiteral("object-reads")).value("waiting", 0)
                == 2;
        },
        10'000));

    ASSERT_EQ(storage.put(QStringLiteral("plan.bin"), "new bytes", "PUT").status, 200);
    const TestJson held = storage.server.hook("POST", QStringLiteral("housekeeping"));
    // The old file has lost its row, but two reads still need it, so neither way of deleting may
    // take it. Were both counts missing, the defaults would add up to -2.
    EXPECT_EQ(held.value("releasedFiles", -1) + held.value("sweptFiles", -1), 0) << held.dump();
    storage.server.hook("POST", QStringLiteral("object-reads"), TestJson{ { "holding", false } });

    for (QNetworkReply *read : { download, signedRead }) {
        const TestHttpReply reply = CloudTestServer::finish(read);
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        EXPECT_EQ(reply.body, "old bytes");
    }
    EXPECT_EQ(storage.get(QStringLiteral("plan.bin")).body, "new bytes");
    EXPECT_EQ(
        storage.server.hook("POST", QStringLiteral("housekeeping")).value("releasedFiles", 0), 1);
    EXPECT_EQ(storedFiles(storage.server), std::make_pair(1, qint64(9)));
}

// A reply that got no HTTP answer lacks this attribute, and the empty variant converts to 0, so a
// broken connection counts as a failure.
int statusOf(QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Reads of an object that two writers keep replacing, while the housekeeping runs without pause
// and each read's open of its file takes 100 ms, as on network storage: every read, by bearer
// or by signed link, serves one whole version, and no file outlives the writes.
TEST(CloudStorage, SlowReadsOfAnObjectBeingReplacedServeWholeVersionsWhileHousekeepingRuns)
{
    StorageServer storage;
    const QString name = QStringLiteral("busy.bin");
    constexpr qsizetype objectBytes = 16 * 1024;
    constexpr int reads = 48;
    constexpr int readLanes = 4;
    constexpr int writers = 2;
    ASSERT_EQ(storage.put(name, QByteArray(objectBytes, 'a')).status, 200);
    const QString link = storage.sign(name, TestJson{ { "expiresIn", 600 } });
    ASSERT_FALSE(link.isEmpty());
    storage.server.hook("POST", QStringLiteral("object-reads"), TestJson{ { "openDelayMs", 100 } });

    // Each lane keeps one request in flight on a connection of its own.
    std::vector<std::unique_ptr<QNetworkAccessManager>> networks;
    for (int lane = 0; lane < readLanes + writers; ++lane) {
        networks.push_back(std::make_unique<QNetworkAccessManager>());
    }
    // The replies' handlers change these from this thread's event loop, not from threads of their
    // own, so plain variables need no lock.
    int readsStarted = 0;
    int readsDone = 0;
    int writesInFlight = 0;
    int writesDone = 0;
    std::vector<std::string> badReads;
    QObject lanes; // the replies' handlers go with it, before the networks that hold the replies
    // A lane keeps itself going, as its finished handler calls read again with the same lane. The
    // lambda needs a std::function to call itself, and reply and lane are captured by value
    // because they end with each call.
    std::function<void(int)> read = [&](int lane) {
        const bool signedLink = readsStarted++ % 2 == 1;
        QNetworkReply *reply = signedLink
            ? storage.server.start(*networks[lane], "GET", QStringLiteral("/storage/v1") + link)
            : storage.server.start(
                *networks[lane], "GET", storage.objectPath(name), {}, storage.token);
        QObject::connect(reply, &QNetworkReply::finished, &lanes, [&, reply, lane] {
            const int status = statusOf(reply);
            const QByteArray body = reply->readAll();
            reply->deleteLater();
            // A version is one byte repeated, so a whole one has the full length and a single
            // letter. The size is tested first, which keeps front() away from an empty body.
            if (status != 200 || body.size() != objectBytes
                || body.count(body.front()) != objectBytes) {
                badReads.push_back(std::to_string(status) + " " + body.left(200).toStdString());
            }
            ++readsDone;
            // Compares the reads started, not those done: with other lanes still in flight,
            // counting finished reads would start more than 48.
            if (readsStarted < reads) {
                read(lane);
            }
        });
    };
    std::function<void(int)> write = [&](int lane) {
        ++writesInFlight;
        // The letters run from 'b' to 'y' and start over after 24 finished writes, so the 'a' of
        // the first version does not return. Both writers may send the same letter, as they do at
        // the start.
        QNetworkReply *reply = storage.server.start(*networks[lane], "PUT",
            storage.objectPath(name), QByteArray(objectBytes, char('b' + writesDone % 24)),
            storage.token, { { "content-type", "application/octet-stream" } });
        QObject::connect(reply, &QNetworkReply::finished, &lanes, [&, reply, lane] {
            EXPECT_EQ(statusOf(reply), 200) << reply->readAll().toStdString();
            reply->deleteLater();
            --writesInFlight;
            ++writesDone;
            if (readsDone < reads) {
                write(lane);
            }
        });
    };
    for (int lane = 0; lane < readLanes; ++lane) {
        read(lane);
    }
    for (int lane = readLanes; lane < readLanes + writers; ++lane) {
        write(lane);
    }
    // The housekeeping's own requests let the lanes' replies in between.
    QDeadlineTimer limit(60'000);
    while (readsDone < reads && !limit.hasExpired()) {
        storage.server.hook("POST", QStringLiteral("housekeeping"));
    }
    // Each writer may still have a last request in flight. It must end before the final
    // housekeeping, or its file could upset the count of files.
    ASSERT_TRUE(waitUntil([&] { return writesInFlight == 0; }, 10'000));
    ASSERT_EQ(readsDone, reads);

    EXPECT_TRUE(badReads.empty()) << badReads.size() << " of " << reads
                                  << " reads failed, the first: " << badReads.front();
    // 48 reads over 4 lanes make 12 rounds, so at least 12 writes must have finished while they
    // ran.
    EXPECT_GE(writesDone, reads / readLanes) << "the writers replaced the object during the reads";
    storage.server.hook("POST", QStringLiteral("housekeeping"));
    EXPECT_EQ(storedFiles(storage.server), std::make_pair(1, qint64(objectBytes)));
}

TEST(CloudStorage, OnlyTheOwnerReadsAndWritesTheirFolder)
{
    StorageServer storage;
    ASSERT_EQ(storage.put(QStringLiteral("mine.bin"), "mine").status, 200);
    storage.server.createUser(QStringLiteral("bor@example.com"), QStringLiteral("geslo-123"));
    const QByteArray other = accessToken(
        storage.server.signIn(QStringLiteral("bor@example.com"), QStringLiteral("geslo-123")));
    const QString mine = storage.objectPath(QStringLiteral("mine.bin"));
    const QString signPath = QStringLiteral("/storage/v1/object/sign/korvane-project-backups/")
        + storage.userId + QStringLiteral("/mine.bin");
    struct Case
    {
        const char *name;
        QByteArray method;
        QString path;
        QByteArray body;
        QByteArray token;
        int status;
    };
    // The token is judged apart from the folder: none or a bad one gives 401, a valid one of
    // another user 403. The 404 and 405 cases use the owner's own token, so the object, the bucket
    // or the method is the reason there.
    const Case cases[] = {
        { "another user reads", "GET", mine, {}, other, 403 },
        { "another user overwrites", "PUT", mine, "theirs", other, 403 },
        { "another user writes beside it", "POST", storage.objectPath(QStringLiteral("new.bin")),
            "theirs", other, 403 },
        { "another user signs a link", "POST", signPath, jsonBody(TestJson{ { "expiresIn", 60 } }),
            other, 403 },
        { "no bearer", "GET", mine, {}, {}, 401 },
        { "bad bearer", "GET", mine, {}, "not-a-token", 401 },
        { "missing object", "GET", storage.objectPath(QStringLiteral("none.bin")), {},
            storage.token, 404 },
        { "unknown bucket", "POST",
            QStringLiteral("/storage/v1/object/other-bucket/") + storage.userId
                + QStringLiteral("/x"),
            "x", storage.token, 404 },
        { "delete is no write", "DELETE", mine, {}, storage.token, 405 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(storage.server.send(c.method, c.path, c.body, c.token).status, c.status);
    }
    // A refusal must also leave nothing behind. The bytes are unchanged, and a single row means
    // that neither new.bin nor the object for other-bucket was stored.
    EXPECT_EQ(storage.get(QStringLiteral("mine.bin")).body, "mine");
    EXPECT_EQ(storage.server.sql("SELECT count(*) FROM storage.objects")[0][0], "1");
}

// The status of a request sent exactly as written: the network library would resolve "." and
// ".." segments before they left the test.
int rawStatus(const CloudTestServer &server, const QByteArray &target, const QByteArray &token)
{
    QSslSocket socket;
    socket.setSslConfiguration(server.sslConfiguration());
    socket.connectToHostEncrypted(QStringLiteral("localhost"), server.port());
    if (!socket.waitForEncrypted(10'000)) {
        return -1;
    }
    socket.write("POST " + target + " HTTP/1.1\r\nHost: localhost\r\napikey: "
        + server.publishableKey() + "\r\nAuthorization: Bearer " + token
        + "\r\nContent-Type: application/octet-stream\r\nContent-Length: 1\r\nConnection: "
          "close\r\n\r\nx");
    QByteArray answer;
    while (!answer.contains("\r\n") && socket.waitForReadyRead(10'000)) {
        answer += socket.readAll();
    }
    // From "HTTP/1.1 400 Bad Request" the second part, 400, is taken. If no full line came,
    // indexOf gives -1, left returns nothing and the split has one empty part, so the result is
    // -1.
    const QList<QByteArray> statusLine = answer.left(answer.indexOf("\r\n")).split(' ');
    return statusLine.size() > 1 ? statusLine[1].toInt() : -1;
}

TEST(CloudStorage, UnsafePathsAreRefusedBeforeAnythingIsStored)
{
    StorageServer storage;
    const QByteArray object =
        "/storage/v1/object/korvane-project-backups/" + storage.userId.toLatin1();
    // The names hold dot segments, plain and escaped (%2E is a dot), an empty segment, an escaped
    // slash (%2F) and backslash (%5C), a NUL, a line feed, a byte that is not valid UTF-8 and 1100
    // characters. The last two targets put the dots in the bucket's place and in the signing
    // route.
    const QByteArray unsafe[] = {
        object + "/../x.bin",
        object + "/%2E%2E/x.bin",
        object + "/./x.bin",
        object + "//x.bin",
        object + "/a%2Fb.bin",
        object + "/a%5Cb.bin",
        object + "/a%00b.bin",
        object + "/a%0Ab.bin",
        object + "/a%FFb.bin",
        object + "/" + QByteArray(1100, 'x'),
        "/storage/v1/object/%2E%2E/" + storage.userId.toLatin1() + "/x.bin",
        "/storage/v1/object/sign/korvane-project-backups/" + storage.userId.toLatin1()
            + "/../x.bin",
    };
    for (const QByteArray &target : unsafe) {
        SCOPED_TRACE(target.left(100).toStdString());
        EXPECT_EQ(rawStatus(storage.server, target, storage.token), 400);
    }
    EXPECT_EQ(rawStatus(storage.server, object + "/safe.bin", storage.token), 200)
        << "the raw request itself is sound";
    // One row, for safe.bin, shows that no refused target was stored under a tidied name such as
    // x.bin.
    EXPECT_EQ(storage.server.sql("SELECT name FROM storage.objects"),
        (SqlRows{ { storage.userId.toStdString() + "/safe.bin" } }));
}

} // namespace
} // namespace korvane::testing
