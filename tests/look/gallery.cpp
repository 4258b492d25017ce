/*
 * Turns widgets into ARGB32 images and PNG files, handing the image back so that tests can check
 * its pixels.
 */
#include "gallery.h"

#include "support/test_paths.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

namespace korvane::testing {

QImage renderWidget(QWidget &widget)
{
    widget.show();
    // Runs the pending show and layout events, so the grab sees the settled geometry.
    QApplication::processEvents();
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage saveGalleryImage(const QImage &image, const QString &name)
{
    const QString dir = testOutputDir(QStringLiteral("look"));
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

QImage saveGallery(QWidget &widget, const QString &name)
{
    return saveGalleryImage(renderWidget(widget), name);
}

} // namespace korvane::testing
