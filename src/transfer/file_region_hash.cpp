#include "transfer/file_region_hash.h"

#include "base/files.h"
#include "base/sha256.h"

#include <QFile>

#include <algorithm>
#include <exception>
#include <optional>

namespace korvane {

namespace {

// The block in which a region is read back: large enough that the reads cost little next to
// the hash.
constexpr qint64 kRegionReadBytes = 1024 * 1024;

void hashRegion(const QString &file, qint64 offset, qint64 length, Sha256 &hash)
{
    QFile input(file);
    const auto refuse = [&file] {
        return FileException(
            FileFailure::readFailed, QStringLiteral("Could not read %1.").arg(file));
    };
    if (!input.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !input.seek(offset)) {
        throw refuse();
    }
    QByteArray block(kRegionReadBytes, Qt::Uninitialized);
    for (qint64 left = length; left > 0;) {
        const qint64 read = input.read(block.data(), std::min(left, kRegionReadBytes));
        if (read <= 0) {
            throw refuse();
        }
        hash.addData(block.constData(), read);
        left -= read;
    }
}

} // namespace

// Touched only by the queue's work, one job at a time.
struct FileRegionHash::State
{
    QString file;
    Sha256 hash;
    std::exception_ptr failure;
    std::optional<QString> digest; // once taken, the hash is closed
};

FileRegionHash::FileRegionHash(QString file)
    : m_state(std::make_shared<State>())
{
    m_state->file = std::move(file);
}

void FileRegionHash::addRegion(qint64 offset, qint64 length)
{
    (void)m_queue.enqueue([state = m_state, offset, length] {
        if (state->failure || state->digest) {
            return; // the hash has failed or closed already
        }
        try {
            hashRegion(state->file, offset, length, state->hash);
        } catch (...) {
            state->failure = std::current_exception();
        }
    });
}

QFuture<QString> FileRegionHash::result()
{
    return m_queue.enqueue([state = m_state] {
        if (state->failure) {
            std::rethrow_exception(state->failure);
        }
        if (!state->digest) {
            state->digest = state->hash.hexResult();
        }
        return *state->digest;
    });
}

} // namespace korvane
