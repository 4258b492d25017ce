/*
 * Constructor and destructor hand one block per thread back and forth through a thread-local lent
 * flag, without a lock, so a CheckMemory must be destroyed on the thread that built it.
 */
#include "model/last_seen_ids_p.h"

namespace korvane {

namespace {

struct ThreadBlock
{
    std::unique_ptr<std::byte[]> bytes;
    size_t size = 0;
    bool lent = false;
};

thread_local ThreadBlock t_block;

} // namespace

CheckMemory::CheckMemory(size_t bytes)
{
    ThreadBlock &thread = t_block;
    if (thread.lent) {
        m_own = std::make_unique_for_overwrite<std::byte[]>(bytes);
        m_resource.emplace(m_own.get(), bytes);
        return;
    }
    thread.lent = true;
    m_lent = true;
    if (thread.size < bytes) {
        // A quarter more than asked: a document that grows by a line between checks reuses it.
        thread.bytes.reset();
        thread.size = bytes + bytes / 4;
        thread.bytes = std::make_unique_for_overwrite<std::byte[]>(thread.size);
    }
    m_resource.emplace(thread.bytes.get(), thread.size);
}

CheckMemory::~CheckMemory()
{
    // Ends first, while the block it points into still exists.
    m_resource.reset();
    if (!m_lent) {
        return;
    }
    ThreadBlock &thread = t_block;
    // The spare quarter counts too: a 28 MB request makes a 35 MB block, which is freed here.
    if (thread.size > kKeptBytes) {
        thread.bytes.reset();
        thread.size = 0;
    }
    thread.lent = false;
}

} // namespace korvane
