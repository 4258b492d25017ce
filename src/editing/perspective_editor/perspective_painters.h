#pragma once

#include "editing/perspective/photo_edge_guide.h"
#include "model/photo_perspective_correction.h"

#include <QImage>
#include <QRectF>

#include <optional>

class QPainter;

namespace korvane {

// The plane of a correction over the picture: the photo outside it darkened, its outline, the
// reference grid (on the plane, or straight over the rectified preview) and the four corner
// handles. Made anew for every paint.
class PerspectivePlanePainter
{
public:
    PerspectivePlanePainter(const QRectF &imageRect, const PhotoPerspectiveCorrection &correction,
        std::optional<int> activeIndex, bool showingPreview, bool showGrid);

    void paint(QPainter &painter) const;

private:
    void paintGrid(QPainter &painter) const;
    void paintCorner(QPainter &painter, const QPointF &centre, bool active) const;

    QRectF m_imageRect;
    PhotoPerspectiveCorrection m_correction;
    std::optional<int> m_activeIndex;
    bool m_showingPreview;
    bool m_showGrid;
};

// The edge guide of the marked axis with its two ends, and a pending first click. A guide
// that is not confirmed yet is drawn half transparent.
class PerspectiveEdgeGuidePainter
{
public:
    PerspectiveEdgeGuidePainter(const QRectF &imageRect, const PhotoEdgeGuide &guide,
        bool confirmed, std::optional<NormalizedPoint> pendingPoint,
        std::optional<int> activeIndex);

    void paint(QPainter &painter) const;

private:
    QRectF m_imageRect;
    PhotoEdgeGuide m_guide;
    bool m_confirmed;
    std::optional<NormalizedPoint> m_pendingPoint;
    std::optional<int> m_activeIndex;
};

// The loupe: the reduced photo four times enlarged around the active point, with a crosshair,
// in a rounded frame that fills `box`.
class PerspectiveLoupePainter
{
public:
    static constexpr int boxSide = 132;

    PerspectiveLoupePainter(const QImage &image, const NormalizedPoint &point);

    void paint(QPainter &painter, const QRectF &box) const;

private:
    QImage m_image;
    NormalizedPoint m_point;
};

} // namespace korvane
