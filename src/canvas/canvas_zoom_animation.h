#pragma once

#include "canvas/canvas_view_geometry.h"

#include <functional>

class QObject;
class QVariantAnimation;

namespace korvane {

// The photo view's animated zoom: from one transform to another in 220 ms, eased out, each
// step handed to `apply`.
class CanvasZoomAnimation
{
public:
    static constexpr int kDurationMs = 220;

    CanvasZoomAnimation(QObject *owner, std::function<void(const CanvasTransform &)> apply);

    void start(const CanvasTransform &from, const CanvasTransform &to);
    void stop();
    bool isRunning() const;

private:
    QVariantAnimation *m_animation; // owned by `owner`
    CanvasTransform m_from;
    CanvasTransform m_to;
};

} // namespace korvane
