#include "arriving_photo.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace korvane {

ArrivingPhoto::ArrivingPhoto(size_t size)
    : m_bytes(size)
{
}

bool ArrivingPhoto::readAt(
    uint64_t offset, uint8_t *buffer, uint32_t count, uint32_t &byteCountRead)
{
    byteCountRead = 0;
    if (offset >= m_bytes.size()) {
        return true;
    }
    const size_t end = static_cast<size_t>(std::min<uint64_t>(m_bytes.size(), offset + count));
    // The acquire pairs with the inflater's release: the bytes below the count are written.
    if (m_arrived.load(std::memory_order_acquire) < end) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_ended || m_arrived.load() >= end; });
        if (m_arrived.load() < end) {
            return false; // the inflation ended short of them
        }
    }
    byteCountRead = static_cast<uint32_t>(end - offset);
    std::memcpy(buffer, m_bytes.data() + offset, byteCountRead);
    return true;
}

bool ArrivingPhoto::waitForEnd()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_ended; });
    return m_sound;
}

void ArrivingPhoto::produced(size_t byteCount)
{
    {
        const std::lock_guard lock(m_mutex);
        m_arrived.store(byteCount, std::memory_order_release);
    }
    m_changed.notify_all();
}

void ArrivingPhoto::finish(bool sound)
{
    {
        const std::lock_guard lock(m_mutex);
        m_ended = true;
        m_sound = sound;
        if (!sound) {
            // Damaged data may have been reported as made; none of it may be read now.
            m_arrived.store(0, std::memory_order_release);
        }
    }
    m_changed.notify_all();
}

namespace {

void inflateInto(ArrivingPhoto &photo, const std::vector<uint8_t> &compressed)
{
    photo.finish(inflateRawInto(compressed, photo.target(), &photo));
}

} // namespace

PhotoInflation::PhotoInflation(std::vector<uint8_t> compressed, size_t expectedSize)
    : m_photo(std::make_shared<ArrivingPhoto>(expectedSize))
{
    // Shared, so that the data are still here for the calling thread when no worker starts.
    auto input = std::make_shared<const std::vector<uint8_t>>(std::move(compressed));
    try {
        m_worker = std::thread([photo = m_photo, input] { inflateInto(*photo, *input); });
    } catch (const std::system_error &) {
        inflateInto(*m_photo, *input);
    }
}

PhotoInflation::~PhotoInflation()
{
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

bool PhotoInflation::finish()
{
    if (m_worker.joinable()) {
        m_worker.join();
    }
    return m_photo->waitForEnd();
}

} // namespace korvane
