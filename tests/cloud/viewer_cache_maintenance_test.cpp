/*
 * Builds small cache folders on disk, runs the cleanup over them and compares the reported byte
 * counts with the files left behind. The cleanup is given a root, a fixed current time and a probe
 * that says whether a process id still runs, so neither the wall clock nor real processes affect
 * the outcome. run(true) deletes; run() without an argument only measures.
 */
#include "cloud/maintenance/viewer_cache_maintenance.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>

namespace korvane::viewer_cache_maintenance_test {

using namespace Qt::StringLiterals;

namespace {

// Both the cleanup's current time and the point from which file ages count back.
const Instant kStart = Instant::fromMilliseconds(1'800'000'000'000);
constexpr qint64 kHour = 60LL * 60 * 1000;

// Writes `bytes` bytes at `relative` under `root`, last changed `ageHours` before kStart.
QString writeAged(const QString &root, const QString &relative, int bytes, qint64 ageHours)
{
    const QString path = root + u'/' + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
    file.close();
    const QDateTime modified =
        QDateTime::fromMSecsSinceEpoch(kStart.microsecondsSinceEpoch / 1000 - ageHours * kHour);
    // Reopened after the write is closed, since writing would move the modification time to now.
    // ReadWrite keeps the content, where WriteOnly alone would truncate it.
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    EXPECT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    return path;
}

// Input and log of the fake probe, which holds a reference to it, so a record must outlive the
// maintenance object built from it.
struct ProbeRecord
{
    QSet<qint64> running;
    QList<qint64> asked;
};

ViewerCacheMaintenance maintenanceOf(const QString &root, ProbeRecord &probe)
{
    return ViewerCacheMaintenance(root, kStart, [&probe](qint64 id) {
        probe.asked.append(id);
        return probe.running.contains(id);
    });
}

} // namespace

TEST(ViewerCacheMaintenance, AMissingRootMeasuresNothing)
{
    QTemporaryDir dir;
    ProbeRecord probe;
    EXPECT_EQ(maintenanceOf(dir.path() + u"/none"_s, probe).run(true), ViewerCacheUsage());
}

TEST(ViewerCacheMaintenance, OnlyOldRemainsOfEndedWritersAreRemoved)
{
    struct Case
    {
        const char *name;
        QString relative;
        qint64 ageHours;
        bool removed;
    };
    // 47 and 49 hours bracket the age limit. The oversized id has more digits than a qint64 can
    // hold and must never reach the probe. Capitals are tried both in a folder name and in the
    // marker, and both files must stay.
    const QList<Case> cases = {
        { "live writer, any age", u"p/a.korvane.partial.100.abcDEF12"_s, 500, false },
        { "ended writer, young", u"p/b.json.partial.200.abc"_s, 47, false },
        { "ended writer, old", u"p/c.json.partial.200.x_y-z"_s, 49, true },
        { "kept folder", u"user/Generated/d.jpg.partial.200.abc"_s, 500, false },
        { "drafts", u"Edit-Drafts/e.partial.200.abc"_s, 500, false },
        { "blobs", u"BLOBS/f.partial.200.abc"_s, 500, false },
        { "not a temporary", u"p/g.korvane"_s, 500, false },
        { "id beyond any process", u"p/h.partial.99999999999999999999999.abc"_s, 500, false },
        { "case of the marker", u"p/i.PARTIAL.200.abc"_s, 500, false },
    };
    QTemporaryDir dir;
    for (const Case &entry : cases) {
        writeAged(dir.path(), entry.relative, 10, entry.ageHours);
    }
    ProbeRecord probe;
    probe.running = { 100 };
    const ViewerCacheUsage usage = maintenanceOf(dir.path(), probe).run(true);
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(QFile::exists(dir.path() + u'/' + entry.relative), !entry.removed);
    }
    // Nine files of 10 bytes make 90; removing p/c leaves 80. The total counts what remains after
    // the run, including the live writer's file, which is not abandoned.
    EXPECT_EQ(
        usage, (ViewerCacheUsage{ .totalBytes = 80, .abandonedBytes = 0, .removedBytes = 10 }));
    // Each id is asked once per run, and only for old temporaries outside the kept folders.
    std::sort(probe.asked.begin(), probe.asked.end());
    EXPECT_EQ(probe.asked, QList<qint64>({ 100, 200 }));
}

TEST(ViewerCacheMaintenance, MeasuringDeletesNothing)
{
    QTemporaryDir dir;
    writeAged(dir.path(), u"p/c.json.partial.200.abc"_s, 30, 49);
    writeAged(dir.path(), u"p/keep.korvane"_s, 5, 49);
    ProbeRecord probe;
    EXPECT_EQ(maintenanceOf(dir.path(), probe).run(),
        (ViewerCacheUsage{ .totalBytes = 35, .abandonedBytes = 30, .removedBytes = 0 }));
    EXPECT_TRUE(QFile::exists(dir.path() + u"/p/c.json.partial.200.abc"_s));
}

TEST(ViewerCacheMaintenance, OneCleanupDeletesAtMostTwoHundredFiles)
{
    QTemporaryDir dir;
    for (int index = 0; index < 250; ++index) {
        writeAged(dir.path(), QStringLiteral("p/%1.partial.300.abc").arg(index), 4, 72);
    }
    ProbeRecord probe;
    const ViewerCacheMaintenance maintenance = maintenanceOf(dir.path(), probe);
    // 250 files of 4 bytes hold 1000. The first run deletes 200 of them (800 bytes) and reports
    // the other 50 as 200 bytes, both total and abandoned. The cap applies per run, so the same
    // object finishes the rest next time.
    EXPECT_EQ(maintenance.run(true),
        (ViewerCacheUsage{ .totalBytes = 200, .abandonedBytes = 200, .removedBytes = 800 }));
    EXPECT_EQ(QDir(dir.path() + u"/p"_s).entryList(QDir::Files).size(), 50);
    EXPECT_EQ(maintenance.run(true),
        (ViewerCacheUsage{ .totalBytes = 0, .abandonedBytes = 0, .removedBytes = 200 }));
}

TEST(ViewerCacheMaintenance, ALinkOutOfTheRootIsNeverFollowedOrDeleted)
{
    QTemporaryDir dir;
    // Both link targets are old and 400 is not running, so they would qualify for deletion if a
    // link to the file or to its folder were followed.
    const QString outside = writeAged(dir.path(), u"outside/x.partial.400.abc"_s, 8, 100);
    writeAged(dir.path(), u"outside/sub/y.partial.400.abc"_s, 8, 100);
    QDir().mkpath(dir.path() + u"/cache/p"_s);
    ASSERT_TRUE(QFile::link(outside, dir.path() + u"/cache/p/z.partial.400.abc"_s));
    ASSERT_TRUE(QFile::link(dir.path() + u"/outside/sub"_s, dir.path() + u"/cache/linked"_s));
    ProbeRecord probe;
    const ViewerCacheUsage usage = maintenanceOf(dir.path() + u"/cache"_s, probe).run(true);
    EXPECT_EQ(usage, ViewerCacheUsage());
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QFile::exists(dir.path() + u"/outside/sub/y.partial.400.abc"_s));
}

TEST(ViewerCacheMaintenance, ARootReachedThroughALinkStillCleansInside)
{
    QTemporaryDir dir;
    writeAged(dir.path(), u"real/p/a.partial.500.abc"_s, 6, 100);
    // Here the link is the root itself, which must be resolved, unlike links found below it.
    ASSERT_TRUE(QFile::link(dir.path() + u"/real"_s, dir.path() + u"/root-link"_s));
    ProbeRecord probe;
    EXPECT_EQ(maintenanceOf(dir.path() + u"/root-link"_s, probe).run(true),
        (ViewerCacheUsage{ .totalBytes = 0, .abandonedBytes = 0, .removedBytes = 6 }));
}

TEST(ViewerCacheMaintenance, AFailingProbeDeletesNothing)
{
    QTemporaryDir dir;
    const QString file = writeAged(dir.path(), u"p/a.partial.600.abc"_s, 6, 100);
    // Built without maintenanceOf because the probe has to throw. The exception must stay inside
    // run, and a file whose writer is unknown is kept: its 6 bytes are in the total but not
    // abandoned.
    const ViewerCacheMaintenance maintenance(dir.path(), kStart,
        [](qint64) -> bool { throw std::runtime_error("tasklist is missing"); });
    EXPECT_EQ(maintenance.run(true),
        (ViewerCacheUsage{ .totalBytes = 6, .abandonedBytes = 0, .removedBytes = 0 }));
    EXPECT_TRUE(QFile::exists(file));
}

} // namespace korvane::viewer_cache_maintenance_test
