#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace korvane::testing {

// Renders a widget (laid out and shown offscreen) to an image and saves it as `name`.png in
// the gallery folder `folder` under the build's test output, for people to look at.
QImage renderWidget(QWidget &widget);
QImage saveGalleryImage(
    const QImage &image, const QString &name, const QString &folder = QStringLiteral("look"));
QImage saveGallery(
    QWidget &widget, const QString &name, const QString &folder = QStringLiteral("look"));
// The window with a popup of its own (a menu, a dialog) drawn over it where it stands.
QImage renderWithPopup(QWidget &window, QWidget *popup);

} // namespace korvane::testing
