#include "model/id_table_p.h"

#include <algorithm>

namespace korvane {

namespace {

struct ThreadSlots
{
    std::vector<IdSlot> block;
    bool lent = false;
};

thread_local ThreadSlots t_slots;

} // namespace

IdSlotMemory::IdSlotMemory(size_t slots)
{
    ThreadSlots &thread = t_slots;
    if (thread.lent) {
        m_own.resize(slots);
        m_slots = m_own.data();
        return;
    }
    thread.lent = true;
    m_lent = &thread.block;
    if (thread.block.size() < slots) {
        // A quarter more than asked: a document that grows by a line between checks reuses it.
        std::vector<IdSlot>().swap(thread.block);
        thread.block.resize(slots + slots / 4);
    } else {
        std::fill_n(thread.block.data(), slots, IdSlot{});
    }
    m_slots = thread.block.data();
}

IdSlotMemory::~IdSlotMemory()
{
    if (!m_lent) {
        return;
    }
    if (m_lent->size() > kKeptSlots) {
        std::vector<IdSlot>().swap(*m_lent);
    }
    t_slots.lent = false;
}

} // namespace korvane
