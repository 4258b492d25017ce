#pragma once

#include <QColor>
#include <QPointF>
#include <QWidget>

#include <memory>

class QVariantAnimation;

namespace korvane {

class PhotoLinkConnectorPainter;

// The animated dashed curve from a photo's thumbnail in the project tree (`from`) to the
// hovered photo-link marker (`to`), in the coordinates of the overlay that holds it. The
// dashes travel one period every 500 ms while motion is allowed and stand still otherwise.
// Ignores the pointer.
class PhotoLinkConnector : public QWidget
{
public:
    static constexpr int periodMilliseconds = 500;

    explicit PhotoLinkConnector(QWidget *parent = nullptr);
    ~PhotoLinkConnector() override;

    void setConnection(QPointF from, QPointF to, qreal markerRadius, QColor color);

    const PhotoLinkConnectorPainter &painter() const { return *m_painter; }
    const QVariantAnimation *motion() const { return m_motion; }
    bool isMoving() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void updateMotion();

    QVariantAnimation *m_motion;
    std::unique_ptr<PhotoLinkConnectorPainter> m_painter;
};

} // namespace korvane
