#pragma once

#include <QHash>
#include <QHashSeed>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <type_traits>
#include <vector>

namespace korvane {

// Memory for the structures of one document check. A check of a large document needs tens of
// MB, and memory the process takes fresh costs a page fault per page on first touch, more than
// the check itself; so each thread keeps the block of its last check (up to kKeptBytes) and
// lends it to the next one. A check that starts while its thread's block is lent out gets a
// block of its own; one that needs more than it asked for takes the rest from the heap.
class CheckMemory
{
public:
    static constexpr size_t kKeptBytes = size_t(32) << 20;

    explicit CheckMemory(size_t bytes);
    ~CheckMemory();
    CheckMemory(const CheckMemory &) = delete;
    CheckMemory &operator=(const CheckMemory &) = delete;

    // `count` objects, default-initialised (a trivial type's are left as they are), alive as
    // long as this is and never destroyed.
    template <typename T>
    T *take(size_t count)
    {
        static_assert(std::is_trivially_destructible_v<T>);
        T *objects = static_cast<T *>(
            m_resource->allocate(std::max<size_t>(count, 1) * sizeof(T), alignof(T)));
        std::uninitialized_default_construct_n(objects, count);
        return objects;
    }

private:
    bool m_lent = false; // the thread's block, when this holds it
    std::unique_ptr<std::byte[]> m_own;
    std::optional<std::pmr::monotonic_buffer_resource> m_resource;
};

// The hash of the ids: seeded per process, so crafted ids cannot crowd one partition.
struct SeededIdHash
{
    quint64 operator()(const QString &id) const
    {
        return qHash(QStringView(id), QHashSeed::globalSeed());
    }
};

// For the ids of a document check, numbered 0 .. count - 1, the number of the last id before
// each with the same text: what the checks for unique ids and for shared nodes ask of each id.
// Asked one id at a time, a table of a large document's ids outgrows the processor's caches
// and every lookup waits for memory; so all ids are given first, each one's hash put into one
// of as many partitions as keep a partition's table in cache, and each partition then answers
// for its ids in one go. Most ids have no earlier one (an element id) or the caller already
// knows it (a chain's shared node, the same as the node id before it): `nextFound` skips to
// those that a partition found, so the checks look at just those again.
//
// Answers compare hashes only: `lastBefore` compares the texts of the answer it gives, and
// should two texts ever share a hash, works all answers out again from the texts.
// `keyOf(at)` gives the text of id `at`, the one given to `add` or `lookUp`.
template <typename KeyOf, typename Hash = SeededIdHash>
class LastSeenIds
{
public:
    static constexpr quint32 kNone = UINT32_MAX;

    // Numbers the ids can have: below 2^30.
    static constexpr size_t kMaxCount = size_t(1) << 30;

    // What `count` ids take from a CheckMemory, as a rule.
    static size_t bytesFor(size_t count)
    {
        const size_t partitions = size_t(1) << partitionBitsFor(count);
        return count * sizeof(quint32) + wordsFor(count) * sizeof(quint64)
            + blocksFor(count, partitions) * kBlockBytes + partitions * sizeof(Partition)
            + tableSlotsFor(count / partitions) * sizeof(quint32) + 8 * 64;
    }

    LastSeenIds(CheckMemory &memory, size_t count, KeyOf keyOf, Hash hash = {})
        : m_memory(memory)
        , m_keyOf(std::move(keyOf))
        , m_hash(std::move(hash))
        , m_count(count)
        , m_bits(partitionBitsFor(count))
    {
        const size_t partitions = size_t(1) << m_bits;
        const size_t blocks = blocksFor(count, partitions);
        m_last = memory.take<quint32>(count);
        m_found = memory.take<quint64>(wordsFor(count));
        std::fill_n(m_found, wordsFor(count), 0);
        m_entries = memory.take<Entry>(blocks * kBlockEntries);
        m_next = memory.take<quint32>(blocks);
        m_partitions = memory.take<Partition>(partitions);
    }

    // Id `at`, which later ids with its text find. Ids are given in number order, each number
    // once at most; a number not given has no id. `sameAs`: the id added just before this one,
    // when the caller found their texts equal (this one's answer then), else kNone.
    void add(quint32 at, const QString &id, quint32 sameAs = kNone)
    {
        m_last[at] = sameAs;
        put(at, id, sameAs != kNone ? kKnownBit : 0);
    }
    // Id `at`, which finds the ids added before it but is not found itself.
    void lookUp(quint32 at, const QString &id)
    {
        m_last[at] = kNone;
        put(at, id, kLookUpBit);
    }

    // Works out the answers, once all ids are given.
    void resolve()
    {
        size_t largest = 0;
        for (size_t p = 0; p < (size_t(1) << m_bits); ++p) {
            largest = std::max<size_t>(largest, m_partitions[p].count);
        }
        quint32 *table = m_memory.take<quint32>(tableSlotsFor(largest));
        for (size_t p = 0; p < (size_t(1) << m_bits); ++p) {
            resolvePartition(m_partitions[p], table);
        }
    }

    // The first number from `from` on, below `end`, whose answer a partition found (not
    // given as `sameAs`), else `end`. Every other id's answer is kNone or its `sameAs`.
    size_t nextFound(size_t from, size_t end) const
    {
        while (from < end) {
            const quint64 word = m_found[from / 64] >> (from % 64);
            if (word != 0) {
                return std::min(end, from + size_t(std::countr_zero(word)));
            }
            from = (from / 64 + 1) * 64;
        }
        return end;
    }

    // The number of the last id before `at` that was added with the text of `at` (`id`), else
    // kNone. Only for a number given.
    quint32 lastBefore(quint32 at, const QString &id)
    {
        const quint32 last = m_last[at];
        if (last == kNone || m_exact || !isFound(at) || m_keyOf(last) == id) {
            return last;
        }
        resolveExactly();
        return m_last[at];
    }

private:
    // 12 bytes: the hash in two halves, and the number with a bit set for a lookup or for an
    // id whose answer the caller gave.
    struct Entry
    {
        quint32 hashLow;
        quint32 hashHigh;
        quint32 atAndKind;

        quint64 hash() const { return quint64(hashHigh) << 32 | hashLow; }
        quint32 at() const { return atAndKind & ~(kLookUpBit | kKnownBit); }
        bool isLookUp() const { return atAndKind & kLookUpBit; }
        bool isKnown() const { return atAndKind & kKnownBit; }
    };
    static constexpr quint32 kLookUpBit = 0x80000000u;
    static constexpr quint32 kKnownBit = 0x40000000u;

    // The blocks of a partition follow each other through m_next.
    struct Partition
    {
        quint32 first = 0;
        quint32 current = 0;
        quint32 fill = kBlockEntries; // of the current block; full: none yet
        quint32 count = 0;
    };

    static constexpr quint32 kBlockEntries = 512;
    static constexpr size_t kBlockBytes = kBlockEntries * sizeof(Entry) + sizeof(quint32);
    // Ids per partition, at most: a partition's entries and table (some 300 KB) then stay in
    // the level 2 cache while it is worked out; up to 1024 partitions, written to side by side.
    static constexpr size_t kPartitionIds = 16384;
    static constexpr int kMaxPartitionBits = 10;

    static int partitionBitsFor(size_t count)
    {
        int bits = 0;
        while ((count >> bits) > kPartitionIds && bits < kMaxPartitionBits) {
            ++bits;
        }
        return bits;
    }

    // Each partition leaves at most its last block part empty.
    static size_t blocksFor(size_t count, size_t partitions)
    {
        return (count + kBlockEntries - 1) / kBlockEntries + partitions;
    }

    static size_t wordsFor(size_t count) { return (count + 63) / 64; }

    // Half of a table stays empty.
    static size_t tableSlotsFor(size_t ids) { return std::bit_ceil(std::max<size_t>(16, 2 * ids)); }

    bool isFound(quint32 at) const { return (m_found[at / 64] >> (at % 64)) & 1; }

    void put(quint32 at, const QString &id, quint32 kind)
    {
        const quint64 hash = m_hash(id);
        Partition &partition = m_partitions[m_bits ? hash >> (64 - m_bits) : 0];
        if (partition.fill == kBlockEntries) {
            const quint32 block = m_blocks++;
            if (partition.count == 0) {
                partition.first = block;
            } else {
                m_next[partition.current] = block;
            }
            partition.current = block;
            partition.fill = 0;
        }
        Entry *entry = &m_entries[size_t(partition.current) * kBlockEntries + partition.fill++];
        *entry = Entry{ quint32(hash), quint32(hash >> 32), at | kind };
        // Partitions are written side by side, each to memory the last check left long ago:
        // fetching a partition's next cache line ahead keeps the stores from waiting for it.
        __builtin_prefetch(reinterpret_cast<const char *>(entry) + 128, 1);
        ++partition.count;
    }

    // Calls `use(entry, index)` for a partition's entries in the order given.
    template <typename Use>
    void forEachEntry(const Partition &partition, Use use) const
    {
        size_t left = partition.count;
        for (quint32 block = partition.first; left > 0; block = m_next[block]) {
            const size_t first = size_t(block) * kBlockEntries;
            const size_t count = std::min<size_t>(left, kBlockEntries);
            for (size_t i = first; i < first + count; ++i) {
                use(m_entries[i], quint32(i));
            }
            left -= count;
        }
    }

    // An open-addressed table from a hash to the entry last added with it (its index + 1).
    void resolvePartition(const Partition &partition, quint32 *table)
    {
        if (partition.count == 0) {
            return;
        }
        const size_t mask = tableSlotsFor(partition.count) - 1;
        std::fill_n(table, mask + 1, 0);
        forEachEntry(partition, [&](const Entry &entry, quint32 index) {
            const quint64 hash = entry.hash();
            for (size_t slot = size_t(hash) & mask;; slot = (slot + 1) & mask) {
                const quint32 seen = table[slot];
                if (seen != 0 && m_entries[seen - 1].hash() != hash) {
                    continue;
                }
                if (seen != 0 && !entry.isKnown()) {
                    const quint32 at = entry.at();
                    m_last[at] = m_entries[seen - 1].at();
                    m_found[at / 64] |= quint64(1) << (at % 64);
                }
                if (!entry.isLookUp()) {
                    table[slot] = index + 1;
                }
                return;
            }
        });
    }

    // Two texts share a hash: the answers again, from the texts, in number order.
    void resolveExactly()
    {
        enum Kind : quint8 { none, added, lookedUp };
        std::vector<Kind> kinds(m_count, none);
        for (size_t p = 0; p < (size_t(1) << m_bits); ++p) {
            forEachEntry(m_partitions[p], [&](const Entry &entry, quint32) {
                kinds[entry.at()] = entry.isLookUp() ? lookedUp : added;
            });
        }
        QHash<QStringView, quint32> last;
        for (quint32 at = 0; at < m_count; ++at) {
            if (kinds[at] == none) {
                continue;
            }
            const QString &id = m_keyOf(at);
            m_last[at] = last.value(id, kNone);
            if (kinds[at] == added) {
                last.insert(id, at);
            }
        }
        m_exact = true;
    }

    CheckMemory &m_memory;
    KeyOf m_keyOf;
    Hash m_hash;
    size_t m_count;
    int m_bits;
    quint32 *m_last = nullptr; // by number: the answer once resolved
    quint64 *m_found = nullptr; // by number: a partition found the answer
    Entry *m_entries = nullptr;
    quint32 *m_next = nullptr;
    Partition *m_partitions = nullptr;
    quint32 m_blocks = 0;
    bool m_exact = false;
};

} // namespace korvane
