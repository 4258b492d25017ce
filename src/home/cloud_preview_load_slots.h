#pragma once

#include "base/shared_future.h"

#include <QFuture>

#include <deque>

namespace korvane {

// The card previews' load slots: at most `kSlots` loads hold one at a time, and the others wait
// in the order they asked. A released slot passes straight to the oldest waiter. UI thread only.
class CloudPreviewLoadSlots
{
public:
    // Enough to fill the visible cards quickly without crowding the network and the decoders.
    static constexpr int kSlots = 4;

    // Ends when the caller holds a slot: at once while one is free.
    QFuture<void> acquire();
    void release();

    int inUse() const { return m_inUse; }
    int waiting() const { return int(m_waiters.size()); }

private:
    int m_inUse = 0;
    std::deque<SharedPromise<void>> m_waiters;
};

} // namespace korvane
