#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace korvane::server {

// Test hooks only: while holding, a read of a stored object waits between reading its row and
// opening the file the row names, so that a test can put a replacement and the housekeeping in
// between; with an open delay, every such open first waits that long, as on slow or network
// storage. Reads run on the database workers; the hooks hold and release from the server's
// thread. A read waits a minute at most, so a test that never releases stops nothing for good.
class ObjectReadPause
{
public:
    void setHolding(bool holding);
    void setOpenDelay(std::chrono::milliseconds delay);
    int waitingReads() const;
    // Called by a read before it opens a file.
    void pauseRead();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_holding = false;
    std::chrono::milliseconds m_openDelay{ 0 };
    int m_waiting = 0;
};

} // namespace korvane::server
