/*
 * Checks the recent files list from its exact JSON bytes up to the store that keeps it on disk.
 * The store tests each work in a temporary folder of their own: they record entries or toggle
 * favourites, take the list that the returned future yields, and compare it with what lies on
 * disk. Some write the list file by hand first, to see how damaged content is read and kept.
 */
#include "library/viewer_recent_file_json.h"
#include "library/viewer_recent_files_store.h"

#include "store_test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace korvane;
using namespace korvane::testing;
using namespace Qt::StringLiterals;

namespace {

// Only path, name and kind are filled in; a test that needs an origin, cloud ids or a thumbnail
// sets them on the returned entry.
ViewerRecentFileEntry entryFor(const QString &path, const QString &name = u"Hiša"_s)
{
    return { .path = path, .displayName = name, .kind = ViewerRecentFileKind::korvane };
}

class RecentFilesStoreTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a folder
    // that was not created.
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    QString path(const QString &name) const { return m_folder.filePath(name); }

    // Must stay declared before m_store, whose initializer takes this folder's path. Members are
    // destroyed in reverse order, so the store is gone before the folder is removed.
    QTemporaryDir m_folder;
    ViewerRecentFilesStore m_store{ m_folder.path() };
};

} // namespace

TEST(RecentFileJsonTest, WritesTheExactListForm)
{
    // The instant counts microseconds: 1709629620 seconds after the epoch is 09:07:00 on 5 March
    // 2024, and the remaining 123456 becomes the fraction.
    const ViewerRecentFile file{ .path = u"C:\\Projekti\\Hiša.korvane"_s,
        .displayName = u"Hiša"_s,
        .kind = ViewerRecentFileKind::korvane,
        .lastOpenedAt = Instant{ 1709629620123456, true },
        .isFavorite = true,
        .origin = ViewerRecentFileOrigin::korvaneCloud,
        .cloudProjectId = u"p-1"_s };
    // Lines inside the list end in a bare line feed and only the last one in CR LF. Unset optional
    // fields are written as null rather than left out, and the letter š stays unescaped.
    const QByteArray expected = "[\n"
                                "  {\n"
                                "    \"path\": \"C:\\\\Projekti\\\\Hiša.korvane\",\n"
                                "    \"displayName\": \"Hiša\",\n"
                                "    \"kind\": \"korvane\",\n"
                                "    \"lastOpenedAt\": \"2024-03-05T09:07:00.123456Z\",\n"
                                "    \"isFavorite\": true,\n"
                                "    \"origin\": \"korvaneCloud\",\n"
                                "    \"cloudProjectId\": \"p-1\",\n"
                                "    \"cloudOwnerId\": null,\n"
                                "    \"thumbnailPath\": null\n"
                                "  }\n"
                                "]\r\n";
    EXPECT_EQ(viewerRecentFilesFileBytes({ file }), expected);
}

TEST_F(RecentFilesStoreTest, RecordWritesTheListItReturns)
{
    const QList<ViewerRecentFile> files = resultOf(m_store.record(entryFor(path(u"a.korvane"_s))));
    ASSERT_EQ(files.size(), 1);
    // The list handed back, the bytes on disk and a fresh load must all agree.
    EXPECT_EQ(readBytes(m_store.file()), viewerRecentFilesFileBytes(files));
    EXPECT_EQ(resultOf(m_store.load()), files);
    // A first recording leaves nothing else in the folder, neither a backup nor a temporary file.
    EXPECT_EQ(entriesOf(m_folder.path()), QStringList{ u"recent_files.json"_s });
}

// A path equal but for letter case replaces its entry: the new spelling is kept, and the
// favourite mark, origin, cloud ids and thumbnail carry over when not given again.
TEST_F(RecentFilesStoreTest, SamePathInOtherCaseReplacesTheEntryAndKeepsWhatItCarried)
{
    ViewerRecentFileEntry first = entryFor(path(u"Hiša.korvane"_s));
    first.origin = ViewerRecentFileOrigin::korvaneCloud;
    first.cloudProjectId = u"p-1"_s;
    first.cloudOwnerId = u"o-1"_s;
    first.thumbnailPng = QByteArray("png bytes");
    resultOf(m_store.record(first));
    resultOf(m_store.toggleFavorite(path(u"Hiša.korvane"_s)));

    // Only the file name changes case, and it holds Š, so a comparison that folds ASCII letters
    // alone would leave two entries.
    const QString other = path(u"HIŠA.KORVANE"_s);
    const QList<ViewerRecentFile> files = resultOf(m_store.record(entryFor(other, u"Nova"_s)));
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].path, other);
    EXPECT_EQ(files[0].displayName, u"Nova"_s);
    EXPECT_TRUE(files[0].isFavorite);
    EXPECT_EQ(files[0].origin, ViewerRecentFileOrigin::korvaneCloud);
    EXPECT_EQ(files[0].cloudProjectId, u"p-1"_s);
    EXPECT_EQ(files[0].cloudOwnerId, u"o-1"_s);
    ASSERT_TRUE(files[0].thumbnailPath);
    // The picture is not moved: the entry still points to the file derived from the first
    // spelling, although its own path now has the new one.
    EXPECT_EQ(*files[0].thumbnailPath, m_store.thumbnailFile(path(u"Hiša.korvane"_s)));
    EXPECT_EQ(readBytes(*files[0].thumbnailPath), "png bytes");
}

TEST_F(RecentFilesStoreTest, TwentyFavouritesLeaveNoRoomForANewFile)
{
    // Each file is marked right after it is recorded, so all twenty places are held by favourites
    // before the next file arrives.
    for (int i = 0; i < 20; ++i) {
        const QString file = path(u"f%1.korvane"_s.arg(i));
        resultOf(m_store.record(entryFor(file)));
        resultOf(m_store.toggleFavorite(file));
    }
    // The new file is not a favourite, so twenty entries that are all marked mean it was left out
    // and no favourite was pushed out for it.
    const QList<ViewerRecentFile> files = resultOf(m_store.record(entryFor(path(u"new.jpg"_s))));
    EXPECT_EQ(files.size(), 20);
    for (const ViewerRecentFile &file : files) {
        EXPECT_TRUE(file.isFavorite);
    }
}

// One field of the wrong type makes the whole list unreadable; the next recording keeps the
// damaged file as the backup instead of losing it. A missing mark only drops its entry.
TEST_F(RecentFilesStoreTest, DamagedListReadsEmptyAndIsKeptAsBackup)
{
    // The mark is the string "true" where a boolean belongs; the other fields are well formed.
    const QByteArray wrongType =
        R"([{"path":"/a","displayName":"A","kind":"image","lastOpenedAt":"2024-01-01T00:00:00Z","isFavorite":"true"}])";
    writeBytes(m_store.file(), wrongType);
    EXPECT_TRUE(resultOf(m_store.load()).isEmpty());
    resultOf(m_store.record(entryFor(path(u"b.korvane"_s))));
    // Byte equality shows the backup is the damaged file itself, not a rewritten form of the empty
    // list that was read from it.
    EXPECT_EQ(readBytes(m_store.file() + u".bak"_s), wrongType);

    // Of the three entries, /a has no favourite mark and /b has an unknown kind, so both are
    // dropped. /c has both in order, and its unknown origin is read as local instead of costing
    // the entry.
    writeBytes(m_store.file(),
        R"([{"path":"/a","displayName":"A","kind":"image","lastOpenedAt":"2024-01-01T00:00:00Z","origin":"elsewhere"},
            {"path":"/b","displayName":"B","kind":"video","lastOpenedAt":"2024-01-01T00:00:00Z","isFavorite":false},
            {"path":"/c","displayName":"C","kind":"image","lastOpenedAt":"2024-01-01T00:00:00Z","isFavorite":false,"origin":"elsewhere"}])");
    const QList<ViewerRecentFile> files = resultOf(m_store.load());
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].path, u"/c"_s);
    EXPECT_EQ(files[0].origin, ViewerRecentFileOrigin::local);
}

TEST_F(RecentFilesStoreTest, TogglingAnUnknownPathWritesNothing)
{
    // The result is an empty list, not a failure, and no list file is created for it.
    EXPECT_TRUE(resultOf(m_store.toggleFavorite(path(u"none.korvane"_s))).isEmpty());
    EXPECT_FALSE(QFile::exists(m_store.file()));
}

// A mutation that fails (the thumbnails folder cannot be made) reaches its caller and does not
// stop the next one; the list is not written without its thumbnail.
TEST_F(RecentFilesStoreTest, FailedMutationDoesNotBlockTheNext)
{
    // A plain file takes the folder's name, so creating the folder fails; only a recording that
    // brings a picture runs into this.
    writeBytes(path(u"thumbnails"_s), "a file where the folder belongs");
    ViewerRecentFileEntry withPicture = entryFor(path(u"a.korvane"_s));
    withPicture.thumbnailPng = QByteArray("png");
    // Both recordings are requested before either outcome is looked at, so the second is already
    // under way or waiting when the first one's failure is read.
    QFuture<QList<ViewerRecentFile>> failing = m_store.record(withPicture);
    QFuture<QList<ViewerRecentFile>> next = m_store.record(entryFor(path(u"b.korvane"_s)));
    EXPECT_TRUE(failureOf(failing));
    const QList<ViewerRecentFile> files = resultOf(next);
    // Only b is listed: the failed recording left no entry for a behind.
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].path, path(u"b.korvane"_s));
}
