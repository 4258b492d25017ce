// Revision downloads against the real gateway: one shared request, the verified cache, the
// limits and texts of the package GET, parts in batches of three and sign-out during a part.
#include "base/failure.h"
#include "base/files.h"
#include "base/when_finished.h"
#include "transfer/viewer_cloud_manifest.h"
#include "transfer_machine.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane::viewer_cloud_revision_download_end_to_end_test {
namespace {

using namespace korvane::testing;

// Downloads cloud revisions from a test gateway and compares the resulting file, the cache folder
// and the number of object reads with what was stored. Seeded content goes up as one object or as
// parts with a manifest, and the returned row is then passed to downloadBackup, or in one test
// straight to downloadMultipart. Each test builds its own TransferMachine, so read counts, server
// rules and cache start afresh. Objects and rules have to be in place before the download starts,
// and reads are counted after it ends.
QByteArray packageBytes(int size, char seed)
{
    QByteArray bytes(size, '\0');
    for (int index = 0; index < size; ++index) {
        // With seed 'a' (97), byte 0 is 97, byte 1 is 104 and byte 256 is 97 + 1792 + 1 = 1890,
        // which wraps to 98. Without the index / 251 term the content would repeat after 256
        // bytes.
        bytes[index] = char(seed + index * 7 + index / 251);
    }
    return bytes;
}

// What is wrong with one stored part.
enum class PartFault { none, flippedByte, lastByteMissing };

// Stores `bytes` in parts of `chunk` bytes with their manifest, the part `faultyPart` stored
// with `fault`; gives the revision row, which names the content `claimed` when that is given.
ViewerCloudBackup storeInParts(const TransferMachine &machine, const QByteArray &bytes, int chunk,
    int faultyPart = -1, const QByteArray &claimed = {}, PartFault fault = PartFault::flippedByte)
{
    // With `claimed` given, row and manifest agree on a hash that the joined parts do not have,
    // while each part still matches its own entry.
    ViewerCloudBackup revision = machine.revisionOf(claimed.isEmpty() ? bytes : claimed);
    const QString base = machine.userId + QStringLiteral("/hisa/") + revision.sha256;
    revision.storagePath = base + QStringLiteral("/manifest.json");
    Json parts = Json::array();
    // The last part takes what is left: 2500 bytes in chunks of 1000 give parts of 1000, 1000 and
    // 500. The default faultyPart of -1 matches no index, so all parts are stored intact.
    for (int offset = 0, index = 0; offset < bytes.size(); offset += chunk, ++index) {
        const QByteArray part = bytes.mid(offset, chunk);
        const QString path = base + u'/' + ViewerCloudMultipartManifest::partName(index);
        QByteArray stored = part;
        if (index == faultyPart && fault == PartFault::flippedByte) {
            // XOR with a nonzero mask always changes the byte and keeps the length, so this fault
            // shows in the part's hash and not in its size.
            stored[0] = char(stored[0] ^ 0x55);
        } else if (index == faultyPart && fault == PartFault::lastByteMissing) {
            stored.chop(1);
        }
        machine.storeObject(path, stored);
        // Length and hash come from the intact `part`, not from `stored`. Taken from `stored`, the
        // manifest would describe the damage as correct and the fault could not be noticed.
        parts.push_back(Json{ { "path", jsonString(path) }, { "byteLength", part.size() },
            { "sha256", jsonString(sha256Hex(part)) } });
    }
    machine.storeObject(revision.storagePath,
        writeJsonBytes(Json{ { "format", "korvane-cloud-multipart-v1" }, { "chunkSize", chunk },
            { "byteLength", bytes.size() }, { "sha256", jsonString(revision.sha256) },
            { "parts", parts } }));
    return revision;
}

QByteArray fileBytes(const QString &path)
{
    // A file that cannot be opened reads as empty, so comparing it with the nonempty test content
    // fails.
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

TEST(RevisionDownloadEndToEnd, TwoDownloadsOfOneRevisionShareOneRequestAndTheCacheServesTheNext)
{
    TransferMachine machine;
    const QByteArray bytes = packageBytes(5000, 'a');
    const ViewerCloudBackup revision = machine.revisionOf(bytes);
    machine.storeObject(revision.storagePath, bytes);

    // Both calls are made before either is awaited. Awaiting the first here would let the cache
    // answer the second, and the read count would no longer show that a running request is shared.
    QFuture<QString> first = machine.downloads.downloadBackup(revision);
    QFuture<QString> second = machine.downloads.downloadBackup(revision);
    const QString expected =
        QDir(machine.accountFolder()).filePath(revision.sha256 + QStringLiteral(".korvane"));
    EXPECT_EQ(await(first), expected);
    EXPECT_EQ(await(second), expected);
    EXPECT_EQ(fileBytes(expected), bytes);
    EXPECT_EQ(await(machine.downloads.downloadBackup(revision)), expected);
    // One read covers three calls: the two that overlapped and the later one answered from the
    // cache.
    EXPECT_EQ(machine.objectReads(), 1);
    // The exact list also shows that no temporary file stays beside the finished package.
    EXPECT_EQ(machine.cacheEntries(), QStringList{ revision.sha256 + QStringLiteral(".korvane") });
}

TEST(RevisionDownloadEndToEnd, ACachedFileOfTheRightSizeButAnotherHashIsReplaced)
{
    TransferMachine machine;
    const QByteArray bytes = packageBytes(4096, 'b');
    const ViewerCloudBackup revision = machine.revisionOf(bytes);
    machine.storeObject(revision.storagePath, bytes);
    // QFile::open does not create missing folders, so the account folder has to exist before the
    // stale file is written.
    QDir().mkpath(machine.accountFolder());
    const QString cached =
        QDir(machine.accountFolder()).filePath(revision.sha256 + QStringLiteral(".korvane"));
    QFile stale(cached);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // Seed 'z' gives the same 4096 bytes of length with every byte shifted by 24 from seed 'b', so
    // a check of the size alone would accept this file.
    stale.write(packageBytes(4096, 'z'));
    // Closing flushes the buffered bytes, so the download meets a file of full length and has to
    // reject it by its hash.
    stale.close();

    EXPECT_EQ(await(machine.downloads.downloadBackup(revision)), cached);
    EXPECT_EQ(fileBytes(cached), bytes);
    EXPECT_EQ(machine.objectReads(), 1);
}

TEST(RevisionDownloadEndToEnd, SevenPartsComeAtMostThreeAtATimeAndJoinInOrder)
{
    TransferMachine machine;
    const QByteArray bytes = packageBytes(6500, 'c');
    // 6500 bytes in chunks of 1000 make six full parts and one of 500, fetched as batches of 3, 3
    // and 1.
    const ViewerCloudBackup revision = storeInParts(machine, bytes, 1000);
    // Every object read waits a little, so that the parts of a batch overlap.
    machine.server.hook("POST", QStringLiteral("rules"),
        TestJson{ { "family", "storage" }, { "method", "GET" }, { "action", "delay" },
            { "delayMs", 150 } });

    const QString file = await(machine.downloads.downloadBackup(revision));
    EXPECT_EQ(fileBytes(file), bytes);
    // Counting names with .bin leaves the manifest's own read out of the seven.
    EXPECT_EQ(machine.objectReads(QStringLiteral(".bin")), 7);
    const TestJson peaks = machine.server.hook("GET", QStringLiteral("peaks"));
    // Chopping "manifest.json" keeps the folder with its trailing slash; the star then forms the
    // key under which the server reports the peak for the whole folder.
    const std::string folder = "storage:object/korvane-project-backups/"
        + revision.storagePath.chopped(int(strlen("manifest.json"))).toStdString() + "*";
    ASSERT_TRUE(peaks.contains(folder)) << peaks.dump();
    // Exactly 3 proves both sides: a higher peak would break the batch limit, and parts fetched
    // one after another would give 1.
    EXPECT_EQ(peaks[folder].get<int>(), 3);
    EXPECT_EQ(machine.cacheEntries(), QStringList{ revision.sha256 + QStringLiteral(".korvane") });
}

// A batch's stretch of the output is read back for the package's hash after its parts are
// written; the output gone by then (removed at the last check, just before the last batch
// joins, after every part has been opened) fails the download, once, with the read failure.
TEST(RevisionDownloadEndToEnd, AnOutputThatCannotBeReadBackFailsTheDownloadOnce)
{
    TransferMachine machine;
    // Five parts, the last of 500 bytes, which make one batch of three and one of two.
    const ViewerCloudBackup revision = storeInParts(machine, packageBytes(4500, 'p'), 1000);
    // Two around the manifest, one at the start and one at the end of each of the five parts,
    // and one before each of the two batches joins.
    constexpr int kChecks = 2 + 2 * 5 + 2;
    QTemporaryDir folder;
    const QString output = folder.filePath(QStringLiteral("package.korvane"));
    // The callbacks hold `checks` and `reports` by reference, so both counters have to outlive the
    // download.
    int checks = 0;
    const QFuture<void> download =
        machine.downloads.downloadMultipart(revision, output, [&checks, output] {
            // The count runs 2 for the manifest, 6 for the first three parts, 1 before they join,
            // 4 for the last two parts and 1 before those join, 14 in all. A change in the number
            // of checks moves the moment of removal, so kChecks must follow it.
            if (++checks == kChecks) {
                QFile::remove(output);
            }
        });
    QObject context;
    int reports = 0;
    whenFinished(&context, download, [&reports](QFuture<void>) { ++reports; });
    try {
        await(download);
        ADD_FAILURE() << "downloaded";
    } catch (const FileException &failure) {
        EXPECT_EQ(failure.kind(), FileFailure::readFailed);
        EXPECT_EQ(failure.message(), QStringLiteral("Could not read %1.").arg(output));
    }
    // Lets queued events run first, so that a second report or a further check would be counted
    // below.
    settle();
    EXPECT_EQ(checks, kChecks);
    EXPECT_EQ(reports, 1);
    // All five parts were fetched, so the failure comes from reading the output back and not from
    // a missing part.
    EXPECT_EQ(machine.objectReads(QStringLiteral(".bin")), 5);
}

struct DownloadFailureCase
{
    const char *name;
    // Stores objects or sets rules on a new machine and returns the row to download.
    std::function<ViewerCloudBackup(TransferMachine &)> arrange;
    const char *message;
    int expectedReads; // -1: not checked
};

TEST(RevisionDownloadEndToEnd, FailuresLeaveNothingInTheCache)
{
    const DownloadFailureCase cases[] = {
        { "a redirect is not followed",
            [](TransferMachine &machine) {
                const QByteArray bytes = packageBytes(100, 'd');
                const ViewerCloudBackup revision = machine.revisionOf(bytes);
                machine.storeObject(revision.storagePath, bytes);
                // The rule answers the storage GET itself, so the stored object is never
                // delivered. The target named in Location must stay unread, which the loop checks
                // for every case.
                machine.server.hook("POST", QStringLiteral("rules"),
                    TestJson{ { "family", "storage" }, { "method", "GET" }, { "action", "reply" },
                        { "status", 302 },
                        { "headers",
                            TestJson{ { "Location",
                                "/storage/v1/object/korvane-project-backups/"
                                    + machine.userId.toStdString() + "/elsewhere.korvane" } } } });
                return revision;
            },
            "Cloud package download failed (302).", 1 },
        { "an object one byte over its row",
            [](TransferMachine &machine) {
                const QByteArray bytes = packageBytes(100, 'e');
                // The row describes the first 99 bytes while the object holds 100, the smallest
                // excess the limit has to catch.
                ViewerCloudBackup revision = machine.revisionOf(bytes.left(99));
                machine.storeObject(revision.storagePath, bytes);
                return revision;
            },
            "Cloud package exceeds its byte limit.", 1 },
        { "a declared length above the limit",
            [](TransferMachine &machine) {
                const QByteArray bytes = packageBytes(100, 'f');
                const ViewerCloudBackup revision = machine.revisionOf(bytes);
                // The body is only five bytes long, so the failure can come only from the declared
                // length, far above the 100 bytes of the row.
                machine.server.hook("POST", QStringLiteral("rules"),
                    TestJson{ { "family", "storage" }, { "method", "GET" }, { "action", "reply" },
                        { "status", 200 }, { "body", "short" }, { "declaredLength", 1073741824 } });
                return revision;
            },
            "Cloud package exceeds its byte limit.", 1 },
        { "a damaged part",
            [](TransferMachine &machine) {
                // Index 2 is the third of four parts. The four reads are the manifest and the
                // first batch of three; the fourth part is never requested.
                return storeInParts(machine, packageBytes(3500, 'g'), 1000, 2);
            },
            "Del varnostne kopije je poškodovan ali nepopoln.", 4 },
        { "a part one byte short",
            [](TransferMachine &machine) {
                // The short part, index 1, is in the first batch too, so again the manifest and
                // three parts are read.
                return storeInParts(
                    machine, packageBytes(3500, 'n'), 1000, 1, {}, PartFault::lastByteMissing);
            },
            "Del varnostne kopije je poškodovan ali nepopoln.", 4 },
        { "an object of the row's length with other content",
            [](TransferMachine &machine) {
                // Both contents are 100 bytes long, so the length agrees and the hash has to tell
                // them apart.
                const ViewerCloudBackup revision = machine.revisionOf(packageBytes(100, 'j'));
                machine.storeObject(revision.storagePath, packageBytes(100, 'k'));
                return revision;
            },
            "Prenesena Korvane datoteka ni prestala preverjanja.", 1 },
        { "sound parts that join into other content",
            [](TransferMachine &machine) {
                // Each part matches its manifest entry, so only the hash of the whole package can
                // fail, after the manifest and all three parts were read.
                return storeInParts(
                    machine, packageBytes(3000, 'l'), 1000, -1, packageBytes(3000, 'm'));
            },
            "Prenesena Korvane datoteka ni prestala preverjanja.", 4 },
        { "a manifest over 1 MiB",
            [](TransferMachine &machine) {
                ViewerCloudBackup revision = machine.revisionOf(packageBytes(100, 'h'));
                revision.storagePath = machine.userId + QStringLiteral("/hisa/") + revision.sha256
                    + QStringLiteral("/manifest.json");
                // 1048577 is 1024 * 1024 + 1, one byte above the limit. One read means that no
                // part was requested afterwards.
                machine.storeObject(revision.storagePath, QByteArray(1048577, ' '));
                return revision;
            },
            "Cloud package exceeds its byte limit.", 1 },
        { "another owner's revision",
            [](TransferMachine &machine) {
                ViewerCloudBackup revision = machine.revisionOf(packageBytes(100, 'i'));
                // Only the owner in the row changes. Zero reads show that the refusal comes before
                // any request.
                revision.userId = QUuid::createUuid().toString(QUuid::WithoutBraces);
                return revision;
            },
            "Izbrana kopija ne pripada prijavljenemu računu.", 0 },
    };
    for (const DownloadFailureCase &example : cases) {
        SCOPED_TRACE(example.name);
        // A new machine per case keeps the rules, read counts and cache of one case out of the
        // next.
        TransferMachine machine;
        const ViewerCloudBackup revision = example.arrange(machine);
        try {
            await(machine.downloads.downloadBackup(revision));
            ADD_FAILURE() << "downloaded";
        } catch (const Failure &failure) {
            EXPECT_EQ(failure.message(), QString::fromUtf8(example.message));
        }
        EXPECT_EQ(machine.objectReads(), example.expectedReads);
        EXPECT_EQ(machine.objectReads(QStringLiteral("elsewhere.korvane")), 0);
        EXPECT_TRUE(machine.cacheEntries().isEmpty())
            << machine.cacheEntries().join(u' ').toStdString();
    }
}

TEST(RevisionDownloadEndToEnd, SigningOutDuringAPartEndsTheDownloadAndCleansUp)
{
    TransferMachine machine;
    // Three parts of 1000, 1000 and 500 bytes fit in one batch, so the stalled part is requested
    // together with its neighbours.
    const ViewerCloudBackup revision = storeInParts(machine, packageBytes(2500, 'j'), 1000);
    // The name limits the rule to one part, and the reply carries the id needed to release it
    // later. Chopping 13 characters removes "manifest.json" and keeps the folder.
    const TestJson stall = machine.server.hook("POST", QStringLiteral("rules"),
        TestJson{ { "family", "storage" }, { "method", "GET" }, { "action", "stall" },
            { "name",
                "object/korvane-project-backups/" + revision.storagePath.chopped(13).toStdString()
                    + "part-0001.bin" } });
    QFuture<QString> download = machine.downloads.downloadBackup(revision);
    // Wait until the stalled part has reached the server.
    const std::string partRoute = "storage:object/korvane-project-backups/"
        + revision.storagePath.chopped(13).toStdString() + "part-0001.bin";
    QDeadlineTimer limit(10000);
    // The part's route appears in the table once its request has arrived. Signing out earlier
    // could end the download before any part was under way.
    while (!machine.server.hook("GET", QStringLiteral("peaks")).contains(partRoute)
        && !limit.hasExpired()) {
        // Nothing awaits the download yet, so the loop has to run the events itself. The
        // ten-second limit keeps a request that never arrives from hanging the test.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    await(machine.service->signOut());
    try {
        // Any Failure is accepted, since the test fixes that the download ends and not which
        // message it ends with.
        await(download);
        ADD_FAILURE() << "downloaded";
    } catch (const Failure &) {
    }
    // Releasing the stalled reply before looking at the cache gives late data its chance to
    // arrive; checking first would miss a file written after sign-out.
    machine.server.hook("POST", QStringLiteral("release"), TestJson{ { "id", stall["id"] } });
    settle();
    EXPECT_TRUE(machine.cacheEntries().isEmpty())
        << machine.cacheEntries().join(u' ').toStdString();
}

} // namespace
} // namespace korvane::viewer_cloud_revision_download_end_to_end_test
