#include "review/screens/viewer_review_screen_parts.h"

#include "look/material_icons.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>

namespace korvane {

QLabel *reviewWrappedLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

QProgressBar *reviewProgressBar()
{
    auto *bar = new QProgressBar;
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    bar->setAccessibleName(QStringLiteral("Nalaganje"));
    return bar;
}

QIcon reviewGlyphIcon(char16_t glyph, const QColor &color, int size)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintMaterialIcon(painter, QRectF(0, 0, size * 2, size * 2), glyph, size * 2, color);
    painter.end();
    pixmap.setDevicePixelRatio(2);
    return QIcon(pixmap);
}

} // namespace korvane
