#pragma once

#include <QByteArray>

class QImage;

namespace korvane {

// The image as PNG bytes; empty when the encoder yields nothing.
QByteArray encodePng(const QImage &image);

} // namespace korvane
