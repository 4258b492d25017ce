/*
 * Exercises the library cache from its write queue up to the decoded library. A load scope ties a
 * write to the account that was signed in when the scope was opened, and a write whose scope has
 * lapsed must leave no file. Writes go to a temporary beside the target, which then takes the
 * target's place, while the previous library cache is kept as a .bak file. Reading tries the
 * current file, then the backup, and can still take the older version 3 file. The size test builds
 * a library that encodes to the exact byte limit.
 */
#include "cloud_library_fixture.h"

#include "base/files.h"
#include "cloud/library/viewer_cloud_cache_writes.h"
#include "cloud/library/viewer_cloud_library_cache.h"
#include "cloud/library/viewer_cloud_load_scope.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QThread>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace korvane::testing;

// Turns a load failure into its issue so that it can be compared in one line. Nothing thrown gives
// nullopt, and an exception of another type passes through and fails the test.
std::optional<ViewerCloudLoadIssue> issueOf(const std::function<void()> &step)
{
    try {
        step();
    } catch (const ViewerCloudLoadException &failure) {
        return failure.issue();
    }
    return std::nullopt;
}

// A file that cannot be opened reads as empty, so a comparison with known, non-empty content also
// shows that the file exists.
QByteArray contentOf(const QString &file)
{
    QFile handle(file);
    return handle.open(QIODevice::ReadOnly) ? handle.readAll() : QByteArray();
}

// Looks in the one folder and not below it, so callers must pass the folder that holds the target,
// where its temporaries are made.
QStringList partialsIn(const QString &folder)
{
    return QDir(folder).entryList({ u"*.partial.*"_qs }, QDir::Files);
}

TEST(ViewerCloudLibraryLoadScope, FollowsTheSignedInAccount)
{
    CloudLibraryFixture cloud;
    cloud.signIn();
    auto first = ViewerCloudLibraryLoadScope::open(*cloud.transport, kOwnerId);
    // A second scope for the same account, left unasked until the other account has signed in, so
    // that its answer there is its first.
    auto second = ViewerCloudLibraryLoadScope::open(*cloud.transport, kOwnerId);
    EXPECT_TRUE(first->isCurrent());
    EXPECT_FALSE(ViewerCloudLibraryLoadScope::open(*cloud.transport, kOtherOwnerId)->isCurrent());

    cloud.signOut();
    // With nobody signed in the issue is signInRequired; with a different account signed in, as
    // below, it is unavailable. The worker variant must draw the same distinction.
    EXPECT_EQ(issueOf([&] { first->requireCurrent(); }), ViewerCloudLoadIssue::signInRequired);
    EXPECT_EQ(
        issueOf([&] { first->requireCurrentFromWorker(); }), ViewerCloudLoadIssue::signInRequired);

    cloud.signIn(u"bojan@example.com"_qs);
    EXPECT_EQ(issueOf([&] { second->requireCurrent(); }), ViewerCloudLoadIssue::unavailable);
    auto other = ViewerCloudLibraryLoadScope::open(*cloud.transport, kOtherOwnerId);
    cloud.signIn();
    EXPECT_EQ(
        issueOf([&] { other->requireCurrentFromWorker(); }), ViewerCloudLoadIssue::unavailable);

    auto disposed = ViewerCloudLibraryLoadScope::open(*cloud.transport, kOwnerId);
    EXPECT_TRUE(disposed->isCurrent());
    // Disposing twice must do no harm, and a disposed scope is no longer current although its
    // account is still signed in.
    disposed->dispose();
    disposed->dispose();
    EXPECT_TRUE(disposed->isDisposed());
    EXPECT_FALSE(disposed->isCurrent());
}

TEST(AtomicCacheWrites, RunOneFileInQueueOrderAndGoOnAfterAFailure)
{
    QTemporaryDir root;
    QMutex lock;
    // The queued steps may run on other threads, hence the lock around each append. The final
    // comparison needs none, as both futures have finished by then.
    QStringList steps;
    const auto step = [&](const QString &text) {
        QMutexLocker locker(&lock);
        steps.append(text);
    };
    // Paths that differ only in letter case share the queue.
    QFuture<void> first = serializeAtomicCacheWrite<void>(root.filePath(u"Cache.json"_qs), [&] {
        step(u"first start"_qs);
        // Keeps the first write busy while the second is queued. Without a shared queue, "second"
        // could land between "first start" and "first end".
        QThread::msleep(50);
        step(u"first end"_qs);
        throw FileException(FileFailure::writeFailed, u"disk full"_qs);
    });
    QFuture<int> second = serializeAtomicCacheWrite<int>(root.filePath(u"cache.JSON"_qs), [&] {
        step(u"second"_qs);
        return 7;
    });
    // Awaited before the first, so the queue has to move on without anyone having collected the
    // first write's failure.
    EXPECT_EQ(await(second), 7);
    EXPECT_THROW(await(first), FileException);
    EXPECT_EQ(steps, (QStringList{ u"first start"_qs, u"first end"_qs, u"second"_qs }));
}

TEST(AtomicCacheWrites, ReplaceTheFileAndLeaveNoTemporary)
{
    QTemporaryDir root;
    const QString file = root.filePath(u"a/b/state.json"_qs);
    const QString temporary = atomicCacheTemporary(file);
    EXPECT_TRUE(temporary.startsWith(
        file + u".partial."_qs + QString::number(QCoreApplication::applicationPid()) + u'.'));
    // The part after the last dot is 32 characters long and follows the process id, which keeps
    // the temporaries of different processes apart.
    EXPECT_EQ(temporary.section(u'.', -1).size(), 32);

    // The folders a and b do not exist yet, so the write has to create them; the second write then
    // replaces a file that is there.
    await(writeStringAtomically(file, u"prvi"_qs));
    await(writeBytesAtomically(file, QByteArray("drugi")));
    EXPECT_EQ(contentOf(file), QByteArray("drugi"));
    EXPECT_TRUE(partialsIn(root.filePath(u"a/b"_qs)).isEmpty());

    // A folder in the file's place: the rename fails, the failure comes back, and the
    // temporary is gone all the same.
    const QString blocked = root.filePath(u"blocked"_qs);
    // The inner folder keeps the blocked one from being empty, so a rename cannot simply take its
    // place.
    QDir().mkpath(blocked + u"/inside"_qs);
    EXPECT_THROW(await(writeStringAtomically(blocked, u"x"_qs)), FileException);
    EXPECT_TRUE(partialsIn(root.path()).isEmpty());
}

// A library whose cache text has exactly `bytes` bytes: 2,000 revisions with heads and card
// images, and photo archive items whose ids are cut to land on the size.
ViewerCloudLibraryCacheContent contentOfSize(qsizetype bytes)
{
    ViewerCloudLibraryCacheContent content;
    QList<Json> backupRows;
    QList<Json> headRows;
    for (int n = 0; n < 2000; ++n) {
        // One letter and 99 zero-padded digits make each id unique and exactly 100 characters
        // long.
        const QString projectId = QStringLiteral("p%1").arg(n, 99, 10, QChar(u'0'));
        Json row =
            backupRow(revisionId(n), projectId, QString(80, u'n'), 'a', u"2026-03-01T10:00:00Z"_qs);
        Json head = headRow(row, 1);
        head["writer_device_id"] = std::string(160, 'd');
        backupRows.append(row);
        headRows.append(head);
    }
    content.backups = decodeBackups(backupRows, kOwnerId);
    content.heads = decodeHeads(headRows, kOwnerId);
    const Instant at = Instant::fromMilliseconds(1'770'000'000'000);
    for (const ViewerCloudBackup &backup : content.backups) {
        ViewerCloudProjectCardImageMetadata asset;
        asset.assetId = backup.id;
        asset.userId = kOwnerId;
        asset.projectId = backup.projectId;
        asset.sourceRevisionKey = backup.revisionKey;
        asset.captureId = QString(160, u'c');
        asset.sha256 = digestOf('f');
        // Repeats the owner, project, capture id and digest set above, so those fields must be
        // filled in before the path is put together.
        asset.storagePath = kOwnerId + u'/' + backup.projectId + u"/card-images/v1/"_qs
            + asset.captureId + u'-' + asset.sha256 + u".jpg"_qs;
        asset.byteLength = 4000;
        asset.assetCreatedAt = at;
        asset.selectedAt = at;
        content.cardImageSelectionsByProject.insert(
            backup.projectId, ViewerCloudProjectCardImageSelection::fromImage(asset));
    }
    const ViewerCloudArchiveItem item{ kOwnerId, u"x"_qs, ViewerCloudArchiveItemType::photo,
        QString(160, u'i'), at };
    // Measures the cost of an item by encoding the library without one and then with one. The
    // later write takes no instant, so the exact size also needs its cachedAt text to be as long
    // as the one for this instant.
    const qsizetype empty = encodeLibraryCache(content, kOwnerId, at).size();
    content.archiveItems.append(item);
    const qsizetype one = encodeLibraryCache(content, kOwnerId, at).size();
    const qsizetype perItem = one - empty + 1; // and its comma
    // Goes past the target on purpose, since ids can be shortened afterwards. If 1,000 bytes are
    // left and an item costs 301, then 1000 / 301 + 1 = 4 items add 1,204 bytes, which is 204 too
    // many.
    for (qsizetype n = (bytes - one) / perItem + 1; n > 0; --n) {
        content.archiveItems.append(item);
    }
    // Over by less than one item: cut the rest from the ids of the last two.
    qsizetype excess = encodeLibraryCache(content, kOwnerId, at).size() - bytes;
    // At most 159 of the 160 characters go, so no id becomes empty. With 204 bytes too many, the
    // last id loses 159 and the one before it 45; the ids are ASCII, so one character is one byte.
    for (qsizetype index = content.archiveItems.size() - 1; excess > 0; --index) {
        const qsizetype cut = std::min<qsizetype>(excess, 159);
        content.archiveItems[index].itemId.chop(cut);
        excess -= cut;
    }
    return content;
}

TEST(ViewerCloudLibraryCache, WritesUpToFiveMebibytesAndRefusesOneByteMore)
{
    CloudLibraryFixture cloud;
    cloud.signIn();
    auto scope = ViewerCloudLibraryLoadScope::open(*cloud.transport, kOwnerId);
    const QString file = libraryCacheFile(cloud.cacheRoot(), kOwnerId);

    ViewerCloudLibraryCacheContent content = contentOfSize(kMaxLibraryCacheBytes);
    await(writeLibraryCache(cloud.cacheRoot(), kOwnerId, content, scope));
    EXPECT_EQ(QFileInfo(file).size(), kMaxLibraryCacheBytes);
    const QByteArray written = contentOf(file);

    // Adds exactly one byte. The last id was cut by at least one character, so it is still no
    // longer than 160.
    content.archiveItems.last().itemId.append(u'i');
    try {
        await(writeLibraryCache(cloud.cacheRoot(), kOwnerId, content, scope));
        ADD_FAILURE() << "a cache above the limit was written";
    } catch (const FormatException &failure) {
        EXPECT_EQ(failure.message(), u"Cloud library cache is too large.");
    }
    // The refusal must come before anything on disk is touched: the old file is unchanged, it was
    // not moved to .bak, and no temporary is left.
    EXPECT_EQ(contentOf(file), written);
    EXPECT_FALSE(QFileInfo::exists(file + u".bak"_qs));
    EXPECT_TRUE(partialsIn(QFileInfo(file).path()).isEmpty());
}

TEST(ViewerCloudLibraryCache, RoundTripsKeepsABackupAndReadsTheFirstThatDecodes)
{
    CloudLibraryFixture cloud;
    cloud.signIn();
    auto scope = ViewerCloudLibraryLoadScope::open(*cloud.transport, kOwnerId);
    const Json backup =
        backupRow(revisionId(1), u"p1"_qs, u"Hiša"_qs, 'a', u"2026-03-01T10:00:00Z"_qs);
    ViewerCloudLibraryCacheContent content;
    content.backups = decodeBackups({ backup }, kOwnerId);
    content.heads = decodeHeads({ headRow(backup) }, kOwnerId);
    content.archiveItems =
        decodeArchiveItems({ archiveRow(u"p1"_qs, "photo", u"c1"_qs) }, kOwnerId);
    await(writeLibraryCache(cloud.cacheRoot(), kOwnerId, content, scope));
    const QString file = libraryCacheFile(cloud.cacheRoot(), kOwnerId);
    const QByteArray first = contentOf(file);
    const Json root = parseJson(first);
    std::vector<std::string> keys;
    for (auto it = root.begin(); it != root.end(); ++it) {
        keys.push_back(it.key());
    }
    // The expected names are not in alphabetical order, so this pins the order in which the fields
    // are written.
    EXPECT_EQ(keys,
        (std::vector<std::string>{ "schemaVersion", "ownerId", "cachedAt", "authoritativeHeads",
            "backups", "archiveItems", "heads", "projectCardImages" }));

    const std::optional<ViewerCloudLibrary> read = readLibraryCache(cloud.cacheRoot(), kOwnerId);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->fromCache);
    EXPECT_EQ(
        *read, buildLibrary(content.archiveItems, content.backups, content.heads, {}, true, true));

    // The second write keeps the first as the backup.
    content.archiveItems.clear();
    await(writeLibraryCache(cloud.cacheRoot(), kOwnerId, content, scope));
    EXPECT_EQ(contentOf(file + u".bak"_qs), first);

    // A foreign current file is passed over and the backup is used.
    QByteArray foreign = first;
    // Swaps the owner id throughout, so the file still parses as JSON but belongs to another
    // account.
    foreign.replace(kOwnerId.toUtf8(), kOtherOwnerId.toUtf8());
    writeFileAtomically(file, foreign);
    const std::optional<ViewerCloudLibrary> fromBackup =
        readLibraryCache(cloud.cacheRoot(), kOwnerId);
    ASSERT_TRUE(fromBackup);
    // The second write had no archive items, so one entry here proves that the library came from
    // the first write, now the backup.
    EXPECT_EQ(fromBackup->archivedPhotoIdsByProject.size(), 1);

    // Version 3 needs the heads flag, and reads missing heads and card images as empty.
    const QString folder = QFileInfo(file).path();
    // Both newer files have to go, or one of them would be read before the version 3 file.
    QFile::remove(file);
    QFile::remove(file + u".bak"_qs);
    Json v3 = parseJson(first);
    v3["schemaVersion"] = 3;
    v3.erase("heads");
    v3.erase("projectCardImages");
    v3.erase("authoritativeHeads");
    writeFileAtomically(joinPath(folder, u"library-v3.json"_qs), writeJsonBytes(v3));
    EXPECT_FALSE(readLibraryCache(cloud.cacheRoot(), kOwnerId));
    // The flag has to be present but may be false. The project then loads without a head and is
    // not listed as unavailable.
    v3["authoritativeHeads"] = false;
    writeFileAtomically(joinPath(folder, u"library-v3.json"_qs), writeJsonBytes(v3));
    const std::optional<ViewerCloudLibrary> old = readLibraryCache(cloud.cacheRoot(), kOwnerId);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->projects.size(), 1);
    EXPECT_TRUE(old->unavailableProjects.isEmpty());
}

TEST(ViewerCloudLibraryCache, AWriteWhoseAccountWentLeavesTheCacheAlone)
{
    CloudLibraryFixture cloud;
    cloud.signIn();
    auto scope = ViewerCloudLibraryLoadScope::open(*cloud.transport, kOwnerId);
    cloud.signOut();
    EXPECT_THROW(
        await(writeLibraryCache(cloud.cacheRoot(), kOwnerId, {}, scope)), ViewerCloudLoadException);
    EXPECT_FALSE(QFileInfo::exists(libraryCacheFile(cloud.cacheRoot(), kOwnerId)));
    // The owner id becomes part of the path, so one that would climb out of the cache root is
    // refused.
    EXPECT_THROW(libraryCacheFile(cloud.cacheRoot(), u"../elsewhere"_qs), FormatException);
}

} // namespace
} // namespace korvane
