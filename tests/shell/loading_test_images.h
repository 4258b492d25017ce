#pragma once

#include "shell/korvane_loading_painter.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace korvane::testing {

// A frame of the loading painter on a transparent image of `size` pixels, painted for `area`
// (the image's size unless given).
inline QImage paintFrame(
    const KorvaneLoadingPainter &frame, QSize size, std::optional<QSizeF> area = std::nullopt)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    frame.paint(painter, area.value_or(QSizeF(size)));
    return image;
}

// What a widget paints itself, without any window background.
inline QImage renderOwnPaint(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

inline int maxAlpha(const QImage &image)
{
    int highest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            highest = std::max(highest, qAlpha(image.pixel(x, y)));
        }
    }
    return highest;
}

} // namespace korvane::testing
