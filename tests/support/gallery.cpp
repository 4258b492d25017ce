/*
 * Shows a widget, grabs it as an ARGB32 image, and can save that image as a PNG or draw a popup
 * over it.
 */
#include "support/gallery.h"

#include "support/test_paths.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QWidget>

namespace korvane::testing {

QImage renderWidget(QWidget &widget)
{
    // The events queued by show() are handled before the grab, so pending layout work is in the
    // picture.
    widget.show();
    QApplication::processEvents();
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage saveGalleryImage(const QImage &image, const QString &name, const QString &folder)
{
    const QString dir = testOutputDir(folder);
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

QImage saveGallery(QWidget &widget, const QString &name, const QString &folder)
{
    return saveGalleryImage(renderWidget(widget), name, folder);
}

QImage renderWithPopup(QWidget &window, QWidget *popup)
{
    QImage image = renderWidget(window);
    if (popup) {
        QPainter painter(&image);
        // The popup is a separate window that grabbing `window` leaves out, so its top left corner
        // goes through global coordinates to find its place.
        painter.drawImage(
            window.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab().toImage());
    }
    return image;
}

} // namespace korvane::testing
