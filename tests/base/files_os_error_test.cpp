/*
 * Provokes file operations that must fail and compares the system error carried by the
 * FileException with the one expected for that cause. A failing call goes as a closure to
 * osErrorOfFailure, which turns the throw into a value that EXPECT_EQ can compare. Expected values
 * are chosen per platform, because Windows error codes and errno values are separate number
 * spaces. The last tests cover the opposite side: folders that already exist raise nothing, and an
 * exception built with no system error pending carries none.
 */
#include "base/files.h"
#include "base/os_error.h"
#include "support/refusing_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>

#include <gtest/gtest.h>

using namespace korvane;
using namespace Qt::StringLiterals;

namespace {

// What the system reports for a path whose folder does not exist.
OsError missingFolderError()
{
#ifdef _WIN32
    return OsError::windows(3); // ERROR_PATH_NOT_FOUND
#else
    return OsError::posix(ENOENT);
#endif
}

// Nullopt has two meanings here: the exception carried no system error, or nothing was thrown. The
// added failure tells them apart, so a row can't pass merely because its operation succeeded.
// Exceptions of other types are not caught and fail the test in the framework.
std::optional<OsError> osErrorOfFailure(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const FileException &error) {
        return error.osError();
    }
    ADD_FAILURE() << "expected a FileException";
    return std::nullopt;
}

} // namespace

TEST(FilesOsErrorTest, FailedFileOperationsCarryTheSystemsError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plainFile = dir.filePath(QStringLiteral("plain"));
    writeFileAtomically(plainFile, "x");
    // Only the name is formed; the folder is never created, so a path below it has no parent.
    const QString missing = dir.filePath(QStringLiteral("missing"));

    struct Case
    {
        const char *name;
        std::function<void()> operation;
        std::optional<OsError> expected;
    };
    // The closures hold the local paths by reference and run in the loop below, while those locals
    // still live. Below a plain file the expected error is ENOTDIR rather than ENOENT, since
    // "plain" exists but can't be walked through as a folder.
    const Case cases[] = {
        { "write into a missing folder",
            [&] { writeFileAtomically(joinPath(missing, QStringLiteral("a.json")), "{}"); },
            missingFolderError() },
        { "folder under a missing parent",
            [&] { createPrivateTempDir(QStringLiteral("pkg-"), missing); }, missingFolderError() },
#ifndef _WIN32
        { "write below a plain file",
            [&] { writeFileAtomically(joinPath(plainFile, QStringLiteral("a.json")), "{}"); },
            OsError::posix(ENOTDIR) },
        { "folders below a plain file",
            [&] { createFolders(joinPath(plainFile, QStringLiteral("a"), QStringLiteral("b"))); },
            OsError::posix(ENOTDIR) },
#endif
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(osErrorOfFailure(row.operation), row.expected);
    }
}

#ifndef _WIN32
TEST(FilesOsErrorTest, AFolderThatRefusesNewFilesGivesItsRefusalNotAMissingFile)
{
    using korvane::testing::RefusingFolder;
    using Way = RefusingFolder::Way;
    const struct
    {
        const char *name;
        Way way;
        OsError expected;
    } refusals[] = {
        { "a read-only folder", Way::readOnly, OsError::posix(EACCES) },
        { "an immutable folder", Way::immutable, OsError::posix(EPERM) },
    };
    const struct
    {
        const char *name;
        std::function<void(const QDir &folder)> write;
    } writes[] = {
        { "a plain replacement",
            [](const QDir &folder) {
                writeFileAtomically(folder.filePath(u"recent.json"_s), "{}");
            } },
        { "a replacement with options",
            [](const QDir &folder) {
                writeFileAtomically(folder.filePath(u"recent.json"_s), "{}",
                    AtomicWriteOptions{ .backup = AtomicBackup::copy });
            } },
        { "a new file only when absent",
            [](const QDir &folder) {
                writeFileAtomically(folder.filePath(u"new.json"_s), "{}",
                    AtomicWriteOptions{ .onlyIfAbsent = true });
            } },
    };
    int checked = 0;
    for (const auto &refusal : refusals) {
        for (const auto &write : writes) {
            SCOPED_TRACE(std::string(refusal.name) + ", " + write.name);
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            // Written before the folder starts refusing. The two recent.json writes therefore meet
            // an existing target, while new.json is still absent, so onlyIfAbsent can't be what
            // stops the third write.
            writeFileAtomically(dir.filePath(QStringLiteral("recent.json")), "[]");
            // Declared after dir and so destroyed before it, ahead of the removal of the temporary
            // folder.
            const RefusingFolder folder(dir.path(), refusal.way);
            // Some accounts can write despite the read-only mode, and the immutable way may not be
            // available, so a combination that doesn't refuse is passed over instead of failing.
            if (!folder.refuses()) {
                continue;
            }
            EXPECT_EQ(osErrorOfFailure([&] { write.write(QDir(dir.path())); }), refusal.expected);
            ++checked;
        }
    }
    // With two refusals and three writes, up to six combinations count. One is enough for a pass;
    // the test is reported as skipped only when none could be checked.
    if (checked == 0) {
        GTEST_SKIP() << "no folder refuses new files here (run as administrator without chattr)";
    }
}
#endif

TEST(FilesOsErrorTest, FoldersAreMadeWithTheirParentsOnce)
{
    QTemporaryDir dir;
    const QString nested = joinPath(dir.path(), QStringLiteral("a"), QStringLiteral("b"));
    createFolders(nested);
    createFolders(nested); // already there
    EXPECT_TRUE(QFileInfo(nested).isDir());
}

TEST(FilesOsErrorTest, NoErrorWhereTheSystemReportedNone)
{
    // A stale error is planted first, so the nullopt below shows that clearing works and not that
    // errno happened to be zero.
    errno = ENOENT;
    clearLastOsError();
    EXPECT_EQ(lastOsError(), std::nullopt);
    EXPECT_EQ(FileException(FileFailure::readFailed, QStringLiteral("x")).osError(), std::nullopt);
}
