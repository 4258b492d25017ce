/*
 * Checks how the home page's section preferences are saved and loaded, one JSON file per account
 * scope, with a separate scope when there is no account. Loading tries the scope's file, then its
 * .bak backup, then falls back to the defaults. The tests damage or replace these files directly
 * between calls to see which of the three is used.
 */
#include "library/viewer_home_section_store.h"

#include "store_test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace korvane;
using namespace korvane::testing;
using namespace Qt::StringLiterals;

namespace {

// Must differ from the defaults, or the tests could not tell a file that was read from the
// fallback.
const ViewerHomeSectionPreferences kChosen =
    ViewerHomeSectionPreferences()
        .withExpanded(ViewerHomeSection::teams, true)
        .withSort(ViewerHomeSection::local, ViewerProjectSort::nameDescending)
        .withUnorganizedSort(ViewerProjectSort::oldestFirst);

class HomeSectionStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    QTemporaryDir m_folder;
    // Declared after the folder because its initializer uses the folder's path.
    ViewerHomeSectionStore m_store{ m_folder.path(), u"DEV"_s };
};

} // namespace

TEST_F(HomeSectionStoreTest, SavedPreferencesComeBackInTheirOwnScopeOnly)
{
    resultOf(m_store.save(u"account-1"_s, kChosen));
    EXPECT_EQ(resultOf(m_store.load(u"account-1"_s)), kChosen);
    EXPECT_EQ(resultOf(m_store.load(std::nullopt)), ViewerHomeSectionPreferences());
    EXPECT_NE(m_store.fileOf(std::nullopt), m_store.fileOf(u"account-1"_s));
    // The folder holds the scope's file only: no backup, no temporary file.
    EXPECT_EQ(
        entriesOf(m_folder.path()), QStringList{ m_store.scopeOf(u"account-1"_s) + u".json"_s });
    const QByteArray expected = R"({"schemaVersion":1,"scope":")"
        + m_store.scopeOf(u"account-1"_s).toUtf8()
        + R"(","sections":{"cloud":false,"teams":true,"local":false},"sorting":{"cloud":"newestFirst","teams":"newestFirst","local":"nameDescending","unorganized":"oldestFirst"}})";
    EXPECT_EQ(readBytes(m_store.fileOf(u"account-1"_s)), expected);
}

// One way to spoil a file: damage receives the valid bytes and returns what is written in their
// place.
struct RejectedFile
{
    const char *name;
    std::function<QByteArray(const QByteArray &valid)> damage;
};

// A file failing a check is passed over for the backup, and without one for the defaults.
TEST_F(HomeSectionStoreTest, FilesFailingAChecksAreSkippedForTheBackup)
{
    resultOf(m_store.save(u"a"_s, kChosen));
    const QString file = m_store.fileOf(u"a"_s);
    const QByteArray valid = readBytes(file);
    const RejectedFile cases[] = {
        { "foreign scope", [&](const QByteArray &) { return readBytes(m_store.fileOf(u"b"_s)); } },
        { "4,097 bytes",
            [](const QByteArray &bytes) { return bytes + QByteArray(4097 - bytes.size(), ' '); } },
        { "teams as text",
            [](const QByteArray &bytes) {
                // Copied first, because replace changes the array in place and the parameter is
                // const.
                return QByteArray(bytes).replace("\"teams\":true", "\"teams\":\"true\"");
            } },
    };
    // Has to be saved before the loop, since the foreign scope case reads this file when its
    // function is called.
    resultOf(m_store.save(u"b"_s, ViewerHomeSectionPreferences()));
    for (const RejectedFile &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray damaged = c.damage(valid);
        writeBytes(file, damaged);
        // Removes the valid backup left by the previous case, so the first load finds nothing
        // usable and returns the defaults.
        QFile::remove(file + u".bak"_s);
        EXPECT_EQ(resultOf(m_store.load(u"a"_s)), ViewerHomeSectionPreferences());
        writeBytes(file + u".bak"_s, valid);
        EXPECT_EQ(resultOf(m_store.load(u"a"_s)), kChosen);
    }
    // Exactly 4,096 bytes still read.
    writeBytes(file, valid + QByteArray(4096 - valid.size(), ' '));
    QFile::remove(file + u".bak"_s);
    EXPECT_EQ(resultOf(m_store.load(u"a"_s)), kChosen);
}

// Unlike a value of the wrong type, an unknown sort name does not reject the file: the expanded
// section and the unorganized sort are kept.
TEST_F(HomeSectionStoreTest, AnUnknownSortNameReadsAsNewestFirstForItsKeyAlone)
{
    resultOf(m_store.save(std::nullopt, kChosen));
    const QString file = m_store.fileOf(std::nullopt);
    writeBytes(file,
        readBytes(file).replace("\"local\":\"nameDescending\"", "\"local\":\"nameAscendingX\""));
    EXPECT_EQ(resultOf(m_store.load(std::nullopt)),
        kChosen.withSort(ViewerHomeSection::local, ViewerProjectSort::newestFirst));
}

// A save that fails reaches its caller, and the next save still runs.
TEST_F(HomeSectionStoreTest, FailedSaveDoesNotBlockTheNext)
{
    QDir().mkpath(m_store.fileOf(u"a"_s) + u".bak/inside"_s); // the backup's name is taken
    // Both saves are requested before either is waited for, so the second is already asked for
    // when the first one's failure is read.
    QFuture<void> failing = m_store.save(u"a"_s, kChosen);
    QFuture<void> next = m_store.save(u"b"_s, kChosen);
    EXPECT_TRUE(failureOf(failing));
    EXPECT_FALSE(failureOf(next));
    EXPECT_EQ(resultOf(m_store.load(u"b"_s)), kChosen);
}
