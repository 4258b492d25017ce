#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

// Where a printed picture of the view lands on the page. Plain C++, shared by the host's
// Windows form.

// The largest picture printed: 8192 by 8192 pixels of 4 bytes is a buffer of 256 MiB.
constexpr std::int32_t maxPrintedSide = 8192;

// Width and height between 1 and 8192 and exactly 4 bytes per pixel.
bool isValidViewportPixels(std::size_t byteCount, std::int32_t width, std::int32_t height);

struct PrintedRect
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool operator==(const PrintedRect &) const = default;
};

// The picture scaled to fit the printable area (device pixels) and centred; an odd pixel left
// over goes right and below.
PrintedRect fitPrintedImage(int pageWidth, int pageHeight, int imageWidth, int imageHeight);

} // namespace korvane
