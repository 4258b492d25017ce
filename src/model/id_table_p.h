#pragma once

#include <QHashSeed>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace korvane {

// One slot of an IdTable: the upper half of its key's hash (never 0; 0 marks an empty slot)
// and the number by which the table's owner finds the key and whatever goes with it.
struct IdSlot
{
    quint32 tag = 0;
    quint32 ref = 0;
};

// Zeroed slots for the tables of one check. A check of a large document needs slots in the
// millions, and memory the process takes fresh costs a page fault per page on first touch, more
// than the check itself; so each thread keeps the block of its last check (up to kKeptSlots)
// and lends it to the next one, which only clears the part it uses. A check that starts while
// its thread's block is lent out gets a block of its own.
class IdSlotMemory
{
public:
    static constexpr size_t kKeptSlots = size_t(4) << 20; // 32 MiB

    explicit IdSlotMemory(size_t slots);
    ~IdSlotMemory();
    IdSlotMemory(const IdSlotMemory &) = delete;
    IdSlotMemory &operator=(const IdSlotMemory &) = delete;

    IdSlot *data() const { return m_slots; }

private:
    std::vector<IdSlot> *m_lent = nullptr; // the thread's block, when this holds it
    std::vector<IdSlot> m_own;
    IdSlot *m_slots = nullptr;
};

// A table of ids, for the document checks that look up every element and node id of a
// document once. The keys stay where their owner keeps them: a slot holds the key's number
// (`ref`) and `keyOf(ref)` gives the key back. A slot is 8 bytes and carries half of its key's
// hash, so a lookup compares texts only when the hashes match: past some ten thousand ids the
// table outgrows the processor's caches, and every probed neighbour's text would be a trip to
// memory. Hashes are seeded per process, so crafted ids cannot make the probes long.
template <typename KeyOf>
class IdTable
{
public:
    // The slots a table needs for at most `keys` keys: a third of them stay empty.
    static size_t capacityFor(size_t keys) { return keys + keys / 2 + 1; }

    // `slots`: `capacity` zeroed slots (from an IdSlotMemory) that this table alone uses.
    IdTable(IdSlot *slots, size_t capacity, KeyOf keyOf)
        : m_slots(slots)
        , m_capacity(capacity)
        , m_keyOf(std::move(keyOf))
    {
    }

    // The slot of `key`, and whether this call added it with `ref`; a slot found keeps its
    // old ref, which the caller may replace.
    std::pair<IdSlot *, bool> findOrAdd(const QString &key, quint32 ref)
    {
        const Hash hash = hashOf(key);
        IdSlot *slot = slotOf(key, hash);
        if (slot->tag != 0) {
            return { slot, false };
        }
        *slot = IdSlot{ hash.tag, ref };
        return { slot, true };
    }

    const IdSlot *find(const QString &key) const
    {
        const IdSlot *slot = slotOf(key, hashOf(key));
        return slot->tag != 0 ? slot : nullptr;
    }

    // Starts reading the slot where a lookup of `key` begins, so that lookups issued ahead of
    // their use overlap their trips to memory.
    void prefetch(const QString &key) const { __builtin_prefetch(&m_slots[hashOf(key).at]); }

private:
    struct Hash
    {
        quint32 tag;
        size_t at; // the first slot to probe
    };

    Hash hashOf(const QString &key) const
    {
        const quint64 hash = qHash(QStringView(key), QHashSeed::globalSeed());
        // The lower half picks the slot by scaling it to the capacity, the upper half is the tag.
        return { quint32(hash >> 32) | 1u, size_t((quint64(quint32(hash)) * m_capacity) >> 32) };
    }

    // The slot holding `key`, else the empty slot where it belongs (one always stays empty).
    IdSlot *slotOf(const QString &key, const Hash &hash) const
    {
        for (size_t at = hash.at;; at = at + 1 == m_capacity ? 0 : at + 1) {
            IdSlot &slot = m_slots[at];
            if (slot.tag == 0 || (slot.tag == hash.tag && m_keyOf(slot.ref) == key)) {
                return &slot;
            }
        }
    }

    IdSlot *m_slots;
    size_t m_capacity;
    KeyOf m_keyOf;
};

} // namespace korvane
