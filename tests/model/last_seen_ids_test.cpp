#include "model/last_seen_ids_p.h"
#include "model/measurement_document.h"

#include <QHash>

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

namespace korvane {
namespace {

// Ids by number; a number without text is not given.
struct Ids
{
    std::vector<QString> texts;
    std::vector<bool> lookUps;
    std::vector<bool> sameAsBefore; // the same text as the id given just before
};

struct KeyAt
{
    const Ids *ids;
    const QString &operator()(quint32 at) const { return ids->texts[at]; }
};

// Every text shares one hash, or one of two: a partition compares hashes only.
struct OneHash
{
    quint64 operator()(const QString &) const { return 7; }
};
struct TwoHashes
{
    quint64 operator()(const QString &id) const { return id.size() % 2 ? 0xff00000000000001u : 5; }
};

// Texts drawn from a small set, so most come again, some twice in a row; some numbers given
// as lookups, some not given at all.
Ids idsOf(size_t count, quint32 seed)
{
    std::mt19937 random(seed);
    Ids ids;
    ids.texts.resize(count);
    ids.lookUps.resize(count);
    ids.sameAsBefore.resize(count);
    const QString *before = nullptr;
    for (size_t at = 0; at < count; ++at) {
        const unsigned roll = random() % 10;
        if (roll == 0) {
            continue;
        }
        ids.texts[at] =
            before && roll == 1 ? *before : QStringLiteral("node-%1").arg(random() % (count + 3));
        ids.lookUps[at] = roll == 2;
        if (!ids.lookUps[at]) {
            ids.sameAsBefore[at] = before && *before == ids.texts[at];
            before = &ids.texts[at];
        }
    }
    return ids;
}

// The answers worked out one id at a time.
std::vector<quint32> answersOf(const Ids &ids)
{
    std::vector<quint32> answers(ids.texts.size(), UINT32_MAX);
    QHash<QString, quint32> last;
    for (quint32 at = 0; at < ids.texts.size(); ++at) {
        if (ids.texts[at].isNull()) {
            continue;
        }
        answers[at] = last.value(ids.texts[at], UINT32_MAX);
        if (!ids.lookUps[at]) {
            last.insert(ids.texts[at], at);
        }
    }
    return answers;
}

// Gives the ids, then asks for each answer in the order given (or backwards), and checks that
// `nextFound` stops at every id whose answer the caller did not give.
template <typename Hash>
void expectAnswers(const Ids &ids, bool backwards)
{
    const std::vector<quint32> expected = answersOf(ids);
    using Table = LastSeenIds<KeyAt, Hash>;
    const size_t count = ids.texts.size();
    CheckMemory memory(Table::bytesFor(count));
    Table table(memory, count, KeyAt{ &ids });
    quint32 before = Table::kNone;
    for (quint32 at = 0; at < count; ++at) {
        if (ids.texts[at].isNull()) {
            continue;
        }
        if (ids.lookUps[at]) {
            table.lookUp(at, ids.texts[at]);
            continue;
        }
        table.add(at, ids.texts[at], ids.sameAsBefore[at] ? before : Table::kNone);
        before = at;
    }
    table.resolve();
    for (size_t step = 0; step < count; ++step) {
        const quint32 at = quint32(backwards ? count - 1 - step : step);
        if (ids.texts[at].isNull()) {
            continue;
        }
        ASSERT_EQ(table.lastBefore(at, ids.texts[at]), expected[at]) << at;
        if (expected[at] != Table::kNone && !ids.sameAsBefore[at]) {
            ASSERT_EQ(table.nextFound(at, count), at) << at;
        }
    }
}

// Sizes below, at and past one partition's worth.
TEST(LastSeenIds, AnswersAsAnIdAtATimeDoes)
{
    for (const size_t count : { size_t(0), size_t(1), size_t(2), size_t(1000), size_t(50000) }) {
        SCOPED_TRACE(count);
        const Ids ids = idsOf(count, quint32(count));
        expectAnswers<SeededIdHash>(ids, false);
        expectAnswers<SeededIdHash>(ids, true);
    }
}

// Texts that share a hash: the answers stay the texts' own, whichever is asked first.
TEST(LastSeenIds, TextsSharingAHashKeepTheirAnswers)
{
    for (const size_t count : { size_t(2), size_t(3), size_t(300) }) {
        for (const quint32 seed : { 1u, 2u, 3u }) {
            SCOPED_TRACE(testing::Message() << count << " ids, seed " << seed);
            const Ids ids = idsOf(count, seed);
            expectAnswers<OneHash>(ids, false);
            expectAnswers<OneHash>(ids, true);
            expectAnswers<TwoHashes>(ids, false);
            expectAnswers<TwoHashes>(ids, true);
        }
    }
    // The one answer asked for is wrong by the hash alone.
    Ids ids;
    ids.texts = { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a") };
    ids.lookUps = { false, false, false };
    ids.sameAsBefore = { false, false, false };
    expectAnswers<OneHash>(ids, true);
}

// A thread lends its block from check to check; a check inside a check gets memory of its
// own, and one that takes more than it asked for still gets it.
TEST(CheckMemory, EachCheckHasItsOwnMemory)
{
    const auto fill = [](CheckMemory &memory, size_t count, int value) {
        int *numbers = memory.take<int>(count);
        std::fill_n(numbers, count, value);
        return numbers;
    };
    {
        CheckMemory outer(400);
        const int *outerNumbers = fill(outer, 100, 7);
        {
            CheckMemory inner(400);
            fill(inner, 100, 9);
            fill(inner, 100000, 9); // past what it asked for
        }
        EXPECT_EQ(std::count(outerNumbers, outerNumbers + 100, 7), 100);
        const int *more = fill(outer, 100000, 8);
        EXPECT_EQ(std::count(outerNumbers, outerNumbers + 100, 7), 100);
        EXPECT_EQ(more[99999], 8);
    }
    for (const size_t bytes : { size_t(100), size_t(1) << 20, size_t(100) }) {
        CheckMemory memory(bytes);
        const int *numbers = fill(memory, bytes / sizeof(int), 3);
        EXPECT_EQ(numbers[bytes / sizeof(int) - 1], 3);
    }
    int other = 0;
    std::thread([&] {
        CheckMemory memory(1000);
        other = fill(memory, 250, 5)[249];
    }).join();
    EXPECT_EQ(other, 5);
}

// A document checked after another on the same thread, whose ids the memory held before:
// the same verdicts as on a fresh thread.
TEST(CheckMemory, DocumentsCheckedInTurnDoNotSeeEachOther)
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
