#pragma once

#include <QByteArray>

namespace korvane {

// An image encoded as PNG, with its pixel size.
struct PngImage
{
    QByteArray bytes;
    int width = 0;
    int height = 0;

    bool operator==(const PngImage &) const = default;
};

} // namespace korvane
