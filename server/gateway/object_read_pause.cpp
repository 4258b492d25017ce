/*
 * Holds or delays reads on request, with one mutex guarding the flag, the delay and the count of
 * waiting reads.
 */
#include "gateway/object_read_pause.h"

#include <algorithm>
#include <thread>

namespace korvane::server {
namespace {

constexpr std::chrono::minutes longestPause{ 1 };
// Slow storage, not a stall: a read's open waits no longer than this.
constexpr std::chrono::milliseconds longestOpenDelay{ 5'000 };

} // namespace

void ObjectReadPause::setHolding(bool holding)
{
    {
        const std::lock_guard lock(m_mutex);
        m_holding = holding;
    }
    m_released.notify_all();
}

void ObjectReadPause::setOpenDelay(std::chrono::milliseconds delay)
{
    const std::lock_guard lock(m_mutex);
    // Out-of-range delays are bent, not refused: 9000 ms becomes 5000, -5 becomes 0.
    m_openDelay = std::clamp(delay, std::chrono::milliseconds(0), longestOpenDelay);
}

int ObjectReadPause::waitingReads() const
{
    const std::lock_guard lock(m_mutex);
    return m_waiting;
}

void ObjectReadPause::pauseRead()
{
    std::unique_lock lock(m_mutex);
    if (m_openDelay.count() > 0) {
        const std::chrono::milliseconds delay = m_openDelay;
        // Sleeping unlocked lets other reads and the setters proceed; the holding flag is checked
        // only afterwards.
        lock.unlock();
        std::this_thread::sleep_for(delay);
        lock.lock();
    }
    if (!m_holding) {
        return;
    }
    ++m_waiting;
    // The wait gives up the mutex, so setHolding(false) can get in; after the time limit the read
    // goes on although still held.
    m_released.wait_for(lock, longestPause, [this] { return !m_holding; });
    --m_waiting;
}

} // namespace korvane::server
