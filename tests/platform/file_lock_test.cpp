#include "platform/file_lock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>

using namespace korvane;

namespace {

std::filesystem::path leasePath(const QTemporaryDir &folder)
{
    return std::filesystem::path(folder.filePath(QStringLiteral("writer.lease")).toStdString());
}

} // namespace

// Two locks of one process on one file: open-file-description locks must exclude each other,
// which classic POSIX record locks would not.
TEST(FileLockTest, SecondLockOfTheSameProcessFailsUntilTheFirstIsGivenBack)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    FileLock first;
    FileLock second;
    ASSERT_EQ(first.tryLock(leasePath(folder)), FileLock::Outcome::locked)
        << first.error().message();
    EXPECT_TRUE(first.isLocked());
    EXPECT_EQ(second.tryLock(leasePath(folder)), FileLock::Outcome::heldElsewhere);
    EXPECT_FALSE(second.isLocked());
    EXPECT_TRUE(second.error());

    first.unlock();
    EXPECT_FALSE(first.isLocked());
    EXPECT_EQ(second.tryLock(leasePath(folder)), FileLock::Outcome::locked);
    EXPECT_EQ(std::filesystem::file_size(leasePath(folder)), 0u) << "the lease file stays empty";
}

TEST(FileLockTest, MovedLockKeepsHoldingAndDestructionGivesItBack)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    FileLock other;
    {
        FileLock first;
        ASSERT_EQ(first.tryLock(leasePath(folder)), FileLock::Outcome::locked);
        FileLock moved = std::move(first);
        EXPECT_TRUE(moved.isLocked());
        EXPECT_EQ(other.tryLock(leasePath(folder)), FileLock::Outcome::heldElsewhere);
    }
    EXPECT_EQ(other.tryLock(leasePath(folder)), FileLock::Outcome::locked);
}

// A file that cannot be opened is a failure of its own, not a lock held by someone else.
TEST(FileLockTest, UnopenableFileFailsWithTheSystemError)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    FileLock lock;
    const auto missing = std::filesystem::path(folder.path().toStdString()) / "missing" / "x.lease";
    EXPECT_EQ(lock.tryLock(missing), FileLock::Outcome::failed);
    EXPECT_EQ(lock.error(), std::errc::no_such_file_or_directory);
    EXPECT_FALSE(lock.isLocked());
}

// The waiting form: a second holder waits while the first holds the file, and takes it the
// moment the first gives it back.
TEST(FileLockTest, WaitingLockTakesTheFileOnceTheHolderGivesItBack)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    FileLock first;
    ASSERT_EQ(first.lock(leasePath(folder)), FileLock::Outcome::locked);
    FileLock second;
    std::future<FileLock::Outcome> waiting =
        std::async(std::launch::async, [&] { return second.lock(leasePath(folder)); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
        << "the second holder waits";
    first.unlock();
    EXPECT_EQ(waiting.get(), FileLock::Outcome::locked);
    FileLock third;
    EXPECT_EQ(third.tryLock(leasePath(folder)), FileLock::Outcome::heldElsewhere);

    FileLock missing;
    EXPECT_EQ(missing.lock(std::filesystem::path(folder.path().toStdString()) / "missing" / "x"),
        FileLock::Outcome::failed);
}
