/*
 * Runs an endless 0 to 1 animation whose value the painter reads as the dash phase; a step of it
 * only asks for a repaint. The painter is a snapshot of one connection that setConnection replaces
 * whole, while the animation outlives the swap, so the dashes do not jump. Show, hide and
 * accessibility changes all end in updateMotion, which decides whether the animation runs.
 */
#include "shell/controls/photo_link_connector.h"

#include "look/accessibility_settings.h"
#include "look/lumeral_motion.h"
#include "shell/controls/photo_link_connector_painter.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace korvane {

// m_motion is declared before m_painter, so it exists when the first painter takes its pointer.
// That painter has both ends at one point and therefore an empty curve.
PhotoLinkConnector::PhotoLinkConnector(QWidget *parent)
    : QWidget(parent)
    , m_motion(new QVariantAnimation(this))
    , m_painter(
          std::make_unique<PhotoLinkConnectorPainter>(m_motion, QColor(), QPointF(), QPointF(), 0))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    m_motion->setStartValue(0.0);
    m_motion->setEndValue(1.0);
    m_motion->setDuration(periodMilliseconds);
    m_motion->setLoopCount(-1);
    connect(m_motion, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(AccessibilitySettings::instance(), &AccessibilitySettings::changed, this,
        &PhotoLinkConnector::updateMotion);
}

PhotoLinkConnector::~PhotoLinkConnector() = default;

void PhotoLinkConnector::setConnection(QPointF from, QPointF to, qreal markerRadius, QColor color)
{
    // The painter takes the marker end before the thumbnail end, the reverse of this method's
    // order.
    auto next =
        std::make_unique<PhotoLinkConnectorPainter>(m_motion, color, to, from, markerRadius);
    // Compared before the move, which destroys the old painter.
    const bool changed = next->shouldRepaint(*m_painter);
    m_painter = std::move(next);
    if (changed) {
        update();
    }
}

bool PhotoLinkConnector::isMoving() const
{
    return m_motion->state() == QAbstractAnimation::Running;
}

void PhotoLinkConnector::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_painter->paint(painter);
}

bool PhotoLinkConnector::event(QEvent *event)
{
    // The dashes move only while someone can see them.
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        const bool handled = QWidget::event(event);
        updateMotion();
        return handled;
    }
    return QWidget::event(event);
}

void PhotoLinkConnector::updateMotion()
{
    const bool allowed = isVisible() && !LumeralMotionSystem::reduceMotionOf(this);
    if (allowed) {
        if (!isMoving()) {
            m_motion->start();
        }
        return;
    }
    m_motion->stop();
    // Back to phase 0, so a connector at rest shows the same dashes wherever the animation
    // stopped.
    m_motion->setCurrentTime(0);
    update();
}

} // namespace korvane
