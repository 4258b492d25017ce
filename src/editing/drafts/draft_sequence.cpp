#include "editing/drafts/draft_sequence_p.h"

#include "base/files.h"
#include "editing/drafts/draft_files_p.h"
#include "platform/file_lock.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <thread>

namespace korvane::drafts {

namespace {

// Another window holds the lock only while it reads and writes one small file: a wait of up
// to half a second covers a slow disk, and the UI thread never waits longer.
constexpr int kLockAttempts = 500;
constexpr std::chrono::milliseconds kLockPause{ 1 };

QString sequencePath(const QString &root)
{
    return root + QStringLiteral("/write-sequence");
}

std::optional<qint64> storedSequence(const QString &root)
{
    QFile file(sequencePath(root));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 last = QString::fromLatin1(file.readAll().trimmed()).toLongLong(&ok);
    return ok && last >= 0 ? std::optional<qint64>(last) : std::nullopt;
}

// The highest number a kept generation of the journal holds; 0 when none holds one.
qint64 highestWrittenSequence(const QString &root)
{
    qint64 highest = 0;
    for (const QString &name : listFolder(root, EntryKind::folder).value_or(QStringList())) {
        const QString folder = root + u'/' + name;
        for (const QString &generation : generationsNewestFirst(folder).value_or(QStringList())) {
            if (const std::optional<Json> payload = readVerifiedPayload(generation)) {
                highest = std::max(highest, sequenceOfPayload(*payload).value_or(0));
            }
        }
    }
    return highest;
}

} // namespace

std::optional<qint64> takeWriteSequence(const QString &root)
{
    FileLock lock;
    const std::filesystem::path lockPath =
        filesystemPath(sequencePath(root) + QStringLiteral(".lock"));
    FileLock::Outcome outcome = lock.tryLock(lockPath);
    for (int attempt = 1; outcome == FileLock::Outcome::heldElsewhere && attempt < kLockAttempts;
         ++attempt) {
        std::this_thread::sleep_for(kLockPause);
        outcome = lock.tryLock(lockPath);
    }
    if (outcome != FileLock::Outcome::locked) {
        return std::nullopt;
    }
    const std::optional<qint64> stored = storedSequence(root);
    const qint64 next = (stored ? *stored : highestWrittenSequence(root)) + 1;
    try {
        // Written, like a blob, under a temporary name flushed and renamed into place, so that
        // a crash leaves the previous number or this one, never a broken file.
        writeBlobFile(sequencePath(root), QByteArray::number(next));
    } catch (const FileException &) {
        return std::nullopt;
    }
    return next;
}

std::optional<qint64> sequenceOfPayload(const Json &payload)
{
    const auto sequence = payload.find("sequence");
    if (sequence == payload.end() || !sequence->is_number_integer()) {
        return std::nullopt;
    }
    return sequence->get<qint64>();
}

} // namespace korvane::drafts
