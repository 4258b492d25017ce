#include "model/package_file_pass_p.h"

#include "base/files.h"
#include "base/sha256.h"

#include <QFile>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace korvane::package {

namespace {

constexpr size_t kExtractionThreads = 2;
// Small enough that the blocks in flight stay few megabytes, large enough that a read costs
// little beside its bytes.
constexpr qint64 kBlockBytes = 256 * 1024;
// Blocks kept while the open does not know yet which photos to extract (16 MiB): the manifest
// comes first and is read long before a package's photos are, so the reader rarely waits.
constexpr size_t kHeldBlocks = 64;
// Pieces waiting for one extraction thread; the reader waits when there are more.
constexpr size_t kQueuedPieces = 8;

} // namespace

// The bytes of one read of the pass.
struct PassBlock
{
    std::unique_ptr<char[]> bytes;
    qint64 size = 0;
};

// The pass's blocks, each read into again once the reader and every piece of it are done with
// it: memory the process takes fresh costs a page fault per page on first touch, and a pass that
// took a new block for every read spent on those faults a good part of what copying the file
// costs. The pool outlives every block it gives.
class PassBlockPool
{
public:
    std::shared_ptr<PassBlock> take()
    {
        std::unique_ptr<char[]> bytes;
        {
            std::lock_guard lock(m_mutex);
            if (!m_free.empty()) {
                bytes = std::move(m_free.back());
                m_free.pop_back();
            }
        }
        if (!bytes) {
            bytes.reset(new char[kBlockBytes]);
        }
        return std::shared_ptr<PassBlock>(
            new PassBlock{ std::move(bytes), 0 }, [this](PassBlock *block) {
                std::lock_guard lock(m_mutex);
                m_free.push_back(std::move(block->bytes));
                delete block;
            });
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<char[]>> m_free;
};

using SharedBlock = std::shared_ptr<const PassBlock>;

// A part of a block that holds data of one photo; `last` when the photo's data ends there.
struct PassPiece
{
    size_t photo = 0;
    SharedBlock block; // shared with the reader and the other photos' pieces
    qsizetype start = 0;
    qsizetype length = 0;
    bool last = false;
};

// The pieces between the reader and one extraction thread.
class PassPieceQueue
{
public:
    void push(PassPiece piece)
    {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [this] { return m_pieces.size() < kQueuedPieces; });
        m_pieces.push_back(std::move(piece));
        m_ready.notify_one();
    }

    // No more pieces come; `pop` gives none once the queue is empty.
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_ready.notify_all();
    }

    std::optional<PassPiece> pop()
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return !m_pieces.empty() || m_closed; });
        if (m_pieces.empty()) {
            return std::nullopt;
        }
        PassPiece piece = std::move(m_pieces.front());
        m_pieces.pop_front();
        m_room.notify_one();
        return piece;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_room;
    std::condition_variable m_ready;
    std::deque<PassPiece> m_pieces;
    bool m_closed = false;
};

// The photos' extractions: which blocks each needs, the threads that run them and what came
// of each. The reading thread hands in the blocks; the threads own the photos given to them.
class PackageFilePass::Extractions
{
public:
    Extractions(std::vector<PassPhoto> photos, const std::atomic_bool &cancelled)
        : m_photos(std::move(photos))
        , m_cancelled(cancelled)
        , m_ended(m_photos.size(), false)
        , m_written(m_photos.size())
        , m_failures(m_photos.size())
        , m_threadOf(m_photos.size())
    {
        m_byStart.resize(m_photos.size());
        for (size_t i = 0; i < m_byStart.size(); ++i) {
            m_byStart[i] = i;
        }
        std::stable_sort(m_byStart.begin(), m_byStart.end(), [this](size_t a, size_t b) {
            return m_photos[a].entry.dataOffset < m_photos[b].entry.dataOffset;
        });
        // Photos one after another in the file go to the threads in turn.
        const size_t threads = std::min(kExtractionThreads, m_photos.size());
        for (size_t rank = 0; rank < m_byStart.size(); ++rank) {
            m_threadOf[m_byStart[rank]] = rank % threads;
        }
        m_queues = std::vector<PassPieceQueue>(threads);
        for (size_t thread = 0; thread < threads; ++thread) {
            m_threads.emplace_back([this, thread] { run(m_queues[thread]); });
        }
    }

    ~Extractions() { join(); }

    // The parts of the block read at `offset` that hold photo data go to their threads.
    void dispatch(quint64 offset, const SharedBlock &block)
    {
        const quint64 end = offset + quint64(block->size);
        for (size_t rank = m_firstOpen; rank < m_byStart.size(); ++rank) {
            const size_t photo = m_byStart[rank];
            const ZipEntry &entry = m_photos[photo].entry;
            if (entry.dataOffset >= end) {
                break; // this photo and the ones after it begin further on
            }
            if (m_ended[photo]) {
                continue;
            }
            const quint64 dataEnd = entry.dataOffset + entry.compressedSize;
            const quint64 from = std::max(entry.dataOffset, offset);
            const quint64 to = std::min(dataEnd, end);
            const bool last = dataEnd <= end;
            if (from < to || last) {
                m_queues[m_threadOf[photo]].push({ photo, block, qsizetype(from - offset),
                    from < to ? qsizetype(to - from) : 0, last });
            }
            m_ended[photo] = last;
        }
        while (m_firstOpen < m_byStart.size() && m_ended[m_byStart[m_firstOpen]]) {
            ++m_firstOpen;
        }
    }

    // The file ended: the photos whose data it did not hold in full end too.
    void endAll()
    {
        for (const size_t photo : m_byStart) {
            if (!m_ended[photo]) {
                m_queues[m_threadOf[photo]].push({ photo, {}, 0, 0, true });
                m_ended[photo] = true;
            }
        }
    }

    // No more blocks come.
    void close()
    {
        for (PassPieceQueue &queue : m_queues) {
            queue.close();
        }
    }

    void join()
    {
        close();
        for (std::thread &thread : m_threads) {
            if (thread.joinable()) {
                thread.join();
            }
        }
    }

    ExtractedEntry outcome(size_t photo) const
    {
        if (m_failures[photo]) {
            std::rethrow_exception(m_failures[photo]);
        }
        if (!m_written[photo]) { // the pass was stopped before the photo's data ended
            fail(ViewerPackageFailure::invalidFile, "A package entry could not be extracted.");
        }
        return *m_written[photo];
    }

private:
    void run(PassPieceQueue &queue)
    {
        std::map<size_t, std::unique_ptr<StreamedExtraction>> open;
        while (std::optional<PassPiece> piece = queue.pop()) {
            const size_t photo = piece->photo;
            try {
                if (m_cancelled.load()) {
                    open.erase(photo);
                    continue;
                }
                std::unique_ptr<StreamedExtraction> &extraction = open[photo];
                if (!extraction) {
                    const PassPhoto &target = m_photos[photo];
                    extraction = std::make_unique<StreamedExtraction>(
                        target.entry, target.target, target.limit);
                }
                extraction->feed(
                    piece->length > 0 ? piece->block->bytes.get() + piece->start : nullptr,
                    piece->length);
                if (piece->last) {
                    m_written[photo] = extraction->finish();
                }
            } catch (...) {
                m_failures[photo] = std::current_exception();
            }
            if (piece->last) {
                open.erase(photo);
            }
        }
    }

    std::vector<PassPhoto> m_photos;
    const std::atomic_bool &m_cancelled;
    std::vector<size_t> m_byStart; // photo indices by the place of their data in the file
    std::vector<bool> m_ended; // the reader's: the photo's last piece is handed on
    size_t m_firstOpen = 0; // into m_byStart: every photo before it has ended
    std::vector<std::optional<ExtractedEntry>> m_written; // each photo's thread's
    std::vector<std::exception_ptr> m_failures; // each photo's thread's
    std::vector<size_t> m_threadOf;
    std::vector<PassPieceQueue> m_queues;
    std::vector<std::thread> m_threads;
};

// What the open tells the reading thread.
struct PackageFilePass::Plan
{
    PassBlockPool blocks; // first, so that it goes last
    std::mutex mutex;
    std::condition_variable told;
    bool known = false; // the photos to extract are given, or none follow
    std::atomic_bool cancelled = false;
    std::unique_ptr<Extractions> extractions; // none when no photo is extracted
};

PackageFilePass::PackageFilePass(const QString &path, bool photosFollow)
    : m_path(path)
    , m_plan(std::make_unique<Plan>())
{
    m_plan->known = !photosFollow;
    m_digest = std::async(std::launch::async, [this] { return readAndHash(); });
}

PackageFilePass::~PackageFilePass()
{
    if (!m_finished) {
        cancel();
        try {
            finish();
        } catch (...) {
            // A failed open reports its own failure.
        }
    }
}

void PackageFilePass::extract(std::vector<PassPhoto> photos)
{
    std::unique_ptr<Extractions> extractions;
    if (!photos.empty()) {
        extractions = std::make_unique<Extractions>(std::move(photos), m_plan->cancelled);
    }
    std::lock_guard lock(m_plan->mutex);
    m_plan->extractions = std::move(extractions);
    m_plan->known = true;
    m_plan->told.notify_all();
}

void PackageFilePass::cancel()
{
    std::lock_guard lock(m_plan->mutex);
    m_plan->cancelled = true;
    m_plan->told.notify_all();
}

QString PackageFilePass::finish()
{
    {
        // Photos not given by now do not follow.
        std::lock_guard lock(m_plan->mutex);
        m_plan->known = true;
        m_plan->told.notify_all();
    }
    m_finished = true;
    std::exception_ptr failure;
    QString digest;
    try {
        digest = m_digest.get();
    } catch (...) {
        failure = std::current_exception();
    }
    if (m_plan->extractions) {
        m_plan->extractions->join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return digest;
}

ExtractedEntry PackageFilePass::outcome(size_t index) const
{
    return m_plan->extractions->outcome(index);
}

QString PackageFilePass::readAndHash()
{
    Plan &plan = *m_plan;
    Extractions *extractions = nullptr;
    // On every way out the extraction threads learn that no more data comes.
    struct Closing
    {
        Extractions *&extractions;
        ~Closing()
        {
            if (extractions) {
                extractions->close();
            }
        }
    } closing{ extractions };

    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        throw FileException(FileFailure::readFailed, file.errorString());
    }
    Sha256 hash;
    struct Block
    {
        quint64 offset;
        SharedBlock bytes;
    };
    std::deque<Block> held;
    bool known = false;
    // Takes in what the open said of the photos, waiting for it when asked to.
    const auto learnPlan = [&](bool wait) {
        std::unique_lock lock(plan.mutex);
        if (wait) {
            plan.told.wait(lock, [&] { return plan.known || plan.cancelled.load(); });
        }
        if (!plan.known) {
            return;
        }
        known = true;
        extractions = plan.extractions.get();
        lock.unlock();
        for (const Block &block : held) {
            if (extractions) {
                extractions->dispatch(block.offset, block.bytes);
            }
        }
        held.clear();
    };
    learnPlan(false);
    quint64 offset = 0;
    while (!plan.cancelled.load()) {
        const std::shared_ptr<PassBlock> block = plan.blocks.take();
        const qint64 read = file.read(block->bytes.get(), kBlockBytes);
        if (read < 0) {
            throw FileException(FileFailure::readFailed, file.errorString());
        }
        if (read == 0) {
            break;
        }
        block->size = read;
        hash.addData(block->bytes.get(), read);
        if (known) {
            if (extractions) {
                extractions->dispatch(offset, block);
            }
        } else {
            held.push_back({ offset, block });
            learnPlan(held.size() >= kHeldBlocks);
        }
        offset += quint64(read);
    }
    if (!known) {
        learnPlan(true);
    }
    if (extractions && !plan.cancelled.load()) {
        extractions->endAll();
    }
    return hash.hexResult();
}

} // namespace korvane::package
