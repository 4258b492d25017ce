#include "local_review_fixtures.h"
#include "platform/file_lock.h"
#include "review/local/viewer_file_local_review_store.h"
#include "review/review_test_helpers.h"
#include "support/child_process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using namespace korvane::testing;

// The crash loop's documents: a few MiB each, so that a kill can land inside a write.
constexpr int kCrashComments = 700;
constexpr int kCrashBodyLength = 4000;
constexpr int kBoundMilliseconds = 60000; // a safety bound only

enum class StoreKill { duringPendingWrite, afterRename };

class LocalReviewStoreProcessesTest : public ::testing::Test
{
protected:
    QString root() const { return m_temp.path() + u"/local-review"_s; }
    QString projectFolder(const QString &actor) const
    {
        return root() + u'/' + ViewerFileLocalReviewStore::projectFolderName(actor, kLocalProject);
    }
    QString logOf(int child) const { return m_temp.path() + u"/child-%1.log"_s.arg(child); }

    pid_t start(int child, const QStringList &arguments)
    {
        ChildCommand command;
        command.program = KORVANE_LOCAL_REVIEW_CHILD;
        for (const QString &argument : arguments) {
            command.arguments.push_back(argument.toStdString());
        }
        command.logFile = logOf(child).toStdString();
        command.errorFile = command.logFile + ".errors";
        return startChild(command);
    }
    QStringList linesOf(int child) const
    {
        QFile log(logOf(child));
        log.open(QIODevice::ReadOnly);
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    QString actor()
    {
        QFuture<QString> id = ViewerFileLocalReviewStore(root()).localActorId();
        return id.result();
    }

    QTemporaryDir m_temp;
};

TEST_F(LocalReviewStoreProcessesTest, TwoWindowsShareOneGuestAndOneWriteOfAGeneration)
{
    const pid_t first = start(1, { u"actor"_s, root() });
    const pid_t second = start(2, { u"actor"_s, root() });
    ASSERT_EQ(waitChild(first), 0);
    ASSERT_EQ(waitChild(second), 0);
    ASSERT_EQ(linesOf(1).size(), 1);
    EXPECT_EQ(linesOf(1), linesOf(2));
    EXPECT_EQ(QDir(root()).entryList({ u"guest-*"_s }, QDir::Files).size(), 1);

    const QString guest = linesOf(1).first();
    ViewerFileLocalReviewStore store(root());
    for (qint64 generation = 1; generation <= 3; ++generation) {
        store
            .compareAndSwap(
                localDocument(generation, 0, 16, guest), generation - 1, guest, kLocalProject)
            .waitForFinished();
    }
    const pid_t writerA = start(3, { u"cas"_s, root(), guest, u"3"_s });
    const pid_t writerB = start(4, { u"cas"_s, root(), guest, u"3"_s });
    ASSERT_EQ(waitChild(writerA), 0);
    ASSERT_EQ(waitChild(writerB), 0);
    QStringList outcomes = linesOf(3) + linesOf(4);
    outcomes.sort();
    EXPECT_EQ(outcomes,
        (QStringList{ u"failed %1"_s.arg(static_cast<int>(ReviewFailure::conflict)), u"ok"_s }));
    QFuture<std::optional<LocalReviewDocument>> read = store.read(guest, kLocalProject);
    EXPECT_EQ(read.result()->generation(), 4);
}

// The file's "MAJ:MIN:INODE" as /proc/locks names it (device numbers in hex, the inode in
// decimal); empty when the file cannot be read.
QByteArray lockedFileKey(const QString &path)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        return {};
    }
    return QString::asprintf("%02x:%02x:%llu", major(status.st_dev), minor(status.st_dev),
        static_cast<unsigned long long>(status.st_ino))
        .toLatin1();
}

// True once the kernel lists someone waiting for a lock on the file of `key` (a "->" line of
// /proc/locks naming it). Other processes' waits on other files do not count, and the waiter's
// pid is no help: an open-file-description lock shows -1.
bool someoneWaitsForTheLockOf(const QByteArray &key)
{
    QFile locks(u"/proc/locks"_s);
    if (key.isEmpty() || !locks.open(QIODevice::ReadOnly)) {
        return false;
    }
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 1 && fields[1] == "->" && fields.contains(key)) {
            return true;
        }
    }
    return false;
}

TEST_F(LocalReviewStoreProcessesTest, AWindowWaitsWhileAnotherHoldsTheLock)
{
    const QString guest = actor();
    ViewerFileLocalReviewStore(root()).read(guest, kLocalProject).waitForFinished();
    const QString lockFile = projectFolder(guest) + u"/.store.lock"_s;
    FileLock held;
    ASSERT_EQ(held.tryLock(lockFile.toStdString()), FileLock::Outcome::locked);
    const QByteArray key = lockedFileKey(lockFile);
    ASSERT_FALSE(key.isEmpty());
    const pid_t writer = start(1, { u"cas"_s, root(), guest, u"0"_s });
    QDeadlineTimer bound(kBoundMilliseconds);
    while (!someoneWaitsForTheLockOf(key) && !bound.hasExpired()) {
        QThread::yieldCurrentThread();
    }
    EXPECT_TRUE(someoneWaitsForTheLockOf(key));
    EXPECT_TRUE(linesOf(1).isEmpty());
    held.unlock();
    ASSERT_EQ(waitChild(writer), 0);
    EXPECT_EQ(linesOf(1), QStringList{ u"ok"_s });
}

bool isStoppedProcess(pid_t process)
{
    QFile stat(u"/proc/%1/stat"_s.arg(process));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() && text[close + 2] == 'T';
}

// Stops the child at the moment: as soon as it creates a ".pending" file that is still there
// once it stands (so still being written), or as soon as it renames a snapshot into place while
// the older ones are still there (so before its clean-up). A moment missed lets the child go on
// to its next write.
bool freezeAt(pid_t child, const QString &folder, StoreKill moment)
{
    const int watcher = inotify_init1(IN_CLOEXEC);
    if (watcher < 0) {
        return false;
    }
    const bool pending = moment == StoreKill::duringPendingWrite;
    const char *suffix = pending ? ".pending" : ".json";
    bool frozen = false;
    if (inotify_add_watch(
            watcher, QFile::encodeName(folder).constData(), pending ? IN_CREATE : IN_MOVED_TO)
        >= 0) {
        alignas(inotify_event) char buffer[8192];
        pollfd ready{ watcher, POLLIN, 0 };
        while (!frozen && ::poll(&ready, 1, kBoundMilliseconds) > 0) {
            const ssize_t length = ::read(watcher, buffer, sizeof buffer);
            for (ssize_t offset = 0; !frozen && offset < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->len == 0 || !QByteArray(event->name).endsWith(suffix)) {
                    continue;
                }
                ::kill(child, SIGSTOP);
                while (!isStoppedProcess(child)) {
                    ::usleep(100);
                }
                frozen = pending ? QFile::exists(folder + u'/' + QFile::decodeName(event->name))
                                 : QDir(folder).entryList({ u"*.json"_s }, QDir::Files).size() > 2;
                if (!frozen) {
                    ::kill(child, SIGCONT);
                }
            }
        }
    }
    ::close(watcher);
    return frozen;
}

int lastSavedIn(const QStringList &lines)
{
    int last = -1;
    for (const QString &line : lines) {
        if (line.startsWith(u"saved "_s)) {
            last = line.mid(6).toInt();
        }
    }
    return last;
}

// A window killed with kill -9 while it writes documents of a few MiB: each time a fresh store
// reads a whole document of a generation it wrote, and the next write succeeds and clears what
// the killed one left.
TEST_F(LocalReviewStoreProcessesTest, AKilledWriterLeavesTheLastWholeGeneration)
{
    const QString guest = actor();
    const QString folder = projectFolder(guest);
    ViewerFileLocalReviewStore(root())
        .compareAndSwap(localDocument(1, 0, 16, guest), 0, guest, kLocalProject)
        .waitForFinished();
    qint64 generation = 1;
    int pendingLeftovers = 0;
    int renameLeftovers = 0;
    const StoreKill moments[] = { StoreKill::duringPendingWrite, StoreKill::afterRename,
        StoreKill::duringPendingWrite, StoreKill::afterRename };
    int run = 0;
    for (const StoreKill moment : moments) {
        SCOPED_TRACE(run);
        const pid_t child = start(++run,
            { u"loop"_s, root(), guest, QString::number(kCrashComments),
                QString::number(kCrashBodyLength) });
        ASSERT_TRUE(freezeAt(child, folder, moment));
        stopChild(child, SIGKILL);
        const int saved = lastSavedIn(linesOf(run));
        pendingLeftovers += QDir(folder).entryList({ u"*.pending"_s }, QDir::Files).size();
        renameLeftovers += QDir(folder).entryList({ u"*.json"_s }, QDir::Files).size() > 2;

        ViewerFileLocalReviewStore fresh(root());
        QFuture<std::optional<LocalReviewDocument>> read = fresh.read(guest, kLocalProject);
        const std::optional<LocalReviewDocument> document = read.result();
        ASSERT_TRUE(document);
        const qint64 lastWritten = std::max<qint64>(generation, saved);
        EXPECT_TRUE(
            document->generation() == lastWritten || document->generation() == lastWritten + 1)
            << document->generation() << " after " << lastWritten;
        // The generation this test wrote itself is small; the child's are large.
        EXPECT_TRUE(document->generation() == generation
                ? isWholeLocalDocument(*document, 0, 16, guest)
                : isWholeLocalDocument(*document, kCrashComments, kCrashBodyLength, guest));
        generation = document->generation() + 1;
        fresh
            .compareAndSwap(
                localDocument(generation, 0, 16, guest), generation - 1, guest, kLocalProject)
            .waitForFinished();
        EXPECT_EQ(QDir(folder).entryList({ u"*.pending"_s }, QDir::Files), QStringList());
        EXPECT_EQ(QDir(folder).entryList({ u"*.json"_s }, QDir::Files).size(), 2);
    }
    EXPECT_GT(pendingLeftovers, 0) << "no kill landed inside a pending write";
    EXPECT_GT(renameLeftovers, 0) << "no kill landed between a rename and its clean-up";
}

} // namespace
} // namespace korvane
