/*
 * Drives the icon catalog controller with a fake transport and real files in temporary folders. A
 * refresh asks the transport and installs the answer only if its revision is higher and, where
 * there is a cache, it could be written; true means that a new catalog was installed. The cache
 * has a current and a previous file, and a next file while writing. Requests start asynchronously,
 * so a test waits for one before it answers, and results come through futures.
 */
#include "markers/icon_catalog/tarnel_icon_catalog_controller.h"

#include "base/files.h"
#include "icon_catalog_fixture.h"
#include "markers/icon_catalog/tarnel_icon_catalog_transport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

// Empty for a file that cannot be opened, so a missing file looks like an empty one; where that
// matters the tests ask QFile::exists().
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    // QFile's destructor flushes and closes, so the bytes are in the file when the helper returns.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

qint64 revisionOf(const QByteArray &bytes)
{
    // Decodes the entire catalog, so using this on a file's bytes also checks that they form a
    // valid one.
    return TarnelIconCatalogSnapshot::decode(bytes).revision();
}

struct Fixture
{
    explicit Fixture(std::optional<TarnelIconCatalogCache> cache)
    {
        auto owned = std::make_unique<FakeIconTransport>();
        // Taken before the move: the controller owns the transport from then on, and this pointer
        // is good only as long as the controller keeps it.
        transport = owned.get();
        controller =
            std::make_unique<TarnelIconCatalogController>(std::move(owned), std::move(cache));
    }

    // Refreshes and answers the request with `read`.
    bool refreshWith(TarnelIconCatalogRead read)
    {
        // The request has to exist before it can be answered, hence the wait between the two.
        QFuture<bool> done = controller->refresh();
        waitUntil([&] { return !transport->requests.isEmpty(); });
        transport->answer(std::move(read));
        return resultOf(done);
    }

    FakeIconTransport *transport = nullptr;
    std::unique_ptr<TarnelIconCatalogController> controller;
};

const CatalogIcon kKitchen{ QStringLiteral("room.kitchen") };

} // namespace

TEST(TarnelIconCatalogController, ConcurrentRefreshesShareOneRequest)
{
    Fixture fixture(std::nullopt);
    QFuture<bool> first = fixture.controller->refresh();
    // Joins the refresh already running, so one answer completes both futures with true.
    QFuture<bool> second = fixture.controller->refresh();
    waitUntil([&] { return !fixture.transport->requests.isEmpty(); });
    ASSERT_EQ(fixture.transport->requests.size(), 1);
    // Nothing is installed yet, so there is no digest to send.
    EXPECT_FALSE(fixture.transport->requests[0].digest.has_value());
    fixture.transport->answer(TarnelIconCatalogRead::document(catalogBytes(3, { kKitchen })));
    EXPECT_TRUE(resultOf(first));
    EXPECT_TRUE(resultOf(second));
    EXPECT_EQ(fixture.transport->requests.size(), 0);
    EXPECT_EQ(fixture.transport->answered, 1);
    EXPECT_EQ(fixture.controller->resolve(QStringLiteral("room.kitchen")).state,
        TarnelIconResolutionState::found);

    // The next refresh asks with the installed digest.
    QFuture<bool> third = fixture.controller->refresh();
    waitUntil([&] { return !fixture.transport->requests.isEmpty(); });
    EXPECT_EQ(
        fixture.transport->requests[0].digest, fixture.controller->installed()->contentSha256());
    fixture.transport->answer(TarnelIconCatalogRead::unchanged());
    // An unchanged catalog is no error, yet the refresh gives false, since nothing new was
    // installed.
    EXPECT_FALSE(resultOf(third));
}

TEST(TarnelIconCatalogController, OnlyNewerCatalogsInstallAndAreWritten)
{
    QTemporaryDir folder;
    Fixture fixture(TarnelIconCatalogCache(folder.path()));
    int changes = 0;
    QObject::connect(
        fixture.controller.get(), &TarnelIconCatalogController::changed, [&changes] { ++changes; });
    EXPECT_EQ(fixture.controller->resolve(QStringLiteral("room.kitchen")).state,
        TarnelIconResolutionState::unavailable);

    ASSERT_TRUE(
        fixture.refreshWith(TarnelIconCatalogRead::document(catalogBytes(5, { kKitchen }))));
    EXPECT_EQ(changes, 1);
    const QString current = joinPath(folder.path(), QStringLiteral("catalog-v1.json"));
    const QByteArray written = fileBytes(current);
    EXPECT_EQ(revisionOf(written), 5);
    EXPECT_FALSE(written.endsWith('\n'));
    EXPECT_FALSE(written.contains('\n')); // canonical, not as served
    // The canonical form sorts keys, so bindings comes before catalogId.
    EXPECT_TRUE(written.startsWith("{\"bindings\":{},\"catalogId\":"));

    // None of these may touch the installed catalog, the files or the change count. A revision
    // stands for one content: 5 without the kitchen icon is refused although it differs from the
    // installed 5.
    const struct
    {
        const char *name;
        TarnelIconCatalogRead read;
    } refused[] = {
        { "lower revision", TarnelIconCatalogRead::document(catalogBytes(4, { kKitchen })) },
        { "same revision, other content", TarnelIconCatalogRead::document(catalogBytes(5)) },
        { "same catalog again", TarnelIconCatalogRead::document(catalogBytes(5, { kKitchen })) },
        { "not a catalog", TarnelIconCatalogRead::document(QByteArrayLiteral("{}")) },
        { "transport failure",
            TarnelIconCatalogRead::failed(QStringLiteral("Icon catalog unavailable.")) },
        { "unchanged", TarnelIconCatalogRead::unchanged() },
    };
    for (const auto &testCase : refused) {
        SCOPED_TRACE(testCase.name);
        EXPECT_FALSE(fixture.refreshWith(testCase.read));
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(fileBytes(current), written);
        // A write moves the former current file to previous, so a previous file here would show
        // that a refused catalog had been written.
        EXPECT_FALSE(
            QFile::exists(joinPath(folder.path(), QStringLiteral("catalog-v1.previous.json"))));
        EXPECT_EQ(fixture.controller->installed()->revision(), 5);
    }
}

TEST(TarnelIconCatalogController, PersistKeepsTheFormerCatalogAsPrevious)
{
    QTemporaryDir folder;
    Fixture fixture(TarnelIconCatalogCache(folder.path()));
    // After revision 2 the files hold 2 and 1, after revision 3 they hold 3 and 2, and revision 1
    // is gone.
    for (qint64 revision : { 1, 2, 3 }) {
        ASSERT_TRUE(fixture.refreshWith(TarnelIconCatalogRead::document(catalogBytes(revision))));
    }
    const TarnelIconCatalogCache &cache = *fixture.controller->cache();
    EXPECT_EQ(revisionOf(fileBytes(cache.currentPath())), 3);
    EXPECT_EQ(revisionOf(fileBytes(cache.previousPath())), 2);
    // The next file is a step on the way and must not be left behind.
    EXPECT_FALSE(QFile::exists(cache.nextPath()));
}

TEST(TarnelIconCatalogController, LoadsTheBestCachedCatalog)
{
    const struct
    {
        const char *name;
        // The oversized entry is one byte over 16 MiB.
        QByteArray current;
        QByteArray previous;
        // The valid file with the higher revision wins, whichever name it has: 2 in current loses
        // to 6 in previous. std::nullopt means that neither file could be used, and loadCache()
        // then gives false.
        std::optional<qint64> installed;
    } cases[] = {
        { "corrupt current, good previous", "{\"revision\":", catalogBytes(4), 4 },
        { "previous newer than current", catalogBytes(2), catalogBytes(6), 6 },
        { "current newer", catalogBytes(7), catalogBytes(6), 7 },
        { "both corrupt", "x", "y", std::nullopt },
        { "oversized current", QByteArray(16777217, ' '), QByteArray(), std::nullopt },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QTemporaryDir folder;
        TarnelIconCatalogCache cache(folder.path());
        writeBytes(cache.currentPath(), testCase.current);
        // An empty entry stands for no file at all, not for a file of 0 bytes.
        if (!testCase.previous.isEmpty()) {
            writeBytes(cache.previousPath(), testCase.previous);
        }
        Fixture fixture(cache);
        EXPECT_EQ(resultOf(fixture.controller->loadCache()), testCase.installed.has_value());
        EXPECT_EQ(fixture.controller->installed()
                ? std::optional(fixture.controller->installed()->revision())
                : std::nullopt,
            testCase.installed);
        // Loading leaves the files as they were.
        EXPECT_EQ(fileBytes(cache.currentPath()), testCase.current);
    }
}

TEST(TarnelIconCatalogController, OlderCacheNeverReplacesAFetchedCatalog)
{
    QTemporaryDir folder;
    TarnelIconCatalogCache cache(folder.path());
    writeBytes(cache.currentPath(), catalogBytes(2));
    // The folder "other" does not exist yet, and the install must still succeed.
    Fixture fixture(TarnelIconCatalogCache(QDir(folder.path()).filePath(QStringLiteral("other"))));
    ASSERT_TRUE(fixture.refreshWith(TarnelIconCatalogRead::document(catalogBytes(9))));
    // Starts with revision 2 on disk and fetches 9 without loading the cache first. loadCache()
    // then has nothing above 9 to offer, so it gives false and 9 stays.
    Fixture cached(cache);
    ASSERT_TRUE(cached.refreshWith(TarnelIconCatalogRead::document(catalogBytes(9))));
    EXPECT_FALSE(resultOf(cached.controller->loadCache()));
    EXPECT_EQ(cached.controller->installed()->revision(), 9);
}

TEST(TarnelIconCatalogController, FailedWritesLeaveAUsableCurrentFile)
{
    const struct
    {
        const char *name;
        // Replaces one file operation and leaves the others real.
        std::function<void(TarnelIconCacheFileOperations &)> breakStep;
    } cases[] = {
        { "read-back differs",
            [](TarnelIconCacheFileOperations &files) {
                // Copied before files.read is replaced, so the new function can pass other paths
                // on to the real one. loadCache() needs that to read the current and previous
                // files.
                auto read = files.read;
                files.read = [read](const QString &path, qint64 limit) {
                    return path.endsWith(QLatin1String(".next.json"))
                        ? std::optional(QByteArray("{}"))
                        : read(path, limit);
                };
            } },
        { "current not moved away",
            [](TarnelIconCacheFileOperations &files) {
                // No rename works, so the current file cannot be moved to previous and must stay
                // where it is.
                files.rename = [](const QString &, const QString &) { return false; };
            } },
        { "next not moved in",
            [](TarnelIconCacheFileOperations &files) {
                auto rename = files.rename;
                // Fails just the move of the next file into place. The current file may have been
                // moved away by then and has to be brought back; that rename starts from another
                // name and still works.
                files.rename = [rename](const QString &from, const QString &to) {
                    return !from.endsWith(QLatin1String(".next.json")) && rename(from, to);
                };
            } },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QTemporaryDir folder;
        TarnelIconCatalogCache plain(folder.path());
        writeBytes(plain.currentPath(), catalogBytes(3));
        writeBytes(plain.previousPath(), catalogBytes(2));
        TarnelIconCacheFileOperations files = TarnelIconCacheFileOperations::system();
        testCase.breakStep(files);
        Fixture fixture(TarnelIconCatalogCache(folder.path(), files));
        // Revision 3 is loaded before the counter is connected, so the counter sees only what the
        // refresh does.
        ASSERT_TRUE(resultOf(fixture.controller->loadCache()));
        int changes = 0;
        QObject::connect(fixture.controller.get(), &TarnelIconCatalogController::changed,
            [&changes] { ++changes; });
        EXPECT_FALSE(fixture.refreshWith(TarnelIconCatalogRead::document(catalogBytes(4))));
        EXPECT_EQ(changes, 0);
        // A catalog that could not be written is not installed in memory either, so memory and
        // disk both stay at 3.
        EXPECT_EQ(fixture.controller->installed()->revision(), 3);
        EXPECT_EQ(revisionOf(fileBytes(plain.currentPath())), 3);
    }
}

TEST(TarnelIconCatalogController, DisposeEndsARunningRefreshWithFalse)
{
    Fixture fixture(std::nullopt);
    int changes = 0;
    QObject::connect(
        fixture.controller.get(), &TarnelIconCatalogController::changed, [&changes] { ++changes; });
    QFuture<bool> running = fixture.controller->refresh();
    waitUntil([&] { return !fixture.transport->requests.isEmpty(); });
    fixture.controller->dispose();
    EXPECT_EQ(fixture.transport->closed, 1);
    // The answer comes too late: the catalog is valid, but a disposed controller must ignore it.
    fixture.transport->answer(TarnelIconCatalogRead::document(catalogBytes(3)));
    EXPECT_FALSE(resultOf(running));
    EXPECT_FALSE(resultOf(fixture.controller->refresh()));
    EXPECT_FALSE(resultOf(fixture.controller->loadCache()));
    // Delivers signals still waiting in the event queue, so a late changed() would be counted
    // before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 0);
    // Lookups still work after dispose() and answer as if no catalog had been installed.
    EXPECT_EQ(fixture.controller->resolve(QStringLiteral("room.kitchen")).state,
        TarnelIconResolutionState::unavailable);
}
