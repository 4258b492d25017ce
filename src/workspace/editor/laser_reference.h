#pragma once

#include "model/measurement_enums.h"

#include <QColor>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <optional>

namespace korvane {

class SketchCanvas;

// The words for the edge of the laser meter a value was measured from.
struct LaserReferenceTexts
{
    QString title;
    QString description;
    QString id; // "front", "rear" or "unknown"
};

LaserReferenceTexts laserReferenceTexts(const std::optional<MeasurementLaserReference> &reference);

// A side view of a laser distance meter whose beam leaves its front end to the right, with a
// bar and an arrow at the edge it measured from, or an em dash when that was not recorded.
class LaserReferenceDiagramPainter
{
public:
    LaserReferenceDiagramPainter(
        std::optional<MeasurementLaserReference> reference, QColor accent, QColor muted);

    void paint(SketchCanvas &canvas, const QSizeF &size) const;
    bool shouldRepaint(const LaserReferenceDiagramPainter &old) const;

private:
    std::optional<MeasurementLaserReference> m_reference;
    QColor m_accent;
    QColor m_muted;
};

// The box under a Bluetooth value saying which edge of the meter it was measured from: the
// 60 x 36 diagram, the caption "Referenca laserja" and the title; the description as tooltip.
class LaserReferenceIndicator : public QWidget
{
public:
    explicit LaserReferenceIndicator(
        std::optional<MeasurementLaserReference> reference, QWidget *parent = nullptr);

    const std::optional<MeasurementLaserReference> &reference() const { return m_reference; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<MeasurementLaserReference> m_reference;
};

} // namespace korvane
