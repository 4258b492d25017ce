/*
 * Checks a picture's size against its buffer and works out where it lands on the page.
 */
#include "host/core/print_fit.h"

#include <algorithm>
#include <cmath>

namespace korvane {

bool isValidViewportPixels(std::size_t byteCount, std::int32_t width, std::int32_t height)
{
    if (width < 1 || height < 1 || width > maxPrintedSide || height > maxPrintedSide) {
        return false;
    }
    return std::uint64_t(byteCount) == std::uint64_t(width) * std::uint64_t(height) * 4;
}

PrintedRect fitPrintedImage(int pageWidth, int pageHeight, int imageWidth, int imageHeight)
{
    // The tighter side decides: 400 by 300 on a 1000 by 800 page scales by 2.5 to 1000 by 750, at
    // left 0 and top 25.
    const double scale =
        std::min(double(pageHeight) / double(imageHeight), double(pageWidth) / double(imageWidth));
    // std::round takes halves away from zero.
    const int width = std::max(1, int(std::round(scale * imageWidth)));
    const int height = std::max(1, int(std::round(scale * imageHeight)));
    return { (pageWidth - width) / 2, (pageHeight - height) / 2, width, height };
}

} // namespace korvane
