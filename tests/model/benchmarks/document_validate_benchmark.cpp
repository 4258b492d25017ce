// Times MeasurementDocument::validate() on documents of growing size. Not a test: run it by
// hand and compare the times per line; a linear check keeps them flat.
#include "model/measurement_document.h"

#include <QElapsedTimer>

#include <cstdio>

using namespace korvane;

namespace {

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

} // namespace

int main()
{
    for (int lineCount : { 1000, 10000, 100000, 400000 }) {
        const MeasurementDocument document = documentOf(lineCount);
        constexpr int kRuns = 5;
        qint64 best = -1;
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer timer;
            timer.start();
            document.validate();
            const qint64 elapsed = timer.nsecsElapsed();
            best = best < 0 ? elapsed : std::min(best, elapsed);
        }
        std::printf("%7d lines: %8.2f ms, %6.0f ns per line\n", lineCount, double(best) / 1e6,
            double(best) / lineCount);
    }
    return 0;
}
