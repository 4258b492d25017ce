// Time per frame of the document painter against the raw cost of its pixels.
//
// Paints a document of 500 labelled lines over a 1920×1080 image and compares it with
// QPainter drawing the same 500 segments as antialiased 3-pixel lines with 500 plain text
// labels. The painter's own work (styles, label placement, layers) should keep it under 1.3
// times the raw cost. Run by hand: build/tests/canvas/canvas_benchmark [frames].
#include "canvas/sketch_document_painter.h"
#include "look/viewer_theme_scope.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>

using namespace korvane;

namespace {

constexpr int kLineCount = 500;
const QSize kFrameSize(1920, 1080);

MeasurementDocument benchmarkDocument()
{
    MeasurementDocument document =
        MeasurementDocument::createEmpty(QStringLiteral("benchmark"), Instant{});
    std::mt19937 random(7);
    std::uniform_real_distribution<double> position(0.05, 0.95);
    std::uniform_real_distribution<double> step(-0.08, 0.08);
    std::uniform_real_distribution<double> value(300, 6000);
    for (int i = 0; i < kLineCount; ++i) {
        MeasurementLine line;
        line.id = QStringLiteral("line-%1").arg(i);
        line.start = { position(random), position(random) };
        line.end =
            NormalizedPoint{ line.start.x + step(random), line.start.y + step(random) }.clamped();
        line.valueMm = std::round(value(random));
        line.displayUnit = MeasurementUnit::centimeter;
        line.source = MeasurementSource::ar;
        line.layerId = defaultSketchLayerId();
        document.lines.push_back(line);
    }
    return document;
}

double millisecondsPerFrame(int frames, const std::function<void(QPainter &)> &paint)
{
    QImage image(kFrameSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::darkGray);
    {
        QPainter warmUp(&image);
        paint(warmUp);
    }
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        image.fill(Qt::darkGray);
        QPainter painter(&image);
        paint(painter);
    }
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - started;
    return elapsed.count() / frames;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    loadViewerFonts();
    const int frames = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    const MeasurementDocument document = benchmarkDocument();
    const QRectF imageRect(QPointF(0, 0), kFrameSize);

    const double painterMs = millisecondsPerFrame(frames,
        [&](QPainter &painter) { SketchDocumentPainter(imageRect, document).paint(painter); });

    QFont labelFont(QStringLiteral("SourceSansPro"));
    labelFont.setPixelSize(15);
    labelFont.setBold(true);
    const double rawMs = millisecondsPerFrame(frames, [&](QPainter &painter) {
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
    });

    std::printf("document painter: %.2f ms per frame (%d lines with labels, %dx%d)\n", painterMs,
        kLineCount, kFrameSize.width(), kFrameSize.height());
    std::printf(
        "raw QPainter:     %.2f ms per frame (3 px antialiased lines, plain labels)\n", rawMs);
    std::printf("ratio:            %.2f (goal: under 1.30)\n", painterMs / rawMs);
    return 0;
}
