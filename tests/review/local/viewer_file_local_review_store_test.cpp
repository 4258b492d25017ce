/*
 * Runs the file-backed local review store on a real temporary folder and checks both what it
 * answers and which files it leaves. The fixture's read and write block on the store's futures, so
 * a failed call throws, and storeFailureOf turns that into a ReviewFailure to compare. Between
 * calls the tests damage the folder by hand or list it, to show that a refused call changes no
 * file. Each write names the generation it expects on disk and brings a document of the following
 * one.
 */
#include "local_review_fixtures.h"
#include "review/local/viewer_file_local_review_store.h"
#include "review/review_test_helpers.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using testing::kLocalGuest;
using testing::kLocalProject;
using testing::localDocument;

// waitForFinished rethrows an exception the future stored, so a failed void future throws as well,
// although it has no result to take.
template <typename T>
T resultOf(QFuture<T> future)
{
    future.waitForFinished();
    if constexpr (!std::is_void_v<T>) {
        return future.result();
    }
}

std::optional<ReviewFailure> storeFailureOf(const std::function<void()> &action)
{
    return testing::reviewFailureOf(action);
}

class FileLocalReviewStoreTest : public ::testing::Test
{
protected:
    // Neither nested folder exists at the start, so the first store call has to create the whole
    // path.
    QString root() const { return m_temp.path() + u"/nested/local-review"_s; }
    QString projectFolder() const
    {
        return root() + u'/'
            + ViewerFileLocalReviewStore::projectFolderName(kLocalGuest, kLocalProject);
    }
    // Hidden is needed to list dot files such as .store.lock, which a comparison of the folder
    // before and after a call would otherwise miss.
    QStringList filesIn(const QString &folder, const QString &pattern = u"*"_s) const
    {
        return QDir(folder).entryList(
            { pattern }, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    // Generations are padded with zeros, so the order by name is the order by generation and
    // last() is the newest.
    QStringList snapshots() const { return filesIn(projectFolder(), u"*.json"_s); }
    void write(qint64 expected, const LocalReviewDocument &document)
    {
        resultOf(m_store.compareAndSwap(document, expected, kLocalGuest, kLocalProject));
    }
    std::optional<LocalReviewDocument> read()
    {
        return resultOf(m_store.read(kLocalGuest, kLocalProject));
    }

    // Must stay above m_store: members are built in declaration order, and root() reads this
    // folder's path to build the store.
    QTemporaryDir m_temp;
    ViewerFileLocalReviewStore m_store{ root() };
};

TEST_F(FileLocalReviewStoreTest, TheGuestIsCreatedOnceAndReadBack)
{
    const QString id = resultOf(m_store.localActorId());
    // A random (version 4) UUID in lower case: the third group starts with 4 and the fourth with
    // 8, 9, a or b.
    EXPECT_TRUE(QRegularExpression(
        u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s)
                    .match(id)
                    .hasMatch())
        << id.toStdString();
    // A second store on the same root has to find the first one's identity instead of making its
    // own.
    EXPECT_EQ(resultOf(ViewerFileLocalReviewStore(root()).localActorId()), id);
    EXPECT_EQ(filesIn(root(), u"guest-*"_s), QStringList{ u"guest-"_s + id + u".json"_s });
}

TEST_F(FileLocalReviewStoreTest, AnIdentityThatDoesNotFitItsNameIsRefused)
{
    const QString id = resultOf(m_store.localActorId());
    // Well formed in itself, so the refusal comes from the mismatch with the file's content and
    // not from a bad name.
    const QString other = u"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"_s;
    struct Case
    {
        const char *name;
        std::function<void()> damage;
    };
    const QString file = root() + u"/guest-"_s + id + u".json"_s;
    const QList<Case> cases = {
        { "a second identity",
            [&] { QFile::copy(file, root() + u"/guest-"_s + other + u".json"_s); } },
        { "a name unlike its content",
            [&] { QFile::rename(file, root() + u"/guest-"_s + other + u".json"_s); } },
        { "a content of another kind",
            [&] {
                // Opening for writing empties the file; the new content differs from the valid one
                // in storage_kind alone.
                QFile out(file);
                out.open(QIODevice::WriteOnly);
                out.write(
                    QByteArray(R"({"schema_version":1,"storage_kind":"cloud","local_actor_id":")")
                    + id.toUtf8() + "\"}");
            } },
        { "an identity that is a folder",
            [&] {
                QFile::remove(file);
                QDir().mkpath(file);
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts again from one valid guest file. The store object stays the same, so a
        // refusal also shows that it looks at the disk again instead of answering the id it gave
        // before.
        QDir(root()).removeRecursively();
        QDir().mkpath(root());
        QFile guest(file);
        guest.open(QIODevice::WriteOnly);
        guest.write(
            QByteArray(
                R"({"schema_version":1,"storage_kind":"local_guest_only","local_actor_id":")")
            + id.toUtf8() + "\"}");
        // Closing flushes the bytes, so that a damage step that copies the file gets all of them.
        guest.close();
        c.damage();
        EXPECT_EQ(
            storeFailureOf([&] { resultOf(m_store.localActorId()); }), ReviewFailure::invalidData);
    }
}

TEST_F(FileLocalReviewStoreTest, GenerationsAreNamedInSixteenDigitsAndTheNewestTwoStay)
{
    EXPECT_FALSE(read());
    write(0, localDocument(1));
    ASSERT_EQ(snapshots().size(), 1);
    EXPECT_TRUE(QRegularExpression(u"^0000000000000001-[0-9a-f]{32}\\.json$"_s)
                    .match(snapshots().first())
                    .hasMatch());
    // Generation n is written against n - 1, so the last turn writes 5 expecting 4, after which 1
    // to 3 must be gone.
    for (qint64 generation = 2; generation <= 5; ++generation) {
        write(generation - 1, localDocument(generation, 1));
    }
    const QStringList left = snapshots();
    ASSERT_EQ(left.size(), 2);
    EXPECT_TRUE(left[0].startsWith(u"0000000000000004-"_s));
    EXPECT_TRUE(left[1].startsWith(u"0000000000000005-"_s));
    ASSERT_TRUE(read());
    EXPECT_EQ(read()->toJson(), localDocument(5, 1).toJson());
}

TEST_F(FileLocalReviewStoreTest, AWriteAgainstAnotherGenerationChangesNothing)
{
    for (qint64 generation = 1; generation <= 5; ++generation) {
        write(generation - 1, localDocument(generation));
    }
    const QStringList before = filesIn(projectFolder());
    struct Case
    {
        const char *name;
        qint64 expected;
        qint64 generation;
        ReviewFailure failure;
    };
    // In the first case 5 is what the disk holds, but 7 does not follow 5, so the input itself is
    // wrong. In the second, 4 does follow 3, but the disk is at 5, hence a conflict.
    const QList<Case> cases = {
        { "generation 7 against expected 5", 5, 7, ReviewFailure::invalidInput },
        { "a stale expected generation", 3, 4, ReviewFailure::conflict },
        { "a negative expected generation", -1, 0 + 1, ReviewFailure::invalidInput },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            storeFailureOf([&] { write(c.expected, localDocument(c.generation)); }), c.failure);
        EXPECT_EQ(filesIn(projectFolder()), before);
    }
    // Here 6 follows 5, yet nothing is stored for project-2. The answer is invalidInput and not
    // conflict, so the project is judged before the generations.
    EXPECT_EQ(storeFailureOf([&] {
        resultOf(m_store.compareAndSwap(localDocument(6), 5, kLocalGuest, u"project-2"_s));
    }),
        ReviewFailure::invalidInput);
}

TEST_F(FileLocalReviewStoreTest, ADamagedFolderIsRefusedAndKept)
{
    struct Case
    {
        const char *name;
        std::function<void()> damage;
    };
    // Looked up at each call, because every case writes new files with new names.
    const auto newest = [&] { return projectFolder() + u'/' + snapshots().last(); };
    const QList<Case> cases = {
        { "a hand-edited newest snapshot",
            [&] {
                QFile file(newest());
                file.open(QIODevice::ReadOnly);
                QByteArray bytes = file.readAll();
                file.close();
                // Both texts are equally long, so the file's size cannot give the edit away.
                bytes.replace("ggg", "hhh");
                file.open(QIODevice::WriteOnly | QIODevice::Truncate);
                file.write(bytes);
            } },
        { "an empty newest snapshot", [&] { QFile(newest()).resize(0); } },
        { "nine snapshots",
            [&] {
                // Seven copies beside the two real snapshots make nine. newest() may name an
                // earlier copy on a later turn, which is harmless as all of them hold the same
                // bytes.
                for (int i = 0; i < 7; ++i) {
                    QFile::copy(newest(),
                        projectFolder()
                            + u"/000000000000000%1-%2.json"_s.arg(i).arg(QString(32, u'c')));
                }
            } },
        { "a lock file replaced by a link",
            [&] {
                // The real lock file has to go first, since QFile::link does not replace an
                // existing file.
                QFile::remove(projectFolder() + u"/.store.lock"_s);
                QFile::link(root(), projectFolder() + u"/.store.lock"_s);
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without the folder the project is back at no generation, so the write expecting 0 fits
        // again.
        QDir(projectFolder()).removeRecursively();
        write(0, localDocument(1, 2));
        write(1, localDocument(2, 2));
        c.damage();
        const QStringList before = filesIn(projectFolder());
        EXPECT_EQ(storeFailureOf([&] { read(); }), ReviewFailure::invalidData);
        // Generation 3 against 2 would fit an undamaged folder, so the damage alone causes this
        // refusal.
        EXPECT_EQ(storeFailureOf([&] { write(2, localDocument(3)); }), ReviewFailure::invalidData);
        EXPECT_EQ(filesIn(projectFolder()), before);
    }
}

TEST_F(FileLocalReviewStoreTest, ALeftOverPendingFileGoesWithTheNextWrite)
{
    write(0, localDocument(1));
    // Named for generation 2, the next one to be written, as if that write had stopped halfway.
    const QString pending =
        projectFolder() + u"/0000000000000002-"_s + QString(32, u'd') + u".pending"_s;
    QFile file(pending);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("half a document");
    file.close();
    // The pending file does not count as a generation, so the answer is still 1.
    EXPECT_EQ(read()->generation(), 1);
    write(1, localDocument(2));
    EXPECT_FALSE(QFile::exists(pending));
    EXPECT_EQ(filesIn(projectFolder(), u"*.pending"_s), QStringList());
}

} // namespace
} // namespace korvane
