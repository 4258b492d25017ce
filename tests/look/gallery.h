#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace korvane::testing {

// Renders a widget (laid out and shown offscreen) to an image and saves it under the look
// gallery folder as `name`.png.
QImage renderWidget(QWidget &widget);
QImage saveGalleryImage(const QImage &image, const QString &name);
QImage saveGallery(QWidget &widget, const QString &name);

} // namespace korvane::testing
