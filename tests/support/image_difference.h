#pragma once

#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace korvane::testing {

// The largest difference of one colour channel (alpha included) between two pictures, pixel by
// pixel. Pictures of different sizes differ by 256, more than any channel can.
inline int maxChannelDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size()) {
        return 256;
    }
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({ worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q)) });
        }
    }
    return worst;
}

} // namespace korvane::testing
