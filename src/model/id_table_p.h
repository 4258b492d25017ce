#pragma once

#include <QHashSeed>
#include <QString>

#include <cstddef>
#include <utility>
#include <vector>

namespace korvane {

// A table from ids to small values, for the document checks that look up every element and
// node id of a document once. Each slot keeps its key's hash beside a pointer to the key, so a
// lookup reads one slot and compares texts only when the hashes match: past some ten thousand
// ids the table outgrows the processor's caches, and QHash, which keeps no hashes, compared
// each probed neighbour's text, a trip to memory each. Keys are not copied and must outlive
// the table. Hashes are seeded per process, so crafted ids cannot make the probes long.
template <typename Value>
class IdTable
{
public:
    explicit IdTable(size_t expectedKeys)
    {
        size_t capacity = kMinCapacity;
        while (capacity < 2 * expectedKeys) {
            capacity *= 2;
        }
        m_slots.resize(capacity);
    }

    // The value of `key`, and whether this call added the key (with a value-initialised value).
    std::pair<Value *, bool> findOrAdd(const QString &key)
    {
        const size_t hash = hashOf(key);
        size_t at = slotOf(key, hash);
        if (m_slots[at].hash != 0) {
            return { &m_slots[at].value, false };
        }
        if (2 * (m_size + 1) > m_slots.size()) {
            grow();
            at = slotOf(key, hash);
        }
        m_slots[at] = Slot{ hash, &key, Value{} };
        ++m_size;
        return { &m_slots[at].value, true };
    }

    const Value *find(const QString &key) const
    {
        const Slot &slot = m_slots[slotOf(key, hashOf(key))];
        return slot.hash != 0 ? &slot.value : nullptr;
    }

    size_t size() const { return m_size; }

    // Starts reading the slot where a lookup of `key` begins, so that lookups issued ahead of
    // their use overlap their trips to memory.
    void prefetch(const QString &key) const
    {
        __builtin_prefetch(&m_slots[hashOf(key) & (m_slots.size() - 1)]);
    }

private:
    static constexpr size_t kMinCapacity = 16;

    struct Slot
    {
        size_t hash = 0; // 0: empty
        const QString *key = nullptr;
        Value value{};
    };

    static size_t hashOf(const QString &key)
    {
        return qHash(QStringView(key), QHashSeed::globalSeed()) | 1;
    }

    // The slot holding `key`, else the empty slot where it belongs (at most half are taken).
    size_t slotOf(const QString &key, size_t hash) const
    {
        const size_t mask = m_slots.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const Slot &slot = m_slots[at];
            if (slot.hash == 0 || (slot.hash == hash && *slot.key == key)) {
                return at;
            }
        }
    }

    void grow()
    {
        std::vector<Slot> old(2 * m_slots.size());
        old.swap(m_slots);
        const size_t mask = m_slots.size() - 1;
        for (const Slot &slot : old) {
            if (slot.hash != 0) {
                size_t at = slot.hash & mask;
                while (m_slots[at].hash != 0) {
                    at = (at + 1) & mask;
                }
                m_slots[at] = slot;
            }
        }
    }

    std::vector<Slot> m_slots;
    size_t m_size = 0;
};

} // namespace korvane
