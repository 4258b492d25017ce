// Global operators new and delete that count live bytes and their peak. Sizes are taken from
// the C library's usable size of each block, so every form of delete (sized or not) subtracts
// what its new added.

#include "allocation_counter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Both counters are constant-initialised, so they are ready even for allocations made by the
// constructors of global objects in other files. They cover all threads.
std::atomic<size_t> s_liveBytes{ 0 };
std::atomic<size_t> s_peakBytes{ 0 };

void *allocate(size_t size, size_t alignment) noexcept
{
    // A request for zero bytes must still give a pointer that is not null, which malloc(0) does
    // not promise.
    size = size == 0 ? 1 : size;
    // The plain forms pass alignment 0 and so take malloc. aligned_alloc wants a multiple of the
    // alignment: 100 bytes at 64 become (100 + 63) / 64 * 64 = 128.
    void *block = alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__
        ? std::malloc(size)
        : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (block == nullptr) {
        return nullptr;
    }
    const size_t blockBytes = malloc_usable_size(block);
    // fetch_add returns the value from before the addition, so the block is added once more to get
    // the new total.
    const size_t live = s_liveBytes.fetch_add(blockBytes) + blockBytes;
    size_t peak = s_peakBytes.load();
    // A failed exchange reloads peak, so the loop ends once this thread has stored its total or
    // another has stored one at least as high.
    while (live > peak && !s_peakBytes.compare_exchange_weak(peak, live)) { }
    return block;
}

void *allocateOrThrow(size_t size, size_t alignment)
{
    void *block = allocate(size, alignment);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void release(void *block) noexcept
{
    if (block != nullptr) {
        // The size must be read before the block is freed.
        s_liveBytes.fetch_sub(malloc_usable_size(block));
        // free accepts blocks from malloc and from aligned_alloc, so one release serves each form
        // of delete.
        std::free(block);
    }
}

} // namespace

void *operator new(size_t size)
{
    return allocateOrThrow(size, 0);
}
void *operator new[](size_t size)
{
    return allocateOrThrow(size, 0);
}
void *operator new(size_t size, std::align_val_t alignment)
{
    return allocateOrThrow(size, static_cast<size_t>(alignment));
}
void *operator new[](size_t size, std::align_val_t alignment)
{
    return allocateOrThrow(size, static_cast<size_t>(alignment));
}
void *operator new(size_t size, const std::nothrow_t &) noexcept
{
    return allocate(size, 0);
}
void *operator new[](size_t size, const std::nothrow_t &) noexcept
{
    return allocate(size, 0);
}
void *operator new(size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept
{
    return allocate(size, static_cast<size_t>(alignment));
}
void *operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept
{
    return allocate(size, static_cast<size_t>(alignment));
}

void operator delete(void *block) noexcept
{
    release(block);
}
void operator delete[](void *block) noexcept
{
    release(block);
}
void operator delete(void *block, size_t) noexcept
{
    release(block);
}
void operator delete[](void *block, size_t) noexcept
{
    release(block);
}
void operator delete(void *block, std::align_val_t) noexcept
{
    release(block);
}
void operator delete[](void *block, std::align_val_t) noexcept
{
    release(block);
}
void operator delete(void *block, size_t, std::align_val_t) noexcept
{
    release(block);
}
void operator delete[](void *block, size_t, std::align_val_t) noexcept
{
    release(block);
}
void operator delete(void *block, const std::nothrow_t &) noexcept
{
    release(block);
}
void operator delete[](void *block, const std::nothrow_t &) noexcept
{
    release(block);
}
void operator delete(void *block, std::align_val_t, const std::nothrow_t &) noexcept
{
    release(block);
}
void operator delete[](void *block, std::align_val_t, const std::nothrow_t &) noexcept
{
    release(block);
}

namespace korvane::testing {

AllocationPeakWatch::AllocationPeakWatch()
    : m_startBytes(s_liveBytes.load())
{
    // The peak is shared, so starting a watch also resets it for a watch already running.
    s_peakBytes.store(m_startBytes);
}

size_t AllocationPeakWatch::peakBytes() const
{
    const size_t peak = s_peakBytes.load();
    // With a start of 1000 and a peak of 1600 this gives 600. A later watch can reset the peak
    // below this start, and the unsigned difference would then wrap.
    return peak > m_startBytes ? peak - m_startBytes : 0;
}

} // namespace korvane::testing
