#include "model/id_table_p.h"

#include <QHash>

#include <gtest/gtest.h>

#include <deque>
#include <random>

namespace korvane {
namespace {

// The table against QHash over the same keys: ids drawn from a small set, so most come again,
// into a table that starts small and grows many times over.
TEST(IdTable, AnswersAsQHashDoes)
{
    std::mt19937 random(23);
    for (const size_t expected : { size_t(0), size_t(10), size_t(5000) }) {
        SCOPED_TRACE(expected);
        std::deque<QString> keys; // the table keeps pointers: the keys stay in place
        IdTable<int> table(expected);
        QHash<QString, int> reference;
        for (int step = 0; step < 20000; ++step) {
            keys.push_back(QStringLiteral("node-%1").arg(random() % 3000));
            const QString &key = keys.back();
            const auto [value, added] = table.findOrAdd(key);
            ASSERT_EQ(added, !reference.contains(key)) << key.toStdString();
            if (!added) {
                ASSERT_EQ(*value, reference.value(key));
            }
            *value = step;
            reference.insert(key, step);
        }
        EXPECT_EQ(table.size(), size_t(reference.size()));
        for (auto entry = reference.cbegin(); entry != reference.cend(); ++entry) {
            const int *value = table.find(entry.key());
            ASSERT_TRUE(value);
            EXPECT_EQ(*value, entry.value());
        }
        EXPECT_FALSE(table.find(QStringLiteral("node-3000")));
        EXPECT_FALSE(table.find(QString()));
    }
}

} // namespace
} // namespace korvane
