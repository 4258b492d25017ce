/*
 * Checks file writes, renames and folder creation against a real temporary folder. Each function
 * returns an error value that is false on success, so ASSERT_FALSE reads as "no error" throughout.
 * The tests follow the usual replacement sequence: write a pending file in full, then rename it
 * over the target.
 */
#include "platform/durable_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace korvane;

namespace {

// Gives a marker text for a file that cannot be opened, so a missing file is not mistaken for an
// empty one.
QByteArray contentOf(const std::filesystem::path &path)
{
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

TEST(DurableFileTest, WritesReplacesAndRenamesOverAnExistingFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::filesystem::path root(folder.path().toStdString());
    const std::string first = "first content";
    // 3 MiB + 7 is 3145735 bytes, long enough to show that large content arrives complete, down to
    // an uneven tail.
    const std::string second(3 * 1024 * 1024 + 7, 'x');

    ASSERT_FALSE(writeFileDurably(root / "a.pending", first.data(), first.size()));
    ASSERT_FALSE(writeFileDurably(root / "b.pending", second.data(), second.size()));
    EXPECT_EQ(contentOf(root / "a.pending"), QByteArray::fromStdString(first));
    ASSERT_FALSE(renameDurably(root / "a.pending", root / "target"));
    // The first rename creates the target, this one has to replace an existing file. Both pending
    // names are gone afterwards.
    ASSERT_FALSE(renameDurably(root / "b.pending", root / "target"));
    EXPECT_EQ(contentOf(root / "target"), QByteArray::fromStdString(second));
    EXPECT_FALSE(std::filesystem::exists(root / "a.pending"));
    EXPECT_FALSE(std::filesystem::exists(root / "b.pending"));

    // Writing again truncates what was there.
    ASSERT_FALSE(writeFileDurably(root / "target", first.data(), first.size()));
    // The target held over 3 MiB before, so leftover bytes behind the short content would show up
    // here.
    EXPECT_EQ(contentOf(root / "target"), QByteArray::fromStdString(first));
}

TEST(DurableFileTest, CreatesMissingFoldersAndAcceptsExistingOnes)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::filesystem::path root(folder.path().toStdString());
    EXPECT_FALSE(createFoldersDurably(root / "a" / "b" / "c"));
    EXPECT_TRUE(std::filesystem::is_directory(root / "a" / "b" / "c"));
    EXPECT_FALSE(createFoldersDurably(root / "a" / "b"));
    ASSERT_FALSE(writeFileDurably(root / "file", "x", 1));
    // Folders that already exist are no error, but a plain file in the place of a parent folder
    // is.
    EXPECT_TRUE(createFoldersDurably(root / "file" / "below")) << "a file is in the way";
}

TEST(DurableFileTest, ReportsTheSystemErrorOfEachStep)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::filesystem::path root(folder.path().toStdString());
    // A write does not create missing parent folders; the caller has to do that first.
    EXPECT_EQ(
        writeFileDurably(root / "missing" / "file", "x", 1), std::errc::no_such_file_or_directory);
    EXPECT_EQ(
        renameDurably(root / "absent", root / "target"), std::errc::no_such_file_or_directory);
}
