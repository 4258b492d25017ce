#include "editing/drafts/draft_store_test_support.h"
#include "support/line_child_process.h"

#include <QFile>

#include <csignal>
#include <cstring>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

constexpr qint64 kCrashPhotoBytes = 3 * 1024 * 1024;
constexpr int kCrashLoopNotes = 300; // as draft_store_child writes them
constexpr int kWatchMilliseconds = 60000; // a safety bound only

enum class KillMoment { blobWrite, generationWrite, afterSave };

bool isStopped(pid_t process)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    // The state follows the parenthesised command name.
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() && text[close + 2] == 'T';
}

// Freezes the child as soon as it creates a file whose name contains `marker` in `folder`, and
// keeps it frozen only if that file is still there, so still being written: a real kill then
// lands inside the write however fast the disk is. Otherwise the child goes on and the next
// such file is tried.
bool freezeInsideWrite(pid_t child, const QString &folder, const char *marker)
{
    const int watcher = inotify_init1(IN_CLOEXEC);
    if (watcher < 0) {
        return false;
    }
    bool frozen = false;
    if (inotify_add_watch(watcher, QFile::encodeName(folder).constData(), IN_CREATE) >= 0) {
        alignas(inotify_event) char buffer[8192];
        pollfd ready{ watcher, POLLIN, 0 };
        while (!frozen && ::poll(&ready, 1, kWatchMilliseconds) > 0) {
            const ssize_t length = ::read(watcher, buffer, sizeof buffer);
            for (ssize_t offset = 0; !frozen && offset < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->len == 0 || std::strstr(event->name, marker) == nullptr) {
                    continue;
                }
                ::kill(child, SIGSTOP);
                while (!isStopped(child)) {
                    ::usleep(100);
                }
                frozen = QFile::exists(folder + u'/' + QFile::decodeName(event->name));
                if (!frozen) {
                    ::kill(child, SIGCONT);
                }
            }
        }
    }
    ::close(watcher);
    return frozen;
}

int savedIndex(const QString &line)
{
    return line.startsWith(u"saved ") ? line.mid(6).toInt() : -1;
}

// The index of the crash-loop draft from its first note ("save <index>, note 0").
int indexOf(const ViewerEditDraft &draft)
{
    const QString note = draft.captures.value(0).current.capture.document.textNotes.at(0).text;
    return note.section(u',', 0, 0).mid(5).toInt();
}

} // namespace

// A window killed with kill -9 while saving, during blob writes, during generation writes and
// between saves: each time a fresh store loads a whole draft that was saved, with verified
// photos, and the ".pending" files left behind change nothing.
TEST_F(DraftStoreTest, KilledWriterLeavesTheLastCompleteDraft)
{
    const KillMoment moments[] = { KillMoment::blobWrite, KillMoment::generationWrite,
        KillMoment::afterSave, KillMoment::blobWrite, KillMoment::generationWrite };
    const ViewerDraftScope scope = crashLoopDraft(photoFolder(), 0, 1, 0).scope;
    const QString folder = scopeFolder(scope);
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/blobs")));
    int lastSaved = -1;
    int blobLeftovers = 0;
    int generationLeftovers = 0;
    for (const KillMoment moment : moments) {
        SCOPED_TRACE(static_cast<int>(moment));
        const int first = lastSaved + 1;
        LineChildProcess child(QStringLiteral(KORVANE_DRAFT_STORE_CHILD),
            { QStringLiteral("save-loop"), localAppData(), photoFolder(),
                QString::number(kCrashPhotoBytes), QString::number(first) });
        // Later runs start with photos not stored yet, so every run writes blobs.
        const pid_t process = static_cast<pid_t>(child.processId());
        if (moment == KillMoment::blobWrite) {
            ASSERT_TRUE(freezeInsideWrite(process, folder + QStringLiteral("/blobs"), ".pending-"));
        } else if (moment == KillMoment::generationWrite) {
            ASSERT_TRUE(freezeInsideWrite(process, folder, ".pending"));
        } else {
            const std::optional<QString> line = child.nextLine();
            ASSERT_TRUE(line) << child.errorOutput().toStdString();
            lastSaved = savedIndex(*line);
        }
        child.killHard();
        for (const QString &line : child.remainingLines()) {
            lastSaved = std::max(lastSaved, savedIndex(line));
        }
        blobLeftovers += QDir(folder + QStringLiteral("/blobs"))
                             .entryList({ QStringLiteral("*.pending-*") }, QDir::Files)
                             .size();
        generationLeftovers +=
            QDir(folder).entryList({ QStringLiteral("*.pending") }, QDir::Files).size();

        const std::optional<ViewerEditDraft> loaded = newStore()->load(scope);
        if (lastSaved < 0) {
            // Killed before the first save returned: no draft, or that first one whole.
            if (loaded) {
                EXPECT_EQ(*loaded,
                    asLoaded(crashLoopDraft(photoFolder(), 0, kCrashPhotoBytes, kCrashLoopNotes)));
            }
            continue;
        }
        ASSERT_TRUE(loaded) << "a saved draft was lost";
        const int index = indexOf(*loaded);
        // The last save that returned, or the one after it when the kill came after its rename.
        EXPECT_TRUE(index == lastSaved || index == lastSaved + 1)
            << index << " after " << lastSaved;
        EXPECT_EQ(*loaded,
            asLoaded(crashLoopDraft(photoFolder(), index, kCrashPhotoBytes, kCrashLoopNotes)));
        lastSaved = index;
    }
    EXPECT_EQ(newStore()->pendingForOwner(scope.ownerId).size(), 1);
    EXPECT_GT(blobLeftovers, 0) << "no kill landed inside a blob write";
    EXPECT_GT(generationLeftovers, 0) << "no kill landed inside a generation write";
}
