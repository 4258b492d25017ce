#include "model/id_table_p.h"
#include "model/measurement_document.h"

#include <QHash>

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

namespace korvane {
namespace {

struct KeyAt
{
    const std::vector<QString> *keys;
    const QString &operator()(quint32 ref) const { return (*keys)[ref]; }
};

// The table against QHash over the same keys: ids drawn from a small set, so most come again;
// a found key's slot takes the latest ref, as the node check does. Tables fill their slots to
// the most they are made for, and a second table shares the block behind the first.
TEST(IdTable, AnswersAsQHashDoes)
{
    std::mt19937 random(23);
    for (const size_t steps : { size_t(1), size_t(10), size_t(20000) }) {
        SCOPED_TRACE(steps);
        std::vector<QString> keys;
        keys.reserve(steps);
        for (size_t step = 0; step < steps; ++step) {
            keys.push_back(QStringLiteral("node-%1").arg(random() % 3000));
        }
        using Table = IdTable<KeyAt>;
        const size_t capacity = Table::capacityFor(steps);
        const IdSlotMemory slots(2 * capacity);
        Table table(slots.data() + capacity, capacity, KeyAt{ &keys });
        Table beside(slots.data(), capacity, KeyAt{ &keys });
        QHash<QString, quint32> reference;
        for (quint32 ref = 0; ref < steps; ++ref) {
            const QString &key = keys[ref];
            const auto [slot, added] = table.findOrAdd(key, ref);
            ASSERT_EQ(added, !reference.contains(key)) << key.toStdString();
            ASSERT_EQ(slot->ref, added ? ref : reference.value(key));
            slot->ref = ref;
            reference.insert(key, ref);
        }
        EXPECT_FALSE(beside.find(keys.front()));
        for (auto entry = reference.cbegin(); entry != reference.cend(); ++entry) {
            const IdSlot *slot = table.find(entry.key());
            ASSERT_TRUE(slot);
            EXPECT_EQ(slot->ref, entry.value());
        }
        EXPECT_FALSE(table.find(QStringLiteral("node-3000")));
        EXPECT_FALSE(table.find(QString()));
    }
}

// A thread lends its block from check to check: each borrower finds it cleared, a check inside
// a check gets a block of its own, and a larger check takes a larger block.
TEST(IdSlotMemory, EachCheckFindsItsSlotsEmpty)
{
    const auto filled = [](size_t count) {
        IdSlotMemory slots(count);
        bool empty = true;
        for (size_t at = 0; at < count; ++at) {
            empty = empty && slots.data()[at].tag == 0 && slots.data()[at].ref == 0;
            slots.data()[at] = IdSlot{ 7, quint32(at) };
        }
        return empty;
    };
    EXPECT_TRUE(filled(100));
    EXPECT_TRUE(filled(50));
    EXPECT_TRUE(filled(100));
    {
        const IdSlotMemory outer(100);
        outer.data()[0] = IdSlot{ 9, 9 };
        EXPECT_TRUE(filled(100)); // inner check, while the thread's block is lent out
        EXPECT_EQ(outer.data()[0].tag, 9u);
    }
    EXPECT_TRUE(filled(1000));
    EXPECT_TRUE(filled(1000));
    bool otherThread = false;
    std::thread([&] { otherThread = filled(1000); }).join();
    EXPECT_TRUE(otherThread);
}

// A document checked after another on the same thread, whose ids the table held before:
// the same verdicts as on a fresh thread.
TEST(IdSlotMemory, DocumentsCheckedInTurnDoNotSeeEachOther)
{
    const auto documentOf = [](int lineCount, const QString &prefix) {
        auto document = MeasurementDocument::createEmpty(QStringLiteral("c"), Instant{});
        for (int i = 0; i < lineCount; ++i) {
            MeasurementLine line;
            line.id = prefix + QString::number(i);
            line.layerId = defaultSketchLayerId();
            line.start = { 0.1, 0.1 };
            line.end = { 0.2, 0.2 };
            line.startNodeId = QStringLiteral("n%1").arg(i);
            document.lines.push_back(line);
        }
        return document;
    };
    const MeasurementDocument large = documentOf(5000, QStringLiteral("a"));
    const MeasurementDocument small = documentOf(300, QStringLiteral("a"));
    MeasurementDocument moved = documentOf(300, QStringLiteral("b"));
    moved.lines[299].startNodeId = QStringLiteral("n0");
    moved.lines[299].start = { 0.5, 0.5 };
    EXPECT_NO_THROW(large.validate());
    EXPECT_NO_THROW(small.validate());
    EXPECT_THROW(moved.validate(), FormatException);
    EXPECT_NO_THROW(large.validate());
    EXPECT_NO_THROW(small.validate());
}

} // namespace
} // namespace korvane
