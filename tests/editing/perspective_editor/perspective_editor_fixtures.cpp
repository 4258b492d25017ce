/*
 * Builds the inputs, pictures and fake services that the perspective editor's tests share.
 * services() hands the editor the same detector and renderer objects the test holds, so each
 * request is recorded there and stays open until the test answers it. The answers travel through
 * futures, so a test calls succeed() or fail(), then settleEvents(), and only then looks at the
 * editor.
 */
#include "editing/perspective_editor/perspective_editor_fixtures.h"

#include "editing/edit_controller_fixtures.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

namespace korvane::testing {

ViewerPerspectiveEditorServices FakeServices::services() const
{
    ViewerPerspectiveEditorServices services;
    services.autoDetector = autoDetector;
    services.edgeGuideDetector = edgeDetector;
    // Captures a copy of the shared pointer rather than `this`, so the function stays valid after
    // this FakeServices is gone.
    services.render = [renderer = renderer](const PhotoPerspectiveCorrection &, const QByteArray &,
                          std::optional<int> maximumSide) {
        renderer->maximumSides.push_back(maximumSide);
        renderer->calls.emplace_back();
        // The stored call and the returned future share one promise, so the call can still be
        // answered after the vector grows and moves its elements.
        return renderer->calls.back().start();
    };
    return services;
}

QByteArray roomPhotoPng(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto at = [&](double x, double y) { return QPointF(x * width, y * height); };
    painter.fillRect(image.rect(), QColor(0xB8, 0xB0, 0xA4)); // ceiling and floor
    painter.setBrush(QColor(0xE8, 0xE2, 0xD6));
    painter.setPen(Qt::NoPen);
    painter.drawPolygon(QPolygonF{ at(0.12, 0.14), at(0.9, 0.05), at(0.95, 0.92), at(0.08, 0.8) });
    painter.setBrush(QColor(0x7A, 0x5C, 0x3E));
    painter.drawPolygon(QPolygonF{ at(0.3, 0.36), at(0.5, 0.33), at(0.52, 0.85), at(0.3, 0.82) });
    painter.setBrush(QColor(0x9C, 0xC8, 0xE8));
    painter.drawPolygon(
        QPolygonF{ at(0.62, 0.28), at(0.82, 0.25), at(0.84, 0.55), at(0.63, 0.56) });
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

PhotoPerspectiveRenderResult renderOf(int width, int height)
{
    return PhotoPerspectiveRenderResult{ roomPhotoPng(width, height), width, height };
}

MeasurementLine perspectiveLine(const QString &id, NormalizedPoint start, NormalizedPoint end)
{
    MeasurementLine line;
    line.id = id;
    line.start = start;
    line.end = end;
    line.layerId = kDefaultLayerId;
    return line;
}

MeasurementDocument documentWith(std::vector<MeasurementLine> lines)
{
    MeasurementDocument document = emptyDocument();
    document.lines = std::move(lines);
    return document;
}

ViewerPerspectiveEditorInputs perspectiveInputs(
    MeasurementDocument document, std::optional<QString> selectedLineId)
{
    ViewerPerspectiveEditorInputs inputs;
    // Drawn once and then shared. It is 480 by 360 while the recorded size is 4000 by 3000, so a
    // size in a result shows which of the two it was taken from.
    static const QByteArray photo = roomPhotoPng();
    inputs.sourceBytes = photo;
    inputs.imageWidth = 4000;
    inputs.imageHeight = 3000;
    inputs.document = std::move(document);
    inputs.selectedLineId = std::move(selectedLineId);
    return inputs;
}

void settleEvents()
{
    // One delivery can queue another, so a single pass may not be enough. Five rounds are a fixed
    // limit: a longer chain, or work still running on another thread, is not waited for.
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents();
    }
}

} // namespace korvane::testing
