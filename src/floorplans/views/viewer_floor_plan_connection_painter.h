#pragma once

#include "model/normalized_point.h"

#include <QColor>
#include <QList>
#include <QWidget>

namespace korvane {

// Marks points of a plan image: each point, mapped into the rectangle of `aspectRatio` fitted
// and centred in the widget, as a white ring around a dot of `color`. Takes no pointer input;
// repaints only when the points, the ratio or the colour change.
class ViewerFloorPlanConnectionPainter : public QWidget
{
public:
    explicit ViewerFloorPlanConnectionPainter(QWidget *parent = nullptr);

    void setPoints(const QList<NormalizedPoint> &points, double aspectRatio, const QColor &color);
    const QList<NormalizedPoint> &points() const { return m_points; }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<NormalizedPoint> m_points;
    double m_aspectRatio = 1;
    QColor m_color;
};

} // namespace korvane
