/*
 * Counts the held slots and queues a promise for a caller beyond the limit, which a later release
 * resolves, oldest first.
 */
#include "home/cloud_preview_load_slots.h"

namespace korvane {

QFuture<void> CloudPreviewLoadSlots::acquire()
{
    SharedPromise<void> turn;
    if (m_inUse < kSlots) {
        ++m_inUse;
        turn.resolve();
    } else {
        m_waiters.push_back(turn);
    }
    return turn.future();
}

void CloudPreviewLoadSlots::release()
{
    if (!m_waiters.empty()) {
        const SharedPromise<void> next = m_waiters.front();
        // Popped before resolving, so the queue is already up to date if resolving calls back
        // here.
        m_waiters.pop_front();
        next.resolve(); // the slot passes on; the count stays
        return;
    }
    if (m_inUse > 0) {
        --m_inUse;
    }
}

} // namespace korvane
