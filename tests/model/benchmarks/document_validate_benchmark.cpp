// Times MeasurementDocument::validate() on documents of growing size, each round beside
// validating a document of 1,000 lines as many times as make the same number of lines: the
// ratio is the cost of a line in the large document over its cost in the small one, which a
// check linear in its total keeps flat. Beside each row, reading every line's strings once (the
// least any check of them does) is timed the same way: the share of the ratio that the large
// document's memory, not the checks, costs; and reading every cache line of each line's record
// and of what it points to, as the checks must. Not a test: run it by hand:
// model_document_benchmark [rounds] [line count]
#include "model/measurement_document.h"
#include "support/benchmark_main.h"
#include "support/benchmark_ratio.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace korvane;

namespace {

constexpr int kSmallLines = 1000;
constexpr double kGoal = 1.5;

// A chain of measured lines joined end to end through node ids, with one audit entry each,
// and as many markers and notes as a tenth of the lines.
MeasurementDocument documentOf(int lineCount)
{
    auto document = MeasurementDocument::createEmpty(QStringLiteral("capture"), Instant::now());
    document.lines.reserve(size_t(lineCount));
    for (int i = 0; i < lineCount; ++i) {
        MeasurementLine line;
        line.id = QStringLiteral("line-%1").arg(i);
        line.layerId = defaultSketchLayerId();
        line.start = { double(i % 1000) / 1000, double(i / 1000 % 1000) / 1000 };
        line.end = { double((i + 1) % 1000) / 1000, double((i + 1) / 1000 % 1000) / 1000 };
        line.startNodeId = QStringLiteral("node-%1").arg(i);
        line.endNodeId = QStringLiteral("node-%1").arg(i + 1);
        line.valueMm = 1000 + i;
        line.displayUnit = MeasurementUnit::millimeter;
        line.source = MeasurementSource::manual;
        MeasurementAuditEntry entry;
        entry.occurredAt = Instant::fromMilliseconds(i);
        entry.valueMm = 1000 + i;
        entry.inputLabel = QStringLiteral("Ročno");
        line.history = { entry };
        document.lines.push_back(std::move(line));
    }
    for (int i = 0; i < lineCount / 10; ++i) {
        SketchMarker marker;
        marker.id = QStringLiteral("marker-%1").arg(i);
        marker.layerId = defaultSketchLayerId();
        document.markers.push_back(marker);
        SketchTextNote note;
        note.id = QStringLiteral("note-%1").arg(i);
        note.text = QStringLiteral("Opomba");
        note.layerId = defaultSketchLayerId();
        document.textNotes.push_back(note);
    }
    return document;
}

// Reads the characters of every line's own strings once, as any check of them must.
qsizetype readLineStrings(const MeasurementDocument &document)
{
    const auto read = [](const QString &text) {
        return text.isEmpty() ? 0 : text.size() + text.front().unicode() + text.back().unicode();
    };
    qsizetype sum = 0;
    for (const MeasurementLine &line : document.lines) {
        sum += read(line.id) + read(line.startNodeId.value_or(QString()))
            + read(line.endNodeId.value_or(QString()));
        for (const MeasurementAuditEntry &entry : line.history) {
            sum += read(entry.inputLabel);
        }
    }
    return sum;
}

// Reads every cache line of every line's record, its history and its texts once: the document's
// memory as the checks, which look at each field, must bring it in, without the checks.
qsizetype readLineMemory(const MeasurementDocument &document)
{
    const auto read = [](const void *data, size_t bytes) {
        const auto *at = static_cast<const unsigned char *>(data);
        qsizetype sum = 0;
        for (size_t offset = 0; offset < bytes; offset += 64) {
            sum += at[offset];
        }
        return sum + at[bytes - 1];
    };
    const auto readText = [&](const QString &text) {
        return text.isEmpty() ? 0 : read(text.constData(), size_t(text.size()) * sizeof(QChar));
    };
    qsizetype sum = 0;
    for (const MeasurementLine &line : document.lines) {
        sum += read(&line, sizeof line) + readText(line.id) + readText(line.layerId)
            + readText(line.startNodeId.value_or(QString()))
            + readText(line.endNodeId.value_or(QString()));
        if (!line.history.empty()) {
            sum += read(line.history.data(), line.history.size() * sizeof(MeasurementAuditEntry));
        }
        for (const MeasurementAuditEntry &entry : line.history) {
            sum += readText(entry.inputLabel);
        }
    }
    return sum;
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = testing::countArgument(argc, argv, 1, 5);
    std::vector<int> counts = { 10000, 100000, 400000 };
    if (argc > 2) {
        counts = { std::max(kSmallLines, std::atoi(argv[2])) };
    }
    const MeasurementDocument small = documentOf(kSmallLines);
    testing::BenchmarkGoals goals;
    for (const int lineCount : counts) {
        const MeasurementDocument document = documentOf(lineCount);
        const testing::RatioRounds measured =
            testing::interleavedRatio(rounds, { [&] { document.validate(); } }, { [&] {
                for (int i = 0; i < lineCount / kSmallLines; ++i) {
                    small.validate();
                }
            } });
        std::printf(
            "%7d lines: %6.0f ns per line\n", lineCount, measured.medianWorkMs() * 1e6 / lineCount);
        goals.report(std::to_string(lineCount) + " lines", measured,
            std::to_string(lineCount / kSmallLines) + " x 1000 lines", kGoal);
        volatile qsizetype sink = 0;
        const testing::RatioRounds read = testing::interleavedRatio(
            rounds, { [&] { sink = sink + readLineStrings(document); } }, { [&] {
                for (int i = 0; i < lineCount / kSmallLines; ++i) {
                    sink = sink + readLineStrings(small);
                }
            } });
        std::printf("  reading every line's strings alone: %.0f ns per line, ratio %.2f (%.2f .. "
                    "%.2f)\n",
            read.medianWorkMs() * 1e6 / lineCount, read.medianRatio(), read.minRatio(),
            read.maxRatio());
        const testing::RatioRounds memory = testing::interleavedRatio(
            rounds, { [&] { sink = sink + readLineMemory(document); } }, { [&] {
                for (int i = 0; i < lineCount / kSmallLines; ++i) {
                    sink = sink + readLineMemory(small);
                }
            } });
        std::printf("  reading every line's record, history and texts alone: %.0f ns per line, "
                    "ratio %.2f (%.2f .. %.2f)\n",
            memory.medianWorkMs() * 1e6 / lineCount, memory.medianRatio(), memory.minRatio(),
            memory.maxRatio());
    }
    return goals.finish();
}
