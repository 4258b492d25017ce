#include "gateway/object_read_pause.h"

#include <chrono>

namespace korvane::server {
namespace {

constexpr std::chrono::minutes longestPause{ 1 };

} // namespace

void ObjectReadPause::setHolding(bool holding)
{
    {
        const std::lock_guard lock(m_mutex);
        m_holding = holding;
    }
    m_released.notify_all();
}

int ObjectReadPause::waitingReads() const
{
    const std::lock_guard lock(m_mutex);
    return m_waiting;
}

void ObjectReadPause::pauseRead()
{
    std::unique_lock lock(m_mutex);
    if (!m_holding) {
        return;
    }
    ++m_waiting;
    m_released.wait_for(lock, longestPause, [this] { return !m_holding; });
    --m_waiting;
}

} // namespace korvane::server
