// Draws the documents' product logo, assets/brand/korvane-viewer-logo.png, from the brand
// lockup: run it after the lockup changes and commit the picture.
//   export_logo_generator <path of the png>
#include "look/viewer_brand.h"
#include "look/viewer_theme_scope.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: export_logo_generator <png path>\n");
        return 2;
    }
    korvane::loadViewerFonts();
    // Four times the lockup's natural size, so that the logo stays sharp in print.
    constexpr qreal scale = 4;
    const QSizeF natural = korvane::ViewerBrandLockup::naturalSize(std::nullopt);
    QImage image((natural * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    korvane::ViewerBrandLockup::paint(painter, QRectF(QPointF(0, 0), natural), std::nullopt, true);
    painter.end();
    return image.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
