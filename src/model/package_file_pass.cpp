#include "model/package_file_pass_p.h"

#include "base/files.h"
#include "base/sha256.h"

#include <QFile>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace korvane::package {

namespace {

// Small enough that a piece is inflated, hashed and written while it is in the core's cache,
// large enough that a read costs little beside its bytes.
constexpr qint64 kBlockBytes = 256 * 1024;
// How far the reader runs ahead of the digest (8 MiB): reading is quicker than hashing, and a
// block read long before it is hashed has left the cache by then; a reader that stopped at
// the limit goes on once the digest is halfway through, so the two do not wake each other for
// every block.
constexpr size_t kDigestLead = 32;
// The most blocks in flight (32 MiB): the digest runs ahead of the photos' extractions by a few
// photos, so that each extraction thread has a photo of its own.
constexpr size_t kPoolBlocks = 128;
// Blocks kept while the open does not know yet which photos to extract (16 MiB): the manifest
// comes first and is read long before a package's photos are, so the reader rarely waits.
constexpr size_t kHeldBlocks = 64;
// At most two photos are extracted at once in the process. A photo's extraction inflates,
// hashes and writes at about two thirds of the digest's speed, so two threads keep up with it.
constexpr size_t kMostExtractionThreads = 2;

} // namespace

// The bytes of one read of the pass.
struct PassBlock
{
    std::unique_ptr<char[]> bytes;
    qint64 size = 0;
};

// The pass's blocks, each read into again once the digest and every piece of it are done with
// it: memory the process takes fresh costs a page fault per page on first touch, and a pass that
// took a new block for every read spent on those faults a good part of what copying the file
// costs. At most kPoolBlocks exist; the reader waits for one to come back. The pool outlives
// every block it gives.
class PassBlockPool
{
public:
    // A block to read into, or null once stopped.
    std::shared_ptr<PassBlock> take()
    {
        std::unique_ptr<char[]> bytes;
        {
            std::unique_lock lock(m_mutex);
            m_returned.wait(
                lock, [this] { return m_stopped || !m_free.empty() || m_made < kPoolBlocks; });
            if (m_stopped) {
                return nullptr;
            }
            if (!m_free.empty()) {
                bytes = std::move(m_free.back());
                m_free.pop_back();
            } else {
                ++m_made;
            }
        }
        if (!bytes) {
            bytes.reset(new char[kBlockBytes]);
        }
        return std::shared_ptr<PassBlock>(
            new PassBlock{ std::move(bytes), 0 }, [this](PassBlock *block) {
                {
                    std::lock_guard lock(m_mutex);
                    m_free.push_back(std::move(block->bytes));
                }
                m_returned.notify_one();
                delete block;
            });
    }

    // Wakes a waiting `take`, and every later one gives null.
    void stop()
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_returned.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_returned;
    std::vector<std::unique_ptr<char[]>> m_free;
    size_t m_made = 0;
    bool m_stopped = false;
};

using SharedBlock = std::shared_ptr<const PassBlock>;

// The blocks between the reader and the digest, in the file's order.
class PackageFilePass::BlockQueue
{
public:
    // Waits, once the digest is kDigestLead blocks behind, until it is half as far behind.
    void push(SharedBlock block)
    {
        std::unique_lock lock(m_mutex);
        if (m_blocks.size() >= kDigestLead) {
            m_readerWaits = true;
            m_taken.wait(lock, [this] { return !m_readerWaits; });
        }
        m_blocks.push_back(std::move(block));
        if (m_blocks.size() == 1) {
            m_ready.notify_one();
        }
    }

    // No more blocks come; `failure`, when set, is what stopped the reader.
    void close(std::exception_ptr failure)
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_failure = std::move(failure);
        m_ready.notify_all();
    }

    // The next block, or null at the end; throws the reader's failure at the end.
    SharedBlock pop()
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return !m_blocks.empty() || m_closed; });
        if (m_blocks.empty()) {
            if (m_failure) {
                std::rethrow_exception(m_failure);
            }
            return nullptr;
        }
        SharedBlock block = std::move(m_blocks.front());
        m_blocks.pop_front();
        if (m_readerWaits && m_blocks.size() <= kDigestLead / 2) {
            m_readerWaits = false;
            m_taken.notify_one();
        }
        return block;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_taken;
    std::deque<SharedBlock> m_blocks;
    bool m_readerWaits = false;
    bool m_closed = false;
    std::exception_ptr m_failure;
};

// A part of a block that holds data of one photo; `last` when the photo's data ends there.
struct PassPiece
{
    SharedBlock block; // shared with the digest and the other photos' pieces
    qsizetype start = 0;
    qsizetype length = 0;
    bool last = false;
};

// The photos' extractions. The reader hands in the blocks and each photo's pieces wait in its
// own queue; a photo with pieces waiting is ready, and a free extraction thread takes it and
// works through its pieces in order until none wait, so one photo is never worked on by two
// threads at once, and its extraction goes from thread to thread only under the lock.
class PackageFilePass::Extractions
{
public:
    Extractions(std::vector<PassPhoto> photos, const std::atomic_bool &cancelled)
        : m_photos(std::move(photos))
        , m_cancelled(cancelled)
        , m_ended(m_photos.size(), false)
        , m_work(m_photos.size())
    {
        m_byStart.resize(m_photos.size());
        for (size_t i = 0; i < m_byStart.size(); ++i) {
            m_byStart[i] = i;
        }
        std::stable_sort(m_byStart.begin(), m_byStart.end(), [this](size_t a, size_t b) {
            return m_photos[a].entry.dataOffset < m_photos[b].entry.dataOffset;
        });
        const size_t threads = std::min(kMostExtractionThreads, m_photos.size());
        try {
            for (size_t thread = 0; thread < threads; ++thread) {
                m_threads.emplace_back([this] { run(); });
            }
        } catch (...) {
            join();
            throw;
        }
    }

    ~Extractions() { join(); }

    // The parts of the block read at `offset` that hold photo data go to their photos.
    void dispatch(quint64 offset, const SharedBlock &block)
    {
        const quint64 end = offset + quint64(block->size);
        size_t newlyReady = 0;
        std::unique_lock lock(m_mutex);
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
                newlyReady += queue(photo,
                    { block, qsizetype(from - offset), from < to ? qsizetype(to - from) : 0,
                        last });
            }
            m_ended[photo] = last;
        }
        while (m_firstOpen < m_byStart.size() && m_ended[m_byStart[m_firstOpen]]) {
            ++m_firstOpen;
        }
        lock.unlock();
        wake(newlyReady);
    }

    // The file ended: the photos whose data it did not hold in full end too.
    void endAll()
    {
        size_t newlyReady = 0;
        std::unique_lock lock(m_mutex);
        for (const size_t photo : m_byStart) {
            if (!m_ended[photo]) {
                newlyReady += queue(photo, { {}, 0, 0, true });
                m_ended[photo] = true;
            }
        }
        lock.unlock();
        wake(newlyReady);
    }

    // No more blocks come; the threads end once every piece is done.
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }

    // Waits for the threads; then closes the files of photos whose data stopped coming (the
    // pass was stopped), so that their folder can be removed on every system.
    void join()
    {
        close();
        for (std::thread &thread : m_threads) {
            if (thread.joinable()) {
                thread.join();
            }
        }
        for (PhotoWork &work : m_work) {
            work.extraction.reset();
        }
    }

    ExtractedEntry outcome(size_t photo) const
    {
        const PhotoWork &work = m_work[photo];
        if (work.failure) {
            std::rethrow_exception(work.failure);
        }
        if (!work.written) { // the pass was stopped before the photo's data ended
            fail(ViewerPackageFailure::invalidFile, "A package entry could not be extracted.");
        }
        return *work.written;
    }

private:
    // One photo's queue and, while a thread works on it, what that thread alone touches.
    struct PhotoWork
    {
        std::deque<PassPiece> waiting; // under m_mutex
        bool ready = false; // under m_mutex: in m_ready or taken by a thread
        std::unique_ptr<StreamedExtraction> extraction;
        std::optional<ExtractedEntry> written;
        std::exception_ptr failure;
    };

    // Under m_mutex; 1 when the photo became ready.
    size_t queue(size_t photo, PassPiece piece)
    {
        PhotoWork &work = m_work[photo];
        work.waiting.push_back(std::move(piece));
        if (work.ready) {
            return 0;
        }
        work.ready = true;
        m_ready.push_back(photo);
        return 1;
    }

    void wake(size_t newlyReady)
    {
        if (newlyReady == 1) {
            m_changed.notify_one();
        } else if (newlyReady > 1) {
            m_changed.notify_all();
        }
    }

    void run()
    {
        std::unique_lock lock(m_mutex);
        while (true) {
            m_changed.wait(lock, [this] { return !m_ready.empty() || m_closed; });
            if (m_ready.empty()) {
                return; // closed, and every piece is done or taken
            }
            const size_t photo = m_ready.front();
            m_ready.pop_front();
            PhotoWork &work = m_work[photo];
            while (!work.waiting.empty()) {
                std::deque<PassPiece> pieces;
                pieces.swap(work.waiting);
                lock.unlock();
                for (PassPiece &piece : pieces) {
                    extractPiece(photo, piece);
                    piece.block.reset(); // the block may be read into again at once
                }
                pieces.clear();
                lock.lock();
            }
            work.ready = false;
        }
    }

    void extractPiece(size_t photo, const PassPiece &piece)
    {
        PhotoWork &work = m_work[photo];
        try {
            if (m_cancelled.load()) {
                work.extraction.reset();
                return;
            }
            if (!work.extraction) {
                const PassPhoto &target = m_photos[photo];
                work.extraction =
                    std::make_unique<StreamedExtraction>(target.entry, target.target, target.limit);
            }
            work.extraction->feed(
                piece.length > 0 ? piece.block->bytes.get() + piece.start : nullptr, piece.length);
            if (piece.last) {
                work.written = work.extraction->finish();
            }
        } catch (...) {
            work.failure = std::current_exception();
        }
        if (piece.last) {
            work.extraction.reset(); // the photo's file is closed
        }
    }

    std::vector<PassPhoto> m_photos;
    const std::atomic_bool &m_cancelled;
    // The reader's: photo indices by the place of their data in the file, whether a photo's
    // last piece is handed on, and the first in m_byStart that is not.
    std::vector<size_t> m_byStart;
    std::vector<bool> m_ended;
    size_t m_firstOpen = 0;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<PhotoWork> m_work;
    std::deque<size_t> m_ready; // photos with pieces waiting and no thread on them
    bool m_closed = false;
    std::vector<std::thread> m_threads;
};

// What the open and the pass's threads share.
struct PackageFilePass::Plan
{
    PassBlockPool blocks; // first, so that it goes last
    BlockQueue digest;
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
    m_digest = std::async(std::launch::async, [this] { return hash(); });
    try {
        m_reader = std::thread([this] { read(); });
    } catch (...) {
        m_plan->digest.close(nullptr); // the digest ends, and its future with it
        throw;
    }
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
    {
        std::lock_guard lock(m_plan->mutex);
        m_plan->cancelled = true;
        m_plan->told.notify_all();
    }
    m_plan->blocks.stop();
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
    if (m_reader.joinable()) {
        m_reader.join();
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

QString PackageFilePass::hash()
{
    Sha256 hash;
    while (const SharedBlock block = m_plan->digest.pop()) {
        hash.addData(block->bytes.get(), block->size);
    }
    return hash.hexResult();
}

void PackageFilePass::read()
{
    Plan &plan = *m_plan;
    Extractions *extractions = nullptr;
    std::exception_ptr failure;
    try {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            throw FileException(FileFailure::readFailed, file.errorString());
        }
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
            if (!block) {
                break; // cancelled
            }
            const qint64 read = file.read(block->bytes.get(), kBlockBytes);
            if (read < 0) {
                throw FileException(FileFailure::readFailed, file.errorString());
            }
            if (read == 0) {
                break;
            }
            block->size = read;
            plan.digest.push(block);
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
    } catch (...) {
        failure = std::current_exception();
    }
    // On every way out the digest and the extraction threads learn that no more data comes.
    plan.digest.close(failure);
    if (extractions) {
        extractions->close();
    }
}

} // namespace korvane::package
