// The installation id: made once and kept, read back trimmed, refused when malformed or too
// long (the file left as it was), shared by loads of one folder, tried again after a failure,
// and handed out by the cloud service from its cache root.
#include "cloud_await.h"
#include "cloud_library_fixture.h"

#include "base/failure.h"
#include "cloud/viewer_cloud_service.h"
#include "cloud/viewer_installation_identity.h"
#include "support/child_process.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane::viewer_installation_identity_test {
namespace {

using namespace korvane::testing;

// After the seven characters of "viewer-" comes a UUID in lower case. Its version digit '4' is at
// index 7 + 14 = 21 and its variant digit '8' at 7 + 19 = 26, the two places that the refusal
// cases replace.
const QString kValidId = QStringLiteral("viewer-0f1e2d3c-4b5a-4978-8a6b-5c4d3e2f1a0b");

QString idFileIn(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("installation-v1.txt"));
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // ASSERT leaves only this helper, not the test that calls it, and needs a function returning
    // void. The file is closed when `file` goes out of scope, so the bytes can be read once the
    // helper returns.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The message of the failure `run` throws, or "no failure".
template <typename Run>
QString failureTextOf(Run run)
{
    // Only Failure and the types derived from it are turned into text; another exception fails the
    // test.
    try {
        run();
    } catch (const Failure &failure) {
        return failure.message();
    }
    return QStringLiteral("no failure");
}

TEST(ViewerInstallationIdentity, AFirstLoadMakesTheIdOnceAndKeepsItOwnerOnly)
{
    QTemporaryDir root;
    // Neither of the two folders exists yet, so the load has to make the whole path.
    const QString folder = root.filePath(QStringLiteral("cache/installation"));
    const QString id = ViewerInstallationIdentity::loadLocked(folder);
    EXPECT_TRUE(ViewerInstallationIdentity::valid(id)) << id.toStdString();
    EXPECT_EQ(readBytes(idFileIn(folder)), id.toUtf8()); // no line end
    EXPECT_EQ(
        QFile::permissions(idFileIn(folder)) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
        0);
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("installation-v1.lock"))));
    // The two files are the id and its lock. The lock file stays after the load and is no sign of
    // one still running.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2) << "no pending file stays";
    // A later start reads the same id.
    EXPECT_EQ(ViewerInstallationIdentity::loadLocked(folder), id);
}

TEST(ViewerInstallationIdentity, TheFileIsReadTrimmedOrRefusedAndLeftAlone)
{
    const QByteArray valid = kValidId.toUtf8();
    // Each refused row breaks one rule. For the upper-case row the prefix is put back in lower
    // case, so only the digits are wrong. The row of 101 bytes is the 43 bytes of the valid id and
    // 58 spaces: trimming would make it valid, so the length has to be checked before that.
    const struct
    {
        const char *name;
        QByteArray content;
        bool accepted;
    } cases[] = {
        { "with a line end and spaces", "  " + valid + "\r\n", true },
        { "upper-case digits", valid.toUpper().replace("VIEWER-", "viewer-"), false },
        { "a version-1 UUID", QByteArray(valid).replace(21, 1, "1"), false },
        { "another variant", QByteArray(valid).replace(26, 1, "c"), false },
        { "without the prefix", valid.mid(7), false },
        { "of 101 bytes", valid + QByteArray(101 - valid.size(), ' '), false },
        { "empty", QByteArray(), false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("installation"));
        writeBytes(idFileIn(folder), c.content);
        if (c.accepted) {
            EXPECT_EQ(ViewerInstallationIdentity::loadLocked(folder), kValidId);
        } else {
            EXPECT_EQ(failureTextOf([&] { ViewerInstallationIdentity::loadLocked(folder); }),
                QStringLiteral("Invalid Viewer installation identity."));
        }
        // Holds for both outcomes: an accepted id is not written back trimmed, and a refused file
        // is not replaced by a new id.
        EXPECT_EQ(readBytes(idFileIn(folder)), c.content);
    }
}

TEST(ViewerInstallationIdentity, LoadsOfOneFolderShareOneResultAndAFailureIsForgotten)
{
    QTemporaryDir root;
    // Folders whose names differ only in case are two folders here and one under Windows.
    const QString portable = root.filePath(QStringLiteral("Portable/Installation"));
    const QString portableTwin = root.filePath(QStringLiteral("Portable/installation"));
    QFuture<QString> first = ViewerInstallationIdentity(portable, PathPolicy::portable()).load();
    QFuture<QString> twin = ViewerInstallationIdentity(portableTwin, PathPolicy::portable()).load();
    // Both loads succeed, each with an id of its own, because the portable policy keeps the case
    // of a path.
    EXPECT_NE(await(first), await(twin));
    // The path is cleaned before it is compared, so another spelling of the folder gives the same
    // id.
    EXPECT_EQ(
        await(ViewerInstallationIdentity(portable + QStringLiteral("/./"), PathPolicy::portable())
                  .load()),
        await(first));
    const QString windows = root.filePath(QStringLiteral("Windows/Installation"));
    QFuture<QString> shared = ViewerInstallationIdentity(windows, PathPolicy::windows()).load();
    QFuture<QString> sameInOtherCase =
        ViewerInstallationIdentity(windows.toLower(), PathPolicy::windows()).load();
    // Under the Windows policy the lower-case path is the same folder, so the second load takes
    // the result of the first and makes no folder of its own on a file system that knows case.
    EXPECT_EQ(await(shared), await(sameInOtherCase));
    EXPECT_FALSE(QDir(windows.toLower()).exists()) << "the second load read the first folder";

    const QString broken = root.filePath(QStringLiteral("broken"));
    writeBytes(idFileIn(broken), "viewer-nonsense");
    EXPECT_EQ(failureTextOf([&] { await(ViewerInstallationIdentity(broken).load()); }),
        QStringLiteral("Invalid Viewer installation identity."));
    // Replacing the file is enough for the next load to pass: a result is shared, but a failure is
    // not kept, and the file is read again.
    writeBytes(idFileIn(broken), kValidId.toUtf8());
    EXPECT_EQ(await(ViewerInstallationIdentity(broken).load()), kValidId);
}

TEST(ViewerInstallationIdentity, TwoProcessesStartingTogetherEndWithOneIdAndOneFile)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("installation"));
    pid_t children[2];
    // Both children are started before either is waited for, so that their first loads can
    // overlap. Each has an output file of its own, and the same installation folder.
    for (int child = 0; child < 2; ++child) {
        children[child] =
            startChild({ KORVANE_INSTALLATION_IDENTITY_CHILD, { folder.toStdString() }, {}, {},
                root.filePath(QStringLiteral("child-%1.txt").arg(child)).toStdString() });
    }
    for (const pid_t child : children) {
        // Waiting comes before the files are read, as a running child may not have written its
        // output yet.
        EXPECT_EQ(waitChild(child), 0);
    }
    const QByteArray first = readBytes(root.filePath(QStringLiteral("child-0.txt")));
    EXPECT_TRUE(ViewerInstallationIdentity::valid(QString::fromUtf8(first))) << first.toStdString();
    EXPECT_EQ(readBytes(root.filePath(QStringLiteral("child-1.txt"))), first);
    // Compared byte for byte, so both children have to print exactly what the file holds, without
    // a line end.
    EXPECT_EQ(readBytes(idFileIn(folder)), first);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files),
        (QStringList{
            QStringLiteral("installation-v1.lock"), QStringLiteral("installation-v1.txt") }))
        << "one id file and no pending file";
}

TEST(ViewerInstallationIdentity, TheCloudServiceHandsOutTheIdBelowItsCacheRoot)
{
    CloudLibraryFixture fixture;
    // Read before the transport leaves the fixture and captured by value, so the service does not
    // depend on the fixture for its root.
    const QString cacheRoot = fixture.cacheRoot();
    ViewerCloudService cloud(std::move(fixture.transport), [cacheRoot] { return cacheRoot; });
    // A malformed id is put where the service looks, in "installation" below the cache root. The
    // failure shows that the service reads this file and not another.
    writeBytes(
        idFileIn(QDir(cacheRoot).filePath(QStringLiteral("installation"))), "viewer-windows");
    EXPECT_EQ(failureTextOf([&] { await(cloud.installationClientId()); }),
        QStringLiteral("Invalid Viewer installation identity."));
    // With the bad file gone there is nothing to refuse, so the next call can make an id.
    QFile::remove(idFileIn(QDir(cacheRoot).filePath(QStringLiteral("installation"))));
    // The failed load was forgotten: the next one makes the id, and every later one gives it.
    const QString id = await(cloud.installationClientId());
    EXPECT_TRUE(ViewerInstallationIdentity::valid(id));
    EXPECT_EQ(await(cloud.installationClientId()), id);
    cloud.dispose();
}

} // namespace
} // namespace korvane::viewer_installation_identity_test
