/*
 * Checks the small JSON file that records which build last ran for a user: its keys and their
 * order, its replacement, and what happens when it cannot be written. The tests write through the
 * store under a temporary folder and read the result back from a path spelled out here. Failures
 * are expected as a FileException, with whatever was on disk before left as it was.
 */
#include "shell/viewer_build_identity_store.h"

#include "base/files.h"
#include "base/instant.h"
#include "build_constants.h"
#include "platform/app_paths.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvane;
using namespace Qt::StringLiterals;

namespace {

// 2026-03-05T13:07:09.250Z
const Instant kWrittenAt = Instant::fromMilliseconds(1772716029250);

// Takes the local data folder directly instead of reading the environment, so a test stays inside
// its temporary folder.
AppPaths pathsUnder(const QString &localAppData)
{
    return AppPaths(PathPolicy::portable(), localAppData);
}

// Spelled out as text and not asked from AppPaths, so a change of the folder layout there makes
// these tests fail.
QString identityPath(const QString &localAppData)
{
    return localAppData + u"/Ostrel/KorvaneViewerDev/build-identity.json"_s;
}

// A file that is missing or cannot be opened gives the same empty result as an empty one, so the
// first test checks for content before it parses.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(ViewerBuildIdentityStoreTest, WritesNineKeysInOrderEndingInLineFeed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // This only builds a name. The folder does not exist yet, so the store has to create it
    // together with the folders below it.
    const QString localAppData = dir.filePath(u"Local"_s);
    ViewerBuildIdentityStore::writeCurrent(pathsUnder(localAppData), kWrittenAt);

    const QByteArray text = readAll(identityPath(localAppData));
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.endsWith("}\n"));
    const Json value = parseJson(text);
    // The expected order is not alphabetical, so the comparison holds only if both the writer and
    // the parsed value keep the keys in file order.
    std::vector<std::string> keys;
    for (const auto &item : value.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys,
        (std::vector<std::string>{ "schemaVersion", "appId", "displayName", "channel", "version",
            "buildNumber", "sourceCommit", "releaseIdentity", "writtenAt" }));
    EXPECT_EQ(value["schemaVersion"], 1);
    EXPECT_EQ(qStringFromJson(value["appId"]), build::appId());
    EXPECT_EQ(qStringFromJson(value["displayName"]), build::displayName());
    EXPECT_EQ(qStringFromJson(value["channel"]), build::channel());
    EXPECT_EQ(qStringFromJson(value["version"]), build::version());
    EXPECT_EQ(value["buildNumber"], build::buildNumber);
    // The commit differs from build to build, so its form is checked and not its value: exactly 40
    // lower-case hexadecimal digits.
    EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{40}$"_s)
                    .match(qStringFromJson(value["sourceCommit"]))
                    .hasMatch());
    EXPECT_EQ(value["releaseIdentity"], true);
    // The time is written in UTC with its milliseconds: the 250 at the end of 1772716029250
    // appears as .250Z.
    EXPECT_EQ(qStringFromJson(value["writtenAt"]), u"2026-03-05T13:07:09.250Z"_s);
}

TEST(ViewerBuildIdentityStoreTest, ReplacesAnEarlierFileLeavingNothingBeside)
{
    QTemporaryDir dir;
    const QString localAppData = dir.path();
    // The first write carries the start of 1970, so finding the 2026 time afterwards proves that
    // the second write took its place.
    ViewerBuildIdentityStore::writeCurrent(pathsUnder(localAppData), Instant::fromMilliseconds(0));
    ViewerBuildIdentityStore::writeCurrent(pathsUnder(localAppData), kWrittenAt);

    EXPECT_TRUE(readAll(identityPath(localAppData)).contains("2026-03-05T13:07:09.250Z"));
    // Files and folders are both listed, so a temporary file left next to the target would show up
    // as a second entry.
    EXPECT_EQ(QDir(localAppData + u"/Ostrel/KorvaneViewerDev"_s)
                  .entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
        QStringList{ ViewerBuildIdentityStore::fileName() });
}

// Removing the old file first and renaming after would lose it when the rename fails; the
// store replaces in one step. A non-empty folder in the file's place cannot be replaced,
// even by root, so the write fails and what was there stays.
TEST(ViewerBuildIdentityStoreTest, FailedReplaceKeepsWhatWasThere)
{
    QTemporaryDir dir;
    const QString target = identityPath(dir.path());
    // Creates a folder that bears the file's own name; the file put inside next makes it
    // non-empty.
    ASSERT_TRUE(QDir().mkpath(target));
    writeFileAtomically(target + u"/kept.txt"_s, "old");

    EXPECT_THROW(
        ViewerBuildIdentityStore::writeCurrent(pathsUnder(dir.path()), kWrittenAt), FileException);
    EXPECT_EQ(readAll(target + u"/kept.txt"_s), QByteArray("old"));
    // The one entry is the folder from above: the failed write has added nothing beside it.
    EXPECT_EQ(QDir(dir.path() + u"/Ostrel/KorvaneViewerDev"_s)
                  .entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
        QStringList{ ViewerBuildIdentityStore::fileName() });
}

TEST(ViewerBuildIdentityStoreTest, WithoutLocalAppDataNothingIsWritten)
{
    QTemporaryDir dir;
    // HOME would give the portable form a folder; the Windows form reads LOCALAPPDATA alone.
    QProcessEnvironment environment;
    environment.insert(u"HOME"_s, dir.path());
    environment.insert(u"XDG_DATA_HOME"_s, dir.path());
    const AppPaths paths = AppPaths::fromWindowsEnvironment(environment);
    // Caught by hand because the kind and the message matter here, not just that something is
    // thrown.
    try {
        ViewerBuildIdentityStore::writeCurrent(paths, kWrittenAt);
        FAIL() << "expected a failure";
    } catch (const FileException &error) {
        EXPECT_EQ(error.kind(), FileFailure::createFailed);
        EXPECT_EQ(error.message(), u"LOCALAPPDATA is unavailable."_s);
    }
    // Both variables point into this folder, so a fallback to either of them would have left
    // something in it.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}
