/*
 * Checks opening, reading and resolving files against a real temporary folder that holds one entry
 * of each kind: file, folder, links to both, and a named pipe. The fixture builds that tree anew
 * for each test, so a test may grow a file without disturbing the others. Expected paths are all
 * built from the fixture's folder.
 */
#include "platform/regular_file.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace korvane::regular_file_test {

namespace fs = std::filesystem;

class RegularFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The temporary folder may itself be reached through a link. Resolved paths are compared
        // with paths below this one, so it has to be free of links from the start.
        folder = fs::canonical(dir.path().toStdString());
        write(folder / "request.json", "0123456789");
        fs::create_directory(folder / "real");
        write(folder / "real" / "inside.json", "inside");
        fs::create_symlink(folder / "request.json", folder / "link.json");
        fs::create_directory_symlink(folder / "real", folder / "linked-folder");
        // Opening a pipe for reading normally blocks until a writer comes, so this entry also
        // shows that open() does not wait on it.
        ASSERT_EQ(::mkfifo((folder / "pipe.json").c_str(), 0600), 0);
    }

    static void write(const fs::path &path, const std::string &bytes)
    {
        // Appending lets one helper both create a file and grow it later in place. The temporary
        // stream closes at the end of the statement, so the bytes are written out before the test
        // goes on.
        std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
    }

    QTemporaryDir dir;
    fs::path folder;
};

TEST_F(RegularFileTest, OpensOnlyARegularFileReachedWithoutALinkAtItsName)
{
    struct Case
    {
        const char *name;
        RegularFile::Outcome outcome;
        FileEntryType type;
    };
    // A path that runs through a file, as in the last row, counts as missing and not as an error.
    const Case cases[] = {
        { "request.json", RegularFile::Outcome::opened, FileEntryType::regularFile },
        { "link.json", RegularFile::Outcome::notRegular, FileEntryType::other },
        { "pipe.json", RegularFile::Outcome::notRegular, FileEntryType::other },
        { "real", RegularFile::Outcome::notRegular, FileEntryType::other },
        { "missing.json", RegularFile::Outcome::notRegular, FileEntryType::missing },
        { "request.json/inside", RegularFile::Outcome::notRegular, FileEntryType::missing },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RegularFile file;
        EXPECT_EQ(file.open(folder / c.name), c.outcome);
        EXPECT_EQ(file.isOpen(), c.outcome == RegularFile::Outcome::opened);
        FileEntryType type = FileEntryType::missing;
        EXPECT_FALSE(fileEntryTypeOf(folder / c.name, type));
        EXPECT_EQ(type, c.type);
    }
}

TEST_F(RegularFileTest, TakesSizeAndTimeFromTheOpenFileAndReadsNoFurtherThanAsked)
{
    RegularFile file;
    ASSERT_EQ(file.open(folder / "request.json"), RegularFile::Outcome::opened);
    EXPECT_EQ(file.size(), 10u);
    struct stat status = {};
    ASSERT_EQ(::stat((folder / "request.json").c_str(), &status), 0);
    EXPECT_EQ(file.modifiedMicroseconds(),
        std::int64_t(status.st_mtim.tv_sec) * 1000000 + status.st_mtim.tv_nsec / 1000);

    // The file grows after the open: the read still stops at its limit.
    write(folder / "request.json", "abcdefghij");
    std::string bytes;
    // The file now holds 20 bytes. Both reads start at its beginning and replace what the string
    // held: the first stops after 15, the second returns all 20.
    EXPECT_FALSE(file.read(15, bytes));
    EXPECT_EQ(bytes, "0123456789abcde");
    EXPECT_FALSE(file.read(100, bytes));
    EXPECT_EQ(bytes, "0123456789abcdefghij");
    EXPECT_EQ(file.size(), 10u); // as it was when opened
}

TEST_F(RegularFileTest, ResolvesAFileReachedThroughALinkedFolderToWhereItLies)
{
    RegularFile file;
    // Only a link at the last name is refused; a linked folder on the way is followed.
    ASSERT_EQ(file.open(folder / "linked-folder" / "inside.json"), RegularFile::Outcome::opened);
    fs::path resolved;
    EXPECT_FALSE(file.resolvedPath(resolved));
    EXPECT_EQ(resolved, folder / "real" / "inside.json");
    EXPECT_FALSE(resolvePath(folder / "linked-folder", resolved));
    EXPECT_EQ(resolved, folder / "real");
    EXPECT_FALSE(resolvePath(folder / "real" / "." / "inside.json", resolved));
    EXPECT_EQ(resolved, folder / "real" / "inside.json");
    EXPECT_TRUE(resolvePath(folder / "missing", resolved));
}

} // namespace korvane::regular_file_test
