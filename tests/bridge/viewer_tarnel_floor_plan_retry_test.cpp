/*
 * Checks how failed floor plan transfers are held back and how downloaded images are cached, both
 * as files in one folder. A failure recorded for a project and a state makes check throw until the
 * hold runs out or the project is cleared. Besides the files there is state shared by the whole
 * process, which the fixture resets around every test. A project's epoch ties the two ends of a
 * run together: it is read when the run begins and handed back with the failure, so a clear in
 * between makes that failure count for nothing. Cached images are checked against their plan on
 * saving and on reading, and old files are evicted by count and by size.
 */
#include "bridge/floor_plans/viewer_tarnel_floor_plan_retry.h"

#include "base/files.h"
#include "base/service_failures.h"
#include "bridge/viewer_tarnel_floor_plan_deferred.h"
#include "bridge/viewer_tarnel_floor_plan_held.h"
#include "tarnel_floor_plan_fixture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace korvane {
namespace {

using namespace korvane::testing;

const QString kState = QString(64, u'5');

// The members depend on their order: the retry object takes its folder from root and its clock
// from now, so both must be declared before it.
struct RetryFolder : ::testing::Test
{
    QTemporaryDir root;
    // The clock in milliseconds as the retry object sees it. It moves only when a test adds to it,
    // so hold times are tested without waiting.
    qint64 now = 1700000000000;
    ViewerTarnelFloorPlanRetry retry{ root.filePath(QStringLiteral("transfers")),
        [this] { return now; } };
    QString project =
        ViewerTarnelFloorPlanRetry::projectKey(QStringLiteral("user-1"), QStringLiteral("proj-1"));

    // The process state outlives a single retry object, so it is reset before and after each test;
    // a hold would otherwise leak into the next one.
    RetryFolder() { ViewerTarnelFloorPlanRetry::resetProcessState(); }
    ~RetryFolder() override { ViewerTarnelFloorPlanRetry::resetProcessState(); }

    // check reports a hold by throwing, which is turned into a bool here. Other exceptions are let
    // through so that they fail the test.
    bool isHeld(const QString &state = kState) const
    {
        try {
            retry.check(project, state);
            return false;
        } catch (const ViewerTarnelFloorPlanHeld &) {
            return true;
        }
    }

    // A template, because make_exception_ptr copies the static type: through a reference to a base
    // class the concrete failure would be cut down to that base. Epoch 0 fits a project that has
    // not been cleared yet; after a clear the current epoch must be passed.
    template <typename SomeFailure>
    void fail(const SomeFailure &failure, qint64 epoch = 0)
    {
        retry.fail(project, kState, std::make_exception_ptr(failure), epoch, [] { return true; });
    }

    // Sets the file's age by the real clock, not by now, since eviction goes by modification
    // times. A failed ASSERT leaves only this helper, not the test that called it.
    void age(const QString &file, qint64 seconds)
    {
        QFile handle(file);
        ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
        ASSERT_TRUE(handle.setFileTime(
            QDateTime::currentDateTimeUtc().addSecs(-seconds), QFileDevice::FileModificationTime));
    }
};

TEST_F(RetryFolder, KeysAreDigestsOfTheirCompactJson)
{
    // SHA-256 of ["user-1","proj-1"].
    EXPECT_EQ(project,
        QStringLiteral("aaf0bd7b9c46641d3728c64986ccd6017f4dadd1dd0a9b5ee414834e3f6c301a"));
    const QByteArray image = pngImage(4, 3);
    const auto plan = plainPlan(QStringLiteral("f1"), QStringLiteral("Pritličje"), image, 4, 3);
    // The base for three comparisons that each change one input: the number, the package or the
    // plan's name. Every one of them must give another key.
    const QString base = ViewerTarnelFloorPlanRetry::stateKey(QStringLiteral("pkg"), 2, { plan });
    auto renamed = plan;
    renamed.name = QStringLiteral("Klet");
    EXPECT_NE(base, ViewerTarnelFloorPlanRetry::stateKey(QStringLiteral("pkg"), 3, { plan }));
    EXPECT_NE(base, ViewerTarnelFloorPlanRetry::stateKey(QStringLiteral("pkg2"), 2, { plan }));
    EXPECT_NE(base, ViewerTarnelFloorPlanRetry::stateKey(QStringLiteral("pkg"), 2, { renamed }));
}

// The hold ends exactly at 60,000 ms: after 59,999 ms it still stands, and one more millisecond
// frees it. It covers only the state that failed.
TEST_F(RetryFolder, APassingFailureHoldsForAMinute)
{
    fail(TimeoutFailure(QStringLiteral("The backend did not answer in time.")));
    now += 59999;
    EXPECT_TRUE(isHeld());
    EXPECT_FALSE(isHeld(QString(64, u'6'))) << "another state";
    now += 1;
    EXPECT_FALSE(isHeld());
}

// Bad data does not improve by waiting, so the hold still stands a full day later, long past the
// minute of a passing failure.
TEST_F(RetryFolder, AFormatFailureHoldsUntilCleared)
{
    fail(FormatException(QString::fromUtf16(u"Velikost tlorisa se razlikuje.")));
    now += 24LL * 3600 * 1000;
    EXPECT_TRUE(isHeld());
    // A new process sees the file only, and honours it.
    ViewerTarnelFloorPlanRetry::resetProcessState();
    EXPECT_TRUE(isHeld());
    // Clearing has to remove the hold from the process state and from the disk; a file left behind
    // would bring it back in the next process.
    retry.clear(project);
    EXPECT_FALSE(isHeld());
    EXPECT_FALSE(QFileInfo::exists(
        retry.folder() + QStringLiteral("/") + project + QStringLiteral(".hold")));
}

TEST_F(RetryFolder, ARunBegunBeforeAClearRecordsNothing)
{
    const qint64 begun = retry.epoch(project);
    retry.clear(project);
    EXPECT_EQ(retry.epoch(project), begun + 1);
    // The clear has raised the epoch to begun + 1, so this failure comes from an outdated run and
    // is dropped.
    fail(FormatException(QStringLiteral("Invalid Tarnel floor-plan metadata.")), begun);
    EXPECT_FALSE(isHeld());
    // Quiet failures, and a caller that is no longer current, record nothing either.
    fail(ViewerTarnelFloorPlanDeferred(), retry.epoch(project));
    fail(ViewerTarnelFloorPlanHeld(), retry.epoch(project));
    // The epoch is current and the failure would be permanent, so only the callback's false keeps
    // it from being recorded.
    retry.fail(project, kState, std::make_exception_ptr(FormatException(QStringLiteral("x"))),
        retry.epoch(project), [] { return false; });
    EXPECT_FALSE(isHeld());
}

TEST_F(RetryFolder, OversizedOrMalformedHoldFilesAreIgnored)
{
    createFolders(retry.folder());
    const QString hold = retry.folder() + QStringLiteral("/") + project + QStringLiteral(".hold");
    // A valid hold first, to show that a file written by hand is honoured. The refusals after it
    // then come from the change made to the file and not from the way it was placed.
    QByteArray padded =
        "{\"state\":\"" + kState.toUtf8() + "\",\"permanent\":true,\"epoch\":0," + "\"retryAt\":0}";
    writeFileAtomically(hold, padded);
    EXPECT_TRUE(isHeld());
    // Trailing blanks keep the JSON valid, so only the size can make the file count for nothing.
    padded.append(QByteArray(2049 - padded.size(), ' '));
    writeFileAtomically(hold, padded);
    EXPECT_FALSE(isHeld()) << "2,049 bytes";
    writeFileAtomically(hold, "[1]");
    EXPECT_FALSE(isHeld());
    // permanent is false here, so the hold would depend on retryAt, and 9e99 is far beyond what a
    // 64-bit integer can hold.
    const QByteArray fractional =
        "{\"state\":\"" + kState.toUtf8() + "\",\"permanent\":false,\"epoch\":0,\"retryAt\":9e99}";
    writeFileAtomically(hold, fractional);
    EXPECT_FALSE(isHeld()) << "retryAt not an integer";
}

struct CachedImage
{
    QByteArray bytes;
    KorvaneTarnelFloorPlan plan;
    QString identity;
};

// The identity is the digest of the shade's decimal text, not of the image bytes. It only names
// the cache file; whether the content is right is judged by the plan.
CachedImage cachedImage(int shade)
{
    const QByteArray bytes = pngImage(8, 8, shade);
    return { bytes, plainPlan(QStringLiteral("f1"), QStringLiteral("P"), bytes, 8, 8),
        sha256Hex(QByteArray::number(shade)) };
}

// Hold and cache files planted as links are not followed: another user's file counts for
// nothing.
TEST_F(RetryFolder, HoldAndCacheFilesReachedThroughALinkAreIgnored)
{
    createFolders(retry.folder());
    // The same content is honoured when it is an ordinary file, so only the link can be the reason
    // for ignoring it.
    const QString planted = root.filePath(QStringLiteral("planted.hold"));
    writeFileAtomically(planted,
        "{\"state\":\"" + kState.toUtf8() + "\",\"permanent\":true,\"epoch\":0,\"retryAt\":0}");
    const QString hold = retry.folder() + QStringLiteral("/") + project + QStringLiteral(".hold");
    ASSERT_TRUE(QFile::link(planted, hold));
    EXPECT_FALSE(isHeld());

    // The bytes fit the plan, so here too nothing but the link stands against them.
    const CachedImage image = cachedImage(4);
    const QString bytes = root.filePath(QStringLiteral("planted.png"));
    writeFileAtomically(bytes, image.bytes);
    ASSERT_TRUE(
        QFile::link(bytes, retry.folder() + u'/' + image.identity + QStringLiteral(".png")));
    EXPECT_FALSE(retry.read(image.identity, image.plan));
}

TEST_F(RetryFolder, AtMost128HoldFilesRemainTheNewestKept)
{
    createFolders(retry.folder());
    for (int i = 0; i < 128; ++i) {
        const QString file =
            retry.folder() + QStringLiteral("/old-%1.hold").arg(i, 3, 10, QChar(u'0'));
        writeFileAtomically(file, "{}");
        // File 0 becomes 1000 seconds old and file 127 only 873, so the order of age is clear
        // however fast the files were written.
        age(file, 1000 - i);
    }
    // This hold is the 129th file and the newest, so exactly one has to go, and that is old-000.
    fail(FormatException(QStringLiteral("Invalid Tarnel floor-plan metadata.")));
    const QStringList holds = QDir(retry.folder()).entryList({ QStringLiteral("*.hold") });
    EXPECT_EQ(holds.size(), 128);
    EXPECT_FALSE(holds.contains(QStringLiteral("old-000.hold")));
    EXPECT_TRUE(holds.contains(project + QStringLiteral(".hold")));
    EXPECT_EQ(QDir(retry.folder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 0);
}

TEST_F(RetryFolder, TheCacheKeepsSixImagesTheNewestAlways)
{
    QList<CachedImage> images;
    for (int i = 0; i < 7; ++i) {
        images.append(cachedImage(i));
        retry.save(images[i].identity, images[i].plan, images[i].bytes);
        // Ages run from 100 seconds for image 0 to 94 for image 6. Each is set right after its
        // save, so the next save finds the earlier files in a definite order and the seventh
        // evicts image 0.
        age(retry.folder() + u'/' + images[i].identity + QStringLiteral(".png"), 100 - i);
    }
    EXPECT_FALSE(retry.read(images[0].identity, images[0].plan)) << "the oldest went";
    for (int i = 1; i < 7; ++i) {
        EXPECT_EQ(retry.read(images[i].identity, images[i].plan), images[i].bytes);
    }
    // The bytes of another image do not fit this plan, so saving refuses them before they can
    // enter the cache.
    EXPECT_THROW(retry.save(images[1].identity, images[1].plan, images[2].bytes), FormatException);
}

TEST_F(RetryFolder, AnImagePastTheSizeLimitEvictsTheOldestUntilItFits)
{
    createFolders(retry.folder());
    // Sparse stand-ins of earlier downloads: 70 MiB and 60 MiB.
    const QString older = retry.folder() + QStringLiteral("/older.png");
    const QString newer = retry.folder() + QStringLiteral("/newer.png");
    for (const auto &[file, mebibytes] : { std::pair(older, 70), std::pair(newer, 60) }) {
        QFile handle(file);
        ASSERT_TRUE(handle.open(QIODevice::WriteOnly));
        ASSERT_TRUE(handle.resize(qint64(mebibytes) * 1024 * 1024));
    }
    // With the new image the folder would hold a little over 130 MiB. Dropping the older file
    // leaves just over 60 MiB, which fits, so eviction must stop there and keep the newer one.
    age(older, 200);
    age(newer, 100);
    const CachedImage image = cachedImage(1);
    retry.save(image.identity, image.plan, image.bytes);
    EXPECT_FALSE(QFileInfo::exists(older));
    EXPECT_TRUE(QFileInfo::exists(newer));
    EXPECT_EQ(retry.read(image.identity, image.plan), image.bytes);
}

TEST_F(RetryFolder, ReadDeletesACachedFileThatDoesNotMatch)
{
    const CachedImage image = cachedImage(3);
    retry.save(image.identity, image.plan, image.bytes);
    const QString file = retry.folder() + u'/' + image.identity + QStringLiteral(".png");
    QByteArray wrong = image.bytes;
    // Flipping one bit keeps the size the same, so only a check of the content can notice the
    // difference.
    wrong[wrong.size() - 1] = char(wrong.back() ^ 1);
    writeFileAtomically(file, wrong);
    EXPECT_FALSE(retry.read(image.identity, image.plan));
    EXPECT_FALSE(QFileInfo::exists(file));
}

} // namespace
} // namespace korvane
