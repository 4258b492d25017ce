// Times panning the photo view over a heavy document against repainting it from scratch.
// Panning must cost well under a full repaint: the view reuses its cached photo and
// document layer while the scale stays the same.
#include "canvas/viewer_canvas.h"
#include "support/benchmark_main.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <cstdio>

using namespace korvane;

namespace {

constexpr int kLines = 500;
constexpr int kFrames = 60;

MeasurementDocument heavyDocument()
{
    MeasurementDocument document =
        MeasurementDocument::createEmpty(QStringLiteral("bench"), Instant::now());
    for (int i = 0; i < kLines; ++i) {
        MeasurementLine line;
        line.id = QStringLiteral("line-%1").arg(i);
        const double t = (i % 25) / 25.0;
        const double u = (i / 25) / 20.0;
        line.start = NormalizedPoint{ 0.02 + 0.95 * t, 0.02 + 0.95 * u };
        line.end =
            NormalizedPoint{ std::min(1.0, 0.05 + 0.95 * t), std::min(1.0, 0.06 + 0.95 * u) };
        line.valueMm = 1000 + 13.0 * i;
        line.layerId = document.activeLayerId;
        document.lines.push_back(line);
    }
    return document;
}

QByteArray photoBytes()
{
    // Smaller than the 4000 by 3000 declared in the inputs, but of the same 4:3 shape.
    QImage image(1200, 900, QImage::Format_RGB32);
    image.fill(QColor(0x8A, 0x9A, 0xA5));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    // Comes before the QApplication, which settles on its platform when it is constructed.
    testing::drawOffscreenUnlessAsked();
    QApplication app(argc, argv);
    KorvaneViewerCanvas canvas;
    canvas.resize(1280, 800);
    KorvaneViewerCanvasInputs inputs;
    inputs.imageBytes = photoBytes();
    inputs.captureId = QStringLiteral("bench");
    inputs.imageWidth = 4000;
    inputs.imageHeight = 3000;
    inputs.document = heavyDocument();
    canvas.setInputs(inputs);
    canvas.show();
    // Decoding finishes while events are processed, so the clock starts after it and measures
    // painting alone.
    while (!canvas.isPhotoDecoded()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    QApplication::processEvents();
    canvas.setTransform({ canvas.fitScale() * 3, QPointF(-1500, -900) });

    QImage target(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer timer;

    timer.start();
    for (int i = 0; i < kFrames; ++i) {
        // A scale change forces the cached layer to be drawn again: a full repaint.
        canvas.setTransform(
            { canvas.fitScale() * (3 + (i % 2) * 1e-3), canvas.transform().translation });
        // Paints at once into the image, without waiting for a paint event, so the elapsed time
        // covers the drawing.
        canvas.render(&target);
    }
    const double fullMs = timer.nsecsElapsed() / 1e6 / kFrames;

    const double scale = canvas.fitScale() * 3;
    canvas.setTransform({ scale, QPointF(-1500, -900) });
    // The loop above ended on the other scale, at i = 59. This untimed frame draws the cached
    // layer at the final scale, so its cost does not count as panning.
    canvas.render(&target);
    timer.restart();
    for (int i = 0; i < kFrames; ++i) {
        // The periods 10 and 7 repeat together after 70 frames, so all 60 offsets differ.
        canvas.setTransform({ scale, QPointF(-1500 + (i % 10) * 4.0, -900 + (i % 7) * 3.0) });
        canvas.render(&target);
    }
    const double panMs = timer.nsecsElapsed() / 1e6 / kFrames;

    std::printf("full repaint of %d labelled lines: %.3f ms per frame\n", kLines, fullMs);
    std::printf(
        "pan frame: %.3f ms per frame (%.1f %% of a full repaint)\n", panMs, 100 * panMs / fullMs);
    // The exit code is the verdict: a pan frame must take less than a third of a full repaint.
    return panMs < fullMs / 3 ? 0 : 1;
}
