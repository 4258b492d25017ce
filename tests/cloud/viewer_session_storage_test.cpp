/*
 * Checks what becomes of a saved session when a second process opens the same folder, when the
 * folder cannot be made, after disposal and when a value file is damaged. ViewerSessionStorage
 * reports by its mode whether values are remembered, WindowsDpapiSecureKeyValueStore turns keys
 * into files, and SecureGotrueAsyncStorage writes through a storage handed to it. The two-process
 * case starts this same program again, passes the folder in an environment variable and reads the
 * mode back from the child's output. Apart from that child, the tests work in temporary folders of
 * their own and share just the namespace and key constants.
 */
#include "base/files.h"
#include "base/sha256.h"
#include "cloud/secure_gotrue_async_storage.h"
#include "cloud/viewer_session_storage.h"
#include "cloud/windows_dpapi_secure_key_value_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane {
namespace {

const QString kNamespace = QStringLiteral("korvane.viewer.dev");
const QString kSessionKey = QStringLiteral("korvane.viewer.dev.session");
// Doubles as the switch for the child test: unset or empty means an ordinary run, and the child
// skips itself.
const char *kChildFolderVariable = "KORVANE_SESSION_CHILD_FOLDER";

QString modeName(ViewerSessionStorageMode mode)
{
    switch (mode) {
    case ViewerSessionStorageMode::remembered:
        return QStringLiteral("remembered");
    case ViewerSessionStorageMode::windowOnly:
        return QStringLiteral("windowOnly");
    case ViewerSessionStorageMode::storageUnavailable:
        return QStringLiteral("storageUnavailable");
    }
    // Reached only by a value outside the enumerators; the empty name then matches no expected
    // mode.
    return {};
}

// The second window: this test program started again, running only the child below, which
// opens the storage in the folder it is given, signs in and prints what it saw.
QString runSecondWindow(const QString &folder)
{
    QProcess child;
    // Starts from the full parent environment, because a set process environment replaces the
    // inherited one and the child would lose its library paths.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildFolderVariable), folder);
    child.setProcessEnvironment(environment);
    // The filter keeps the child from running the ViewerSessionStorage tests, which would start
    // further children in turn.
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_filter=SessionStorageSecondWindow.*") });
    // Both failure results are texts that equal no mode name, so the caller's comparison fails and
    // shows them.
    if (!child.waitForFinished(30000)) {
        child.kill();
        return QStringLiteral("did not finish");
    }
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    // gtest prints its own lines around the report, so the marker is searched for. From
    // "mode=windowOnly\r\n" the 5 marker characters are skipped, the first line is taken and
    // trimming drops the carriage return. Without a marker the whole output comes back for the
    // failure message.
    const qsizetype start = output.indexOf(QStringLiteral("mode="));
    return start < 0 ? output : output.mid(start + 5).section(u'\n', 0, 0).trimmed();
}

TEST(SessionStorageSecondWindow, OpensSignsInAndReportsItsMode)
{
    const QString folder = qEnvironmentVariable(kChildFolderVariable);
    if (folder.isEmpty()) {
        GTEST_SKIP() << "runs only as the second window of ViewerSessionStorage tests";
    }
    auto storage = ViewerSessionStorage::open(folder, kNamespace);
    storage->write(kSessionKey, QStringLiteral("second window's session"));
    const bool kept = storage->read(kSessionKey) == QStringLiteral("second window's session");
    // A value that does not read back adds " lost" to the line, so the parent's exact comparison
    // with the mode name fails as well.
    std::printf("mode=%s%s\n", qPrintable(modeName(storage->mode())), kept ? "" : " lost");
    std::fflush(stdout);
}

// The order matters here: the first child runs while the first storage is open, the second after
// its disposal, and the last open must find what the second child wrote.
TEST(ViewerSessionStorage, OnlyTheFirstWindowRemembersUntilItCloses)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("secure_session"));
    auto first = ViewerSessionStorage::open(folder, kNamespace);
    ASSERT_EQ(first->mode(), ViewerSessionStorageMode::remembered);
    first->write(kSessionKey, QStringLiteral("first window's session"));

    // The child writes under the same key, yet the first window must still read its own value
    // afterwards.
    EXPECT_EQ(runSecondWindow(folder), QStringLiteral("windowOnly"));
    EXPECT_EQ(first->read(kSessionKey), QStringLiteral("first window's session"))
        << "the second window must not touch the stored session";

    // The object itself stays alive, so it is dispose() and not the destructor that lets the next
    // process remember.
    first->dispose();
    EXPECT_EQ(runSecondWindow(folder), QStringLiteral("remembered"));
    auto next = ViewerSessionStorage::open(folder, kNamespace);
    EXPECT_EQ(next->mode(), ViewerSessionStorageMode::remembered);
    // This value was written by another process that has since ended, so it can only have come
    // from the folder.
    EXPECT_EQ(next->read(kSessionKey), QStringLiteral("second window's session"));
}

TEST(ViewerSessionStorage, AFolderThatCannotBeMadeKeepsValuesInMemory)
{
    QTemporaryDir root;
    const QString blocker = root.filePath(QStringLiteral("file"));
    // The temporary QFile closes at the end of the statement and leaves a plain empty file. No
    // folder can be made beneath a file, which forces the failure.
    QFile(blocker).open(QIODevice::WriteOnly);
    auto storage =
        ViewerSessionStorage::open(joinPath(blocker, QStringLiteral("secure_session")), kNamespace);
    EXPECT_EQ(storage->mode(), ViewerSessionStorageMode::storageUnavailable);
    storage->write(kSessionKey, QStringLiteral("in memory"));
    EXPECT_EQ(storage->read(kSessionKey), QStringLiteral("in memory"));
    storage->dispose();
    // In this mode the values live in memory alone, and disposal makes them unreadable too.
    EXPECT_EQ(storage->read(kSessionKey), std::nullopt);
}

TEST(ViewerSessionStorage, AfterDisposalNothingIsReadWrittenOrRemoved)
{
    QTemporaryDir root;
    auto storage = ViewerSessionStorage::open(root.path(), kNamespace);
    storage->write(kSessionKey, QStringLiteral("kept"));
    storage->dispose();
    // Late calls must pass quietly: the write, the removal and the read after disposal neither
    // throw nor reach the folder.
    storage->write(kSessionKey, QStringLiteral("late"));
    storage->remove(kSessionKey);
    EXPECT_EQ(storage->read(kSessionKey), std::nullopt);
    // A separate store on the same folder looks past the disposed object. Finding "kept" rules out
    // both the late write and the late removal.
    EXPECT_EQ(
        WindowsDpapiSecureKeyValueStore(root.path()).read(kSessionKey), QStringLiteral("kept"));
}

TEST(WindowsDpapiSecureKeyValueStore, NamesFilesByDigestAndReadsBadFilesAsAbsent)
{
    QTemporaryDir root;
    WindowsDpapiSecureKeyValueStore store(root.path());
    const QString verifierKey =
        QStringLiteral("korvane.viewer.dev.pkce.supabase.auth.token-code-verifier");
    // The file name is the hex digest of the key plus a suffix, so characters of the key never
    // reach the file system.
    EXPECT_EQ(store.fileFor(kSessionKey),
        joinPath(root.path(), sha256Hex(kSessionKey) + QStringLiteral(".dpapi")));
    EXPECT_NE(store.fileFor(kSessionKey), store.fileFor(verifierKey));

    // Letters outside ASCII show that the text survives the round trip through bytes.
    store.write(kSessionKey, QStringLiteral("čšž session"));
    EXPECT_EQ(store.read(kSessionKey), QStringLiteral("čšž session"));
    // Masking leaves the group and other read bits alone, and the empty flag set means neither is
    // granted.
    EXPECT_EQ(QFileInfo(store.fileFor(kSessionKey)).permissions()
            & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
        QFileDevice::Permissions())
        << "the portable form keeps values in owner-only files";

    // Opening for writing creates the file and the temporary closes it at once, so the store meets
    // a value file without content.
    QFile(store.fileFor(verifierKey)).open(QIODevice::WriteOnly); // zero bytes
    EXPECT_EQ(store.read(verifierKey), std::nullopt);
    EXPECT_TRUE(QFile::exists(store.fileFor(verifierKey))) << "a bad file stays";
    store.remove(kSessionKey);
    EXPECT_EQ(store.read(kSessionKey), std::nullopt);
    store.remove(kSessionKey); // nothing to remove is no failure
}

TEST(WindowsDpapiSecureKeyValueStore, AFailedWriteLeavesNoPartialFile)
{
    QTemporaryDir root;
    WindowsDpapiSecureKeyValueStore store(root.path());
    // A folder with a file inside stands where the value file goes: the rename must fail.
    const QString target = store.fileFor(kSessionKey);
    // The target is made a folder, and the file put inside keeps it from being replaced as an
    // empty folder could be on some systems.
    ASSERT_TRUE(QDir().mkpath(target));
    QFile(joinPath(target, QStringLiteral("inside"))).open(QIODevice::WriteOnly);
    EXPECT_ANY_THROW(store.write(kSessionKey, QStringLiteral("new")));
    // Hidden entries are listed too, so a leftover with a leading dot in its name would not slip
    // through.
    const QStringList partial =
        QDir(root.path()).entryList({ QStringLiteral("*.partial") }, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(partial.isEmpty()) << partial.join(u' ').toStdString();

    EXPECT_TRUE(QFileInfo(target).isDir()) << "what stood there is left as it was";
}

TEST(SecureGotrueAsyncStorage, KeepsTheVerifierUnderOneFixedKey)
{
    QTemporaryDir root;
    auto storage = ViewerSessionStorage::open(root.path(), kNamespace);
    SecureGotrueAsyncStorage verifier(*storage, kNamespace + QStringLiteral(".pkce"));
    EXPECT_EQ(verifier.storageKey(),
        QStringLiteral("korvane.viewer.dev.pkce.supabase.auth.token-code-verifier"));
    // The three calls pass three different keys and still meet the same value, because the adapter
    // ignores the client's key and uses storageKey().
    verifier.setItem(QStringLiteral("whatever-the-client-says"), QStringLiteral("v1"));
    EXPECT_EQ(storage->read(verifier.storageKey()), QStringLiteral("v1"));
    EXPECT_EQ(verifier.getItem(QStringLiteral("another")), QStringLiteral("v1"));
    verifier.removeItem(QStringLiteral("third"));
    EXPECT_EQ(storage->read(verifier.storageKey()), std::nullopt);
}

} // namespace
} // namespace korvane
