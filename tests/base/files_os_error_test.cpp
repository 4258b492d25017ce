#include "base/files.h"
#include "base/os_error.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>

#include <gtest/gtest.h>

using namespace korvane;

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
    const QString missing = dir.filePath(QStringLiteral("missing"));

    struct Case
    {
        const char *name;
        std::function<void()> operation;
        std::optional<OsError> expected;
    };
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
    errno = ENOENT;
    clearLastOsError();
    EXPECT_EQ(lastOsError(), std::nullopt);
    EXPECT_EQ(FileException(FileFailure::readFailed, QStringLiteral("x")).osError(), std::nullopt);
}
