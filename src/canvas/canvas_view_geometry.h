#pragma once

#include "model/normalized_point.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <cmath>
#include <optional>

namespace korvane {

// Geometry of the photo view. Four frames: normalized photo points (0..1), the source
// frame (the photo at its display size), the canvas frame (the source turned clockwise by
// quarter turns) and the viewport frame (the widget). The view maps canvas to viewport
// with a uniform scale and a translation only.

// Longest side of the source frame; hit tests and painters work in a bounded frame.
inline constexpr double kMaxDisplaySide = 2400;
// Zoom runs from the fit scale to this many times it.
inline constexpr double kMaxRelativeZoom = 20;
// Smallest margin kept around a focused line, in canvas units.
inline constexpr double kFocusMargin = 80;

struct CanvasTransform
{
    double scale = 1;
    QPointF translation;

    bool operator==(const CanvasTransform &) const = default;

    QPointF mapToViewport(const QPointF &canvasPos) const
    {
        return canvasPos * scale + translation;
    }
    // Only a positive finite scale can be inverted.
    bool isInvertible() const { return scale > 0 && std::isfinite(scale); }
    QPointF mapToCanvas(const QPointF &viewPos) const { return (viewPos - translation) / scale; }
};

// The photo view as its tools see it: the sizes of the frames, the turn and the transform,
// with the conversions between the frames. The view keeps one and hands it to its tools.
struct CanvasViewGeometry
{
    QSizeF viewportSize;
    QSizeF sourceSize; // the photo at its display size
    QSizeF canvasSize; // the source frame turned by quarterTurns
    int quarterTurns = 0;
    CanvasTransform transform; // canvas frame to viewport
    double relativeZoom = 1; // view scale divided by the fit scale, as last published

    bool operator==(const CanvasViewGeometry &) const = default;

    double scale() const { return transform.scale; }
    QRectF viewportRect() const { return QRectF(QPointF(0, 0), viewportSize); }
    // Photo point under a viewport point; none off the photo or before the view has a size.
    std::optional<NormalizedPoint> normalizedPointAt(const QPointF &viewPos) const;
    QPointF sourcePointOf(const NormalizedPoint &point) const;
    // Where a source-frame point lies in the viewport.
    QPointF viewportPointOfSource(const QPointF &sourcePos) const;
    // Turns the source frame into the canvas frame.
    QTransform sourceToCanvas() const;
    // Drawing scale of document markers (the painter's, which grows with the photo and
    // shrinks as the view zooms in) in viewport units.
    double markerViewportScale() const;
};

bool hasPositiveSides(const QSizeF &size);

// The recorded image size scaled so its longer side is at most 2400.
QSizeF viewerDisplaySize(int imageWidth, int imageHeight);
// The display size turned by quarter turns (sides swapped when odd).
QSizeF rotatedSize(const QSizeF &displaySize, int quarterTurns);
QPointF rotatedPointFor(const QPointF &sourcePos, const QSizeF &displaySize, int quarterTurns);
QPointF sourcePointFor(const QPointF &canvasPos, const QSizeF &displaySize, int quarterTurns);

// Centres content shorter than the viewport; otherwise keeps it covering the viewport.
double lockedTranslation(double translation, double contentLength, double viewportLength);
CanvasTransform constrainTransform(
    CanvasTransform transform, const QSizeF &canvasSize, const QSizeF &viewportSize);

double fitScaleFor(const QSizeF &canvasSize, const QSizeF &viewportSize);
CanvasTransform fitTransform(const QSizeF &canvasSize, const QSizeF &viewportSize);

// The canvas-frame part visible in the viewport; empty at the origin when nothing is.
QRectF visibleRectFor(
    const CanvasTransform &transform, const QSizeF &canvasSize, const QSizeF &viewportSize);

// Scales about `focus` (a viewport point) by target / current scale.
CanvasTransform scaledAbout(
    const CanvasTransform &transform, double targetScale, const QPointF &focus);
// Puts the canvas point (clamped into the canvas) at the viewport centre at `scale`.
CanvasTransform centeredOn(
    const QPointF &canvasPos, double scale, const QSizeF &canvasSize, const QSizeF &viewportSize);
// Scale and position that show `box` (canvas frame) with a margin, clamped to the zoom range.
CanvasTransform focusBoxTransform(
    const QRectF &box, double fitScale, const QSizeF &canvasSize, const QSizeF &viewportSize);

double easeOutCubic(double t);
CanvasTransform interpolate(const CanvasTransform &from, const CanvasTransform &to, double t);

} // namespace korvane
