#pragma once

#include "support/resize_watch.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace korvane::testing {

// Window sizes: widths a few pixels apart at two heights and heights a few pixels apart at a
// few widths, with the sizes where the grids were seen to loop. A loop needs the content to fit
// its viewport to the pixel at one width and not at the width without the scroll bar, so the
// steps are small.
inline QList<QSize> sweepSizes()
{
    QList<QSize> sizes{ { 1280, 720 }, { 791, 517 }, { 1057, 512 }, { 1188, 746 }, { 1365, 731 },
        { 1491, 716 }, { 1869, 501 } };
    for (const int height : { 517, 720 }) {
        for (int width = 760; width <= 1900; width += 3) {
            sizes.append({ width, height });
        }
    }
    for (const int width : { 791, 1057, 1280, 1491 }) {
        for (int height = 480; height <= 780; height += 3) {
            sizes.append({ width, height });
        }
    }
    return sizes;
}

// Whether the watch has seen no resize nest or repeat past its limits; says where if it has.
inline bool settled(const ResizeWatch &watch, const QString &screen, QSize size)
{
    if (!watch.tripped()) {
        return true;
    }
    ADD_FAILURE() << screen.toStdString() << " at " << size.width() << " x " << size.height()
                  << ": " << watch.refused().toStdString();
    return false;
}

// Resizes `window` to every size of the sweep, and stops at the first size where a widget's
// resizes nested or repeated past the limits of `watch`, which has watched the screen open.
// `check`, when given, looks at the screen after each resize.
inline void sweep(QWidget &window, ResizeWatch &watch, const QString &screen,
    const std::function<void(QSize)> &check = {})
{
    if (!settled(watch, screen, window.size())) {
        return;
    }
    for (const QSize size : sweepSizes()) {
        watch.startStep();
        window.resize(size);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (!settled(watch, screen, size)) {
            return;
        }
        if (check) {
            check(size);
        }
    }
}

} // namespace korvane::testing
