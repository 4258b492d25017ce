#pragma once

#include <condition_variable>
#include <mutex>

namespace korvane::server {

// Test hooks only: while holding, a read of a stored object waits between reading its row and
// opening the file the row names, so that a test can put a replacement and the housekeeping in
// between. Reads run on the database workers; the hooks hold and release from the server's
// thread. A read waits a minute at most, so a test that never releases stops nothing for good.
class ObjectReadPause
{
public:
    void setHolding(bool holding);
    int waitingReads() const;
    // Called by a read before it opens a file.
    void pauseRead();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_holding = false;
    int m_waiting = 0;
};

} // namespace korvane::server
