// Time per frame of the document painter against the raw cost of its pixels.
//
// Paints a document of 500 labelled lines over a 1920×1080 image and compares it with
// QPainter drawing the same 500 segments as antialiased 3-pixel lines with 500 plain text
// labels. The painter's own work (styles, label placement, layers) should keep it under 1.3
// times the raw cost. Two more figures tell the parts apart: QPainter drawing every shape the
// painter makes (halos, cores, highlights, end marks, label boxes), and the painter's work
// recorded without drawing any pixels. Run by hand:
// build/tests/canvas/canvas_benchmark [frames].
#include "canvas/recording_sketch_canvas.h"
#include "canvas/sketch_document_painter.h"
#include "look/viewer_theme_scope.h"
#include "support/benchmark_main.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <vector>

using namespace korvane;

namespace {

constexpr int kLineCount = 500;
const QSize kFrameSize(1920, 1080);

MeasurementDocument benchmarkDocument()
{
    MeasurementDocument document =
        MeasurementDocument::createEmpty(QStringLiteral("benchmark"), Instant{});
    // Ends anywhere on the photo, as walls and openings measured across a room are.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> position(0.05, 0.95);
    std::uniform_real_distribution<double> value(300, 6000);
    for (int i = 0; i < kLineCount; ++i) {
        MeasurementLine line;
        line.id = QStringLiteral("line-%1").arg(i);
        line.start = { position(random), position(random) };
        line.end = { position(random), position(random) };
        line.valueMm = std::round(value(random));
        line.displayUnit = MeasurementUnit::centimeter;
        line.source = MeasurementSource::ar;
        line.layerId = defaultSketchLayerId();
        document.lines.push_back(line);
    }
    return document;
}

// The fastest of `rounds` frames of each way of drawing, taken in turns so that a busy spell
// of the machine slows them alike; the minimum is the steadiest figure.
std::vector<double> bestMillisecondsPerFrame(
    int rounds, const std::vector<std::function<void(QPainter &)>> &ways)
{
    QImage image(kFrameSize, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> best(ways.size(), std::numeric_limits<double>::infinity());
    for (int i = 0; i <= rounds; ++i) {
        for (size_t way = 0; way < ways.size(); ++way) {
            image.fill(Qt::darkGray);
            const auto started = std::chrono::steady_clock::now();
            {
                QPainter painter(&image);
                ways[way](painter);
            }
            const std::chrono::duration<double, std::milli> elapsed =
                std::chrono::steady_clock::now() - started;
            if (i > 0) { // the first frame warms caches
                best[way] = std::min(best[way], elapsed.count());
            }
        }
    }
    return best;
}

QPen penFor(const StrokeStyle &stroke)
{
    return QPen(stroke.color, stroke.width, Qt::SolidLine, stroke.cap, stroke.join);
}

// Draws what a recording holds with QPainter alone, shape by shape: what the same pixels cost
// without the canvas's own rasterizer.
void replayWithQPainter(const RecordingSketchCanvas &recording, QPainter &painter)
{
    using Kind = RecordedSketchOp::Kind;
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    for (const RecordedSketchOp &op : recording.ops()) {
        painter.setBrush(Qt::NoBrush);
        switch (op.kind) {
        case Kind::save:
            painter.save();
            break;
        case Kind::restore:
            painter.restore();
            break;
        case Kind::clipRect:
            painter.setClipRect(op.rect, Qt::IntersectClip);
            break;
        case Kind::strokeLine:
            painter.setPen(penFor(op.stroke));
            painter.drawLine(op.line);
            break;
        case Kind::strokePath:
            painter.setPen(penFor(op.stroke));
            painter.drawPath(op.path);
            break;
        case Kind::fillPath:
            painter.fillPath(op.path, op.color);
            break;
        case Kind::strokeCircle:
            painter.setPen(penFor(op.stroke));
            painter.drawEllipse(op.center, op.radius, op.radius);
            break;
        case Kind::fillCircle:
            painter.setPen(Qt::NoPen);
            painter.setBrush(op.color);
            painter.drawEllipse(op.center, op.radius, op.radius);
            break;
        case Kind::strokeRoundedRect:
            painter.setPen(penFor(op.stroke));
            painter.drawRoundedRect(op.rect, op.radius, op.radius);
            break;
        case Kind::fillRoundedRect:
            painter.setPen(Qt::NoPen);
            painter.setBrush(op.color);
            painter.drawRoundedRect(op.rect, op.radius, op.radius);
            break;
        case Kind::text: {
            painter.setFont(op.text.font);
            painter.setPen(op.color);
            double baseline = op.rect.top() + op.text.ascent;
            for (const QString &line : op.text.lines) {
                painter.drawText(QPointF(op.rect.left(), baseline), line);
                baseline += op.text.lineHeight;
            }
            break;
        }
        case Kind::image:
            break;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    testing::drawOffscreenUnlessAsked();
    QGuiApplication app(argc, argv);
    loadViewerFonts();
    const int rounds = testing::countArgument(argc, argv, 1, 30);
    const MeasurementDocument document = benchmarkDocument();
    const QRectF imageRect(QPointF(0, 0), kFrameSize);

    QFont labelFont(QStringLiteral("SourceSansPro"));
    labelFont.setPixelSize(15);
    labelFont.setBold(true);
    const auto raw = [&](QPainter &painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(labelFont);
        const QPen linePen(QColor(0x63, 0xA8, 0xFF), 3);
        for (const MeasurementLine &line : document.lines) {
            const QPointF start = offsetFor(line.start, imageRect);
            const QPointF end = offsetFor(line.end, imageRect);
            painter.setPen(linePen);
            painter.drawLine(start, end);
            painter.setPen(Qt::white);
            painter.drawText((start + end) / 2, line.formattedValueWithUnits(true));
        }
    };
    const auto painted = [&](QPainter &painter) {
        SketchDocumentPainter(imageRect, document).paint(painter);
    };
    RecordingSketchCanvas recording;
    SketchDocumentPainter(imageRect, document).paint(recording);
    const auto replayed = [&](QPainter &painter) { replayWithQPainter(recording, painter); };

    double recordMs = std::numeric_limits<double>::infinity();
    for (int i = 0; i < rounds; ++i) {
        RecordingSketchCanvas sink;
        const auto started = std::chrono::steady_clock::now();
        SketchDocumentPainter(imageRect, document).paint(sink);
        const std::chrono::duration<double, std::milli> elapsed =
            std::chrono::steady_clock::now() - started;
        recordMs = std::min(recordMs, elapsed.count());
    }
    const std::vector<double> best = bestMillisecondsPerFrame(rounds, { raw, painted });
    const double rawMs = best[0];
    const double painterMs = best[1];
    // Far slower; a few frames tell enough.
    const double replayMs = bestMillisecondsPerFrame(std::min(rounds, 5), { replayed })[0];

    std::printf("%d lines with labels at %dx%d, best of %d frames\n", kLineCount,
        kFrameSize.width(), kFrameSize.height(), rounds);
    std::printf("raw QPainter (3 px lines, plain labels): %7.2f ms\n", rawMs);
    std::printf("document painter:                        %7.2f ms  (%.2f x raw)\n", painterMs,
        painterMs / rawMs);
    std::printf("  the same shapes drawn by QPainter:     %7.2f ms  (%.2f x raw)\n", replayMs,
        replayMs / rawMs);
    std::printf("  its own work, recorded without pixels: %7.2f ms\n", recordMs);
    return 0;
}
