#pragma once

#include "canvas/sketch_canvas.h"

#include <QImage>
#include <QTransform>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace korvane {

class CoverageRaster;

// Draws on a QPainter (a widget, a QImage, a printer), antialiased. The painter stays owned
// by the caller and must outlive this object; while the canvas draws, clips are set through
// the canvas (it draws some shapes into a QImage target itself and keeps the clip it was
// given). The painter's transform may change between calls.
class QPainterSketchCanvas final : public SketchCanvas
{
public:
    explicit QPainterSketchCanvas(QPainter *painter);
    ~QPainterSketchCanvas() override;

    void save() override;
    void restore() override;
    void clipRect(const QRectF &rect) override;

    void strokeLine(const QLineF &line, const StrokeStyle &stroke) override;
    void strokePath(const QPainterPath &path, const StrokeStyle &stroke) override;
    void fillPath(const QPainterPath &path, const QColor &color) override;
    void strokeCircle(const QPointF &center, double radius, const StrokeStyle &stroke) override;
    void fillCircle(const QPointF &center, double radius, const QColor &color) override;
    void strokeRoundedRect(const QRectF &rect, double radius, const StrokeStyle &stroke) override;
    void fillRoundedRect(const QRectF &rect, double radius, const QColor &color) override;
    void drawText(const LaidOutText &text, const QPointF &topLeft, const QColor &color) override;
    void drawImage(const QRectF &target, const QImage &image) override;
    void strokeLinePasses(const QLineF &line, std::span<const StrokeStyle> strokes) override;
    void fillAndStrokeRoundedRect(
        const QRectF &rect, double radius, const QColor &fill, const StrokeStyle &border) override;

private:
    using ShapeDrawer = std::function<void(QPainter &painter, const QColor &color)>;

    // Draws a shape of `color` that lies within `bounds` (logical coordinates); a stroke
    // gives its width, a fill none.
    void paintShape(const QColor &color, const QRectF &bounds, const ShapeDrawer &draw,
        double strokeWidth = -1);
    bool blendsThroughScratch(const QColor &color) const;
    // The raster that draws straight into the painter's image, set up for the current
    // transform and clip, or null when QPainter must draw.
    CoverageRaster *directRaster();
    // Points map to device pixels, lengths scale by `m_deviceScale`.
    QPointF toDevice(const QPointF &point) const;

    QPainter *m_painter;
    QImage m_scratch; // translucent shapes, drawn opaque before they are blended

    // Drawing straight into a QImage target, for what QPainter would blend slowly.
    struct ClipState
    {
        QRect deviceClip; // what the clip rectangles set through this canvas leave
        bool rectangular = true; // false once a clip is not a device rectangle
    };
    std::unique_ptr<CoverageRaster> m_raster; // null when the target is not such an image
    QImage *m_target = nullptr;
    ClipState m_clip;
    std::vector<ClipState> m_savedClips;
    QTransform m_world; // the world transform m_device was worked out for
    QTransform m_device;
    bool m_deviceKnown = false;
    bool m_deviceSimilar = false;
    double m_deviceScale = 1;
};

} // namespace korvane
