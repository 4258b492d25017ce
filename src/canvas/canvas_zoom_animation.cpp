/*
 * Drives a zoom by running a 0 to 1 animation and handing `apply` the eased transform between two
 * stored end points.
 */
#include "canvas/canvas_zoom_animation.h"

#include <QVariantAnimation>

namespace korvane {

CanvasZoomAnimation::CanvasZoomAnimation(
    QObject *owner, std::function<void(const CanvasTransform &)> apply)
    : m_animation(new QVariantAnimation(owner))
{
    m_animation->setDuration(kDurationMs);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    // The lambda reads the end points through `this`, so this object must outlive any running
    // animation.
    QObject::connect(m_animation, &QVariantAnimation::valueChanged, owner,
        [this, apply = std::move(apply)](const QVariant &value) {
            apply(interpolate(m_from, m_to, easeOutCubic(value.toDouble())));
        });
}

void CanvasZoomAnimation::start(const CanvasTransform &from, const CanvasTransform &to)
{
    // Starting a running QVariantAnimation does nothing, so without the stop a new zoom would
    // continue at the old one's progress.
    stop();
    m_from = from;
    m_to = to;
    m_animation->start();
}

void CanvasZoomAnimation::stop()
{
    if (isRunning()) {
        m_animation->stop();
    }
}

bool CanvasZoomAnimation::isRunning() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

} // namespace korvane
