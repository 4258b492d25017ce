#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointF>

#include <memory>

class QPainter;
class QVariantAnimation;

namespace korvane {

class PathMeasure;

// One dash along a contour, as distances from the contour's start.
struct PhotoLinkDash
{
    qreal from = 0;
    qreal to = 0;
    bool operator==(const PhotoLinkDash &) const = default;
};

// The dashes of a contour `length` long at animation value `phase` in [0, 1): 4 long, one every
// 9, shifted by 9 × phase so that they travel from the thumbnail towards the marker.
QList<PhotoLinkDash> photoLinkDashes(qreal length, qreal phase);

// Paints the connector of a hovered photo link: the dashes of its curve, each a white halo under
// a line in the connector colour, and a dot at the thumbnail end. The curve is measured once,
// when the painter is made; the phase is read from `motion` (0 without one) at every paint.
class PhotoLinkConnectorPainter
{
public:
    static constexpr qreal haloWidth = 2.5;
    static constexpr qreal haloOpacity = 0.65;
    static constexpr qreal lineWidth = 1.25;
    static constexpr qreal lineOpacity = 0.85;
    static constexpr qreal dotRadius = 3;

    PhotoLinkConnectorPainter(const QVariantAnimation *motion, QColor color, QPointF to,
        QPointF from, qreal markerRadius);
    ~PhotoLinkConnectorPainter();

    void paint(QPainter &painter) const;
    // True when anything this painter draws from differs from `previous`.
    bool shouldRepaint(const PhotoLinkConnectorPainter &previous) const;

    const QPainterPath &path() const { return m_path; }
    qreal phase() const;

private:
    const QVariantAnimation *m_motion;
    QColor m_color;
    QPointF m_to;
    QPointF m_from;
    qreal m_markerRadius;
    QPainterPath m_path;
    std::unique_ptr<PathMeasure> m_measure;
};

} // namespace korvane
