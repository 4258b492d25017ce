/*
 * Checks that an id is the given prefix, a time in microseconds and a number, joined by hyphens,
 * and that ids made in quick succession differ.
 */
#include "editing/sketch_element_id.h"

#include "base/instant.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace korvane;

TEST(SketchElementIdTest, PrefixTimeAndRandomPart)
{
    // The clock is read before and after the call, so the time in the id must lie between the two,
    // ends included.
    const qint64 before = Instant::now().microsecondsSinceEpoch;
    const QString id = newSketchElementId(QStringLiteral("layer"));
    const qint64 after = Instant::now().microsecondsSinceEpoch;

    // Neither number may have leading zeros: a last part of "0" matches, "07" does not.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^layer-([1-9][0-9]*)-(0|[1-9][0-9]*)$")).match(id);
    ASSERT_TRUE(match.hasMatch()) << id.toStdString();
    const qint64 micros = match.captured(1).toLongLong();
    EXPECT_GE(micros, before);
    EXPECT_LE(micros, after);
    EXPECT_LT(match.captured(2).toLongLong(), 2147483647LL);
}

TEST(SketchElementIdTest, IdsMadeTogetherDiffer)
{
    QSet<QString> ids;
    for (int i = 0; i < 1000; ++i) {
        ids.insert(newSketchElementId(QStringLiteral("line")));
    }
    // A set keeps equal ids once, so a single repeat would leave 999.
    EXPECT_EQ(ids.size(), 1000);
}
