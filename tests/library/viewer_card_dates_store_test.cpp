/*
 * Checks the store that remembers a date for each project card in one JSON file. Each call to
 * observe passes the keys in view and the dates already known, and returns the date map, writing
 * the file only when something changed. The tests compare the returned map with the file's bytes,
 * and a second store on the same path stands for the next run.
 */
#include "library/viewer_card_dates_store.h"

#include "store_test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace korvane;
using namespace korvane::testing;
using namespace Qt::StringLiterals;

namespace {

// 2024-03-05 09:07:00 UTC in microseconds, a whole second, hence the .000Z in the expected file.
const Instant kMarch = Instant{ 1709629620000000, true };

} // namespace

TEST(CardDatesStoreTest, KnownDatesWinNewKeysGetNowAndDatesLastAcrossRuns)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(u"card-dates-v1.json"_s);
    const QString local = ViewerCardDatesStore::localKey(u"C:\\Hiša.korvane"_s);
    const QString cloud = ViewerCardDatesStore::cloudKey(u"owner"_s, u"project"_s);
    EXPECT_EQ(local, u"local:c:\\hiša.korvane"_s);
    EXPECT_EQ(cloud, u"cloud:owner:project"_s);
    ViewerCardDateMap first;
    {
        ViewerCardDatesStore store(file);
        // Taken before the call as the lower bound for the date given to the new local key.
        const Instant before = Instant::now();
        first = resultOf(store.observe({ local, cloud }, { { cloud, kMarch } }));
        EXPECT_EQ(first.value(cloud), kMarch);
        EXPECT_GE(first.value(local).microsecondsSinceEpoch, before.microsecondsSinceEpoch);
        EXPECT_EQ(readBytes(file),
            "{\"cloud:owner:project\":\"2024-03-05T09:07:00.000Z\",\"local:c:\\\\hiša.korvane\":\""
                + formatIso8601Utc(first.value(local)).toUtf8() + "\"}");
    }
    ViewerCardDatesStore again(file);
    // Only the local key is observed, yet the cloud date read from the file comes back too.
    EXPECT_EQ(resultOf(again.observe({ local }, {})), first);
    // Nothing changes: nothing is written (the file, removed, stays away).
    QFile::remove(file);
    EXPECT_EQ(resultOf(again.observe({ local, cloud }, { { cloud, kMarch } })), first);
    EXPECT_FALSE(QFile::exists(file));
    // Another known date replaces the stored one.
    const Instant april{ kMarch.microsecondsSinceEpoch + 86400000000LL * 30, true };
    EXPECT_EQ(resultOf(again.observe({ cloud }, { { cloud, april } })).value(cloud), april);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(entriesOf(folder.path()), QStringList{ u"card-dates-v1.json"_s });
}

// A file that could not be read (here over 2 MiB) is kept as the backup before the dates in
// memory replace it.
TEST(CardDatesStoreTest, UnreadableFileIsKeptAsBackupBeforeItIsReplaced)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(u"card-dates-v1.json"_s);
    // The padding is valid JSON whitespace inside the object, so it is the size alone that makes
    // the file unreadable.
    const QByteArray oversized =
        "{\"local:a\":\"2024-01-01T00:00:00Z\"" + QByteArray(2 * 1024 * 1024, ' ') + "}";
    writeBytes(file, oversized);
    ViewerCardDatesStore store(file);
    const ViewerCardDateMap dates = resultOf(store.observe({ u"local:b"_s }, {}));
    EXPECT_FALSE(dates.contains(u"local:a"_s));
    EXPECT_EQ(readBytes(file + u".bak"_s), oversized);
    EXPECT_TRUE(readBytes(file).startsWith("{\"local:b\":"));
}
