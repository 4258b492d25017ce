#include "base/background_work.h"
#include "shell/settings/viewer_settings_store.h"

#include "base/files.h"
#include "platform/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <fstream>
#include <future>
#include <latch>

using namespace korvane;
using namespace Qt::StringLiterals;

namespace viewer_settings_store_test {
namespace {

const ViewerSettings kDefaults;
const ViewerSettings kCompact = kDefaults.copyWith({ .compactProjectTree = true });

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << file.errorString().toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The compact settings' object, padded with spaces after it to `length` characters.
QByteArray compactSettingsOfLength(qsizetype length)
{
    QByteArray text = writeJsonBytes(kCompact.toJson());
    text.append(QByteArray(length - text.size(), ' '));
    return text;
}

// A folder of the test's own with the store's file in it.
struct StoreFolder
{
    QTemporaryDir dir;
    QString folder = dir.filePath(u"Local/Ostrel/KorvaneViewerDev"_s);
    ViewerSettingsStore store{ folder };
    QString file = store.file();
};

} // namespace

TEST(ViewerSettingsStoreTest, MissingFileGivesTheDefaults)
{
    StoreFolder folder;
    EXPECT_EQ(folder.file, folder.folder + u"/settings-v2.json"_s);
    EXPECT_EQ(folder.store.load().result(), kDefaults);
    EXPECT_FALSE(QFileInfo::exists(folder.file));
}

TEST(ViewerSettingsStoreTest, UnusableFilesGiveTheDefaultsAndStayAsTheyAre)
{
    struct Case
    {
        const char *name;
        QByteArray content;
        ViewerSettings expected;
    };
    const Case cases[] = {
        { "65,536 characters are read", compactSettingsOfLength(65536), kCompact },
        { "65,537 characters are too many", compactSettingsOfLength(65537), kDefaults },
        // 40,000 characters of three bytes each: within the bytes read, beyond no character limit.
        { "three-byte characters count once",
            "{\"schemaVersion\":3,\"compactProjectTree\":true,\"x\":\""
                + QString(40000, QChar(0x017D)).toUtf8() + "\"}",
            kCompact },
        { "broken JSON", "{\"schemaVersion\":3,", kDefaults },
        { "an array", "[{\"schemaVersion\":3}]", kDefaults },
        { "invalid UTF-8", "{\"schemaVersion\":3,\"x\":\"\xff\"}", kDefaults },
        { "a rejected member", R"({"schemaVersion":3,"compactProjectTree":"yes"})", kDefaults },
        { "a final line feed is fine", writeJsonBytes(kCompact.toJson()) + '\n', kCompact },
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        StoreFolder folder;
        ASSERT_TRUE(QDir().mkpath(folder.folder));
        writeAll(folder.file, testCase.content);
        EXPECT_EQ(folder.store.load().result(), testCase.expected);
        EXPECT_EQ(readAll(folder.file), testCase.content);
    }
}

TEST(ViewerSettingsStoreTest, SavesTheObjectWithoutFinalLineFeedCreatingTheFolders)
{
    StoreFolder folder;
    const ViewerSettings settings = kDefaults.copyWith({ .cloudRefreshSeconds = 20,
        .floorPlan = ViewerFloorPlanPreferences{ .width = 400, .height = 300 } });
    EXPECT_EQ(folder.store.save(settings).result(), nullptr);
    const QByteArray text = readAll(folder.file);
    EXPECT_EQ(text, writeJsonBytes(settings.toJson()));
    EXPECT_FALSE(text.endsWith('\n'));
    EXPECT_TRUE(text.contains("\"width\":400.0,\"height\":300.0"));
    EXPECT_EQ(folder.store.load().result(), settings);
}

TEST(ViewerSettingsStoreTest, QueuedSavesRunInOrderAndTheFileEndsWithTheLast)
{
    StoreFolder folder;
    const ViewerSettings first = kDefaults.copyWith({ .cloudRefreshSeconds = 5 });
    const ViewerSettings second = kDefaults.copyWith({ .cloudRefreshSeconds = 60 });
    QFuture<std::exception_ptr> firstSave = folder.store.save(first);
    QFuture<std::exception_ptr> secondSave = folder.store.save(second);
    // A load asked after both sees the second.
    QFuture<ViewerSettings> load = folder.store.load();
    EXPECT_EQ(load.result(), second);
    EXPECT_TRUE(firstSave.isFinished());
    EXPECT_EQ(firstSave.result(), nullptr);
    EXPECT_EQ(secondSave.result(), nullptr);
    EXPECT_EQ(readAll(folder.file), writeJsonBytes(second.toJson()));
}

// The page continues from every save's future; the store that goes meanwhile still waits for
// the write, which reads the store's folder.
TEST(ViewerSettingsStoreTest, AStoreGoingAwayWaitsForASaveItsCallerContinuesFrom)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"Local/Ostrel/KorvaneViewerDev"_s);
    auto store = std::make_unique<ViewerSettingsStore>(folder);
    const QString file = store->file();
    QFuture<void> continued = store->save(kCompact).then([](std::exception_ptr) {});
    store.reset();
    EXPECT_EQ(readAll(file), writeJsonBytes(kCompact.toJson()));
    continued.waitForFinished();
}

TEST(ViewerSettingsStoreTest, FailedSaveReportsItsFailureAndLaterSavesStillRun)
{
    QTemporaryDir dir;
    // The folder's place is taken by a file, so no folder can be made there.
    const QString blocked = dir.filePath(u"blocked"_s);
    writeAll(blocked, "not a folder");
    ViewerSettingsStore store(blocked + u"/KorvaneViewerDev"_s);
    const std::exception_ptr failure = store.save(kCompact).result();
    ASSERT_NE(failure, nullptr);
    try {
        std::rethrow_exception(failure);
    } catch (const FileException &error) {
        // The system's own reason comes with it, so the user reads what went wrong.
        EXPECT_EQ(error.kind(), FileFailure::createFailed);
        EXPECT_NE(error.osError(), std::nullopt);
    } catch (...) {
        ADD_FAILURE() << "expected a FileException";
    }

    ViewerSettingsStore usable(dir.filePath(u"usable"_s));
    EXPECT_EQ(usable.save(kCompact).result(), nullptr);
}

#ifdef Q_OS_UNIX
// Qt gives every thread it starts an event dispatcher, which opens a file: with no file left to
// open, a thread the pool started for the save would end the process. So the pool gets as many
// threads as it may run, all idle and kept, before the files run out.
void keepIdlePoolThreads()
{
    QThreadPool *pool = korvane::backgroundPool();
    pool->setExpiryTimeout(-1);
    const int count = pool->maxThreadCount();
    std::latch started(count);
    std::promise<void> release;
    const std::shared_future<void> go = release.get_future().share();
    for (int i = 0; i < count; ++i) {
        pool->start([&started, go] {
            started.count_down();
            go.wait();
        });
    }
    started.wait();
    release.set_value();
    while (pool->activeThreadCount() > 0) {
        QThread::msleep(1);
    }
}

// The process may open no more files, so the new settings cannot be written: the settings
// written before stay whole, and a later save goes through.
TEST(ViewerSettingsStoreTest, FailedWriteKeepsTheOldFile)
{
    StoreFolder folder;
    ASSERT_EQ(folder.store.save(kCompact).result(), nullptr);
    const QByteArray old = readAll(folder.file);

    keepIdlePoolThreads();
    // The undefined-behaviour sanitizer checks the type of an object the first time it meets
    // that type, through a pipe it opens: the failure's type is met here, while files still
    // open, so that its check does not fail for want of a descriptor.
    const std::exception_ptr seen = std::make_exception_ptr(
        FileException(FileFailure::writeFailed, QStringLiteral("seen before the limit")));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit none = saved;
    none.rlim_cur = 0; // the files open stay open; no new one opens
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    const std::exception_ptr failure =
        folder.store.save(kDefaults.copyWith({ .cloudRefreshSeconds = 60 })).result();
    setrlimit(RLIMIT_NOFILE, &saved);
    korvane::backgroundPool()->setExpiryTimeout(30000); // the pool's own default

    ASSERT_NE(failure, nullptr);
    EXPECT_THROW(std::rethrow_exception(failure), FileException);
    EXPECT_EQ(readAll(folder.file), old);
    EXPECT_EQ(folder.store.load().result(), kCompact);
}

// The size is checked before anything is read: the process reads far less than the file.
TEST(ViewerSettingsStoreTest, TenMegabyteFileIsNeverReadWhole)
{
    const auto bytesRead = []() -> std::optional<qint64> {
        std::ifstream io("/proc/self/io");
        std::string key;
        qint64 value = 0;
        while (io >> key >> value) {
            if (key == "rchar:") {
                return value;
            }
        }
        return std::nullopt;
    };
    StoreFolder folder;
    ASSERT_TRUE(QDir().mkpath(folder.folder));
    writeAll(folder.file, compactSettingsOfLength(10 * 1024 * 1024));
    const auto before = bytesRead();
    if (!before) {
        GTEST_SKIP() << "this system does not count the bytes a process reads";
    }
    EXPECT_EQ(ViewerSettingsStore::readFile(folder.file), kDefaults);
    EXPECT_LT(*bytesRead() - *before, 1024 * 1024);
}
#endif

TEST(ViewerSettingsStoreTest, FileLiesInThePerUserDataFolder)
{
    const auto store = ViewerSettingsStore::forPaths(
        AppPaths(PathPolicy::windows(), u"C:\\Users\\ana\\AppData\\Local"_s));
    EXPECT_EQ(store->file(),
        u"C:\\Users\\ana\\AppData\\Local\\Ostrel\\KorvaneViewerDev\\settings-v2.json"_s);
}

TEST(ViewerSettingsStoreTest, WithoutLocalDataTheFileLiesUnderTheTemporaryFolder)
{
    const QString temp = QDir::toNativeSeparators(QDir::tempPath());
    const auto windows =
        ViewerSettingsStore::forPaths(AppPaths(PathPolicy::windows(), std::nullopt));
    EXPECT_EQ(windows->file(), temp + u"\\Ostrel\\KorvaneViewerDev\\settings-v2.json"_s);
#ifdef Q_OS_UNIX
    const auto portable =
        ViewerSettingsStore::forPaths(AppPaths(PathPolicy::portable(), std::nullopt));
    EXPECT_EQ(portable->file(),
        temp + u"/Ostrel-"_s + QString::number(getuid()) + u"/KorvaneViewerDev/settings-v2.json"_s);
#endif
}

#ifdef Q_OS_UNIX
// Under the shared temporary folder the store's own folder is made owner-only; one that
// another user owns is neither read nor written.
TEST(ViewerSettingsStoreTest, SharedTemporaryFolderGetsAFolderOnlyTheUserCanOpen)
{
    QTemporaryDir temp;
    const QString previousTemp = qEnvironmentVariable("TMPDIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    const auto store =
        ViewerSettingsStore::forPaths(AppPaths(PathPolicy::portable(), std::nullopt));
    qputenv("TMPDIR", previousTemp.toUtf8());
    const QString root = temp.filePath(u"Ostrel-"_s + QString::number(getuid()));
    ASSERT_TRUE(store->file().startsWith(root));

    ASSERT_EQ(store->save(kCompact).result(), nullptr);
    const QFileInfo info(root);
    EXPECT_EQ(info.permissions()
            & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(store->load().result(), kCompact);

    if (getuid() != 0) {
        GTEST_SKIP() << "only an administrator can give the folder to another user";
    }
    const uid_t nobody = 65534;
    ASSERT_EQ(chown(root.toLocal8Bit().constData(), nobody, nobody), 0);
    EXPECT_EQ(store->load().result(), kDefaults);
    EXPECT_NE(store->save(kDefaults).result(), nullptr);
    EXPECT_EQ(ViewerSettingsStore::readFile(store->file()), kCompact); // untouched
}
#endif

} // namespace viewer_settings_store_test
