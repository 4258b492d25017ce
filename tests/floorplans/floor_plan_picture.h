#pragma once

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>

namespace korvane::testing {

// A plan drawing of 800 × 600: outer walls, one inner wall and a door gap, saved as a PNG in
// `folder`; gives its path.
inline QString writePlanPicture(const QString &folder, const QString &name = QStringLiteral("plan"))
{
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 10));
    painter.drawRect(40, 40, 720, 520);
    painter.drawLine(400, 40, 400, 250);
    painter.drawLine(400, 330, 400, 560);
    painter.setPen(QPen(QColor(0x90, 0x90, 0x90), 2));
    painter.drawLine(60, 380, 380, 380);
    painter.end();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    image.save(path);
    return path;
}

} // namespace korvane::testing
