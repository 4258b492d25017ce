#include "base/files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

namespace korvane {
namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Caps the size of files this process may write, as a full disk would, and restores it.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN); // fail the write instead of the process
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = SIG_DFL;
};

// A write that runs out of room part way must fail and leave the earlier file whole, never a
// cut-off copy renamed over it.
TEST(AtomicWriteTest, WriteCutShortByTheFileSizeLimitKeepsTheOldFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("settings.json"));
    const QByteArray old("{\"kept\":true}");
    writeFileAtomically(path, old);

    const QByteArray larger(8000, 'x'); // smaller than a write buffer: lost only at the flush
    {
        FileSizeLimit limit(1024);
        EXPECT_THROW(writeFileAtomically(path, larger), FileException);
    }
    EXPECT_EQ(readAll(path), old);

    writeFileAtomically(path, larger);
    EXPECT_EQ(readAll(path), larger);
}

QStringList folderEntries(const QTemporaryDir &folder)
{
    return QDir(folder.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
}

struct BackupCase
{
    const char *name;
    AtomicBackup backup;
    QStringList entriesAfter; // besides the target
};

// Each backup rule replaces the content through the named temporary file, which is gone after.
TEST(AtomicWriteTest, ReplacesThroughTheNamedTemporaryFileUnderEveryBackupRule)
{
    const BackupCase cases[] = {
        { "none", AtomicBackup::none, {} },
        { "copy", AtomicBackup::copy, { QStringLiteral("list.json.bak") } },
        { "set aside", AtomicBackup::setAside, {} },
    };
    for (const BackupCase &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("list.json"));
        writeFileAtomically(path, "old");
        writeFileAtomically(path, "new",
            AtomicWriteOptions{
                .temporaryPath = path + QStringLiteral(".tmp"), .backup = c.backup });
        EXPECT_EQ(readAll(path), "new");
        QStringList expected = c.entriesAfter;
        expected.append(QStringLiteral("list.json"));
        expected.sort();
        EXPECT_EQ(folderEntries(folder), expected);
        if (c.backup == AtomicBackup::copy) {
            EXPECT_EQ(readAll(path + QStringLiteral(".bak")), "old");
        }
    }
}

TEST(AtomicWriteTest, WriteIfAbsentKeepsAnExistingFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("image.jpg"));
    const AtomicWriteOptions ifAbsent{ .onlyIfAbsent = true };
    writeFileAtomically(path, "first", ifAbsent);
    writeFileAtomically(path, "second", ifAbsent);
    EXPECT_EQ(readAll(path), "first");
    EXPECT_EQ(folderEntries(folder), QStringList{ QStringLiteral("image.jpg") });
}

// A write that fails once its temporary file exists leaves the earlier content readable and
// no temporary file behind: the file cannot be written whole, or the old file cannot step aside
// (a folder squats on the backup's name).
TEST(AtomicWriteTest, FailureAfterTheTemporaryFileKeepsTheOldContentAndNoTemporary)
{
    for (const bool blockedBackup : { false, true }) {
        SCOPED_TRACE(blockedBackup ? "backup blocked" : "write cut short");
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("list.json"));
        writeFileAtomically(path, "old");
        const AtomicWriteOptions options{ .temporaryPath = path + QStringLiteral(".7-1.tmp"),
            .backup = AtomicBackup::setAside };
        if (blockedBackup) {
            ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("list.json.bak/inside")));
            EXPECT_THROW(writeFileAtomically(path, "new", options), FileException);
        } else {
            FileSizeLimit limit(1024);
            EXPECT_THROW(writeFileAtomically(path, QByteArray(8000, 'x'), options), FileException);
        }
        EXPECT_EQ(readAll(path), "old");
        EXPECT_FALSE(QFile::exists(options.temporaryPath));
    }
}

// The temporary file is always a new file: a link placed at its name is removed, not written
// through, and a file left there by a write that was cut off is replaced.
TEST(AtomicWriteTest, CreatesTheTemporaryFileNewNeverThroughAnExistingName)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("list.json"));
    const QString temporary = path + QStringLiteral(".tmp");
    const QString elsewhere = folder.filePath(QStringLiteral("elsewhere.txt"));
    writeFileAtomically(elsewhere, "kept");
    for (const bool link : { true, false }) {
        SCOPED_TRACE(link ? "a link" : "a stale file");
        if (link) {
            ASSERT_TRUE(QFile::link(elsewhere, temporary));
        } else {
            writeFileAtomically(temporary, "stale");
        }
        writeFileAtomically(path, "new", AtomicWriteOptions{ .temporaryPath = temporary });
        EXPECT_EQ(readAll(path), "new");
        EXPECT_EQ(readAll(elsewhere), "kept");
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(temporary));
    }
}

// Only a target held by another process under Windows is tried again; the same numbers from
// POSIX, and other Windows failures, fail at once.
TEST(AtomicWriteTest, TriesARenameAgainOnlyWhileTheTargetIsHeld)
{
    struct Case
    {
        const char *name;
        OsError failure;
        int failures; // before the rename goes through
        bool written;
        int renames;
        std::chrono::milliseconds waited;
    };
    const std::chrono::milliseconds none{ 0 };
    const Case cases[] = {
        { "sharing violation, then through", OsError::windows(32), 2, true, 3,
            std::chrono::milliseconds(30) },
        { "access denied, then through", OsError::windows(5), 1, true, 2,
            std::chrono::milliseconds(10) },
        { "lock violation throughout", OsError::windows(33), 9, false, 3,
            std::chrono::milliseconds(30) },
        { "file not found", OsError::windows(2), 1, false, 1, none },
        { "POSIX 32 (a broken pipe)", OsError::posix(32), 1, false, 1, none },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("receipt.json"));
        writeFileAtomically(path, "old");
        int renames = 0;
        std::chrono::milliseconds waited{ 0 };
        AtomicWriteOptions options;
        options.renameRetry = { 3, std::chrono::milliseconds(10),
            [&](std::chrono::milliseconds delay) { waited += delay; } };
        options.rename = [&](const QString &from, const QString &to) -> std::optional<OsError> {
            if (++renames <= c.failures) {
                return c.failure;
            }
            return QFile::remove(to) && QFile::rename(from, to) ? std::nullopt
                                                                : std::optional(OsError::posix(5));
        };
        if (c.written) {
            writeFileAtomically(path, "new", options);
        } else {
            EXPECT_THROW(writeFileAtomically(path, "new", options), FileException);
        }
        EXPECT_EQ(readAll(path), c.written ? "new" : "old");
        EXPECT_EQ(renames, c.renames);
        EXPECT_EQ(waited, c.waited);
        EXPECT_EQ(folderEntries(folder), QStringList{ QStringLiteral("receipt.json") });
    }
}

} // namespace
} // namespace korvane
