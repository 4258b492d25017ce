#pragma once

class QImage;

namespace korvane {

// Smooths `image` (32-bit premultiplied) in place with a Gaussian of `sigma` device pixels,
// along its rows and then its columns, reaching three sigmas (at least one pixel) to either
// side; beyond the edges the edge pixels repeat. Each channel is summed in single precision,
// tap by tap from the left (or the top), and rounded half away from zero, so that the result
// is the same on every x86-64 build.
void blurSeasonalImage(QImage &image, double sigma);

} // namespace korvane
