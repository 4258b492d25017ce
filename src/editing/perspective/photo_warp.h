#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QSize>

#include <array>
#include <optional>

namespace korvane {

// Four corners in normalized photo coordinates: top-left, top-right, bottom-right,
// bottom-left.
using PerspectiveCorners = std::array<QPointF, 4>;

// The corrected photo: PNG with 8-bit RGBA, and its size in pixels (each at least 1).
struct PhotoPerspectiveRenderResult
{
    QByteArray pngBytes;
    int width = 1;
    int height = 1;

    bool operator==(const PhotoPerspectiveRenderResult &) const = default;
};

// Largest side of a corrected photo: the capture records allow 65,535 pixels a side.
constexpr int kMaximumWarpSide = 65535;
// Largest corrected photo in pixels: 128 Mi pixels are 512 MiB of RGBA, which a desktop
// holds next to the source photo and the PNG encoder's buffers. The source photo may be as
// large, so its decoder gets the same allowance.
constexpr qint64 kMaximumWarpPixels = qint64(1) << 27;

// Maps the unit square of the output onto the corners' quadrilateral in normalized photo
// coordinates (the classic square-to-quad projective map).
class ProjectiveSampling
{
public:
    static ProjectiveSampling fromCorners(const PerspectiveCorners &corners);

    QPointF map(double u, double v) const;
    bool isAffine() const { return m_g == 0 && m_h == 0; }

private:
    double m_a = 1, m_b = 0, m_c = 0, m_d = 0, m_e = 1, m_f = 0, m_g = 0, m_h = 0;
};

// The output size for a photo of `photoSize` (as displayed): the longer of each pair of
// opposite edges, scaled down to `maximumSide` when given, rounded, at least 1. Throws
// PhotoPerspectiveException (outputTooLarge) beyond kMaximumWarpSide or kMaximumWarpPixels.
QSize perspectiveOutputSize(
    const PerspectiveCorners &corners, QSize photoSize, std::optional<int> maximumSide);

// Samples `photo` (any format) into an image of `outputSize`, bicubic, ARGB32.
QImage warpPerspective(const QImage &photo, const PerspectiveCorners &corners, QSize outputSize);

// The corrected photo as PNG, 8-bit RGBA; PhotoPerspectiveException (encodingFailed) when the
// writer gives up.
QByteArray encodeCorrectedPhotoPng(const QImage &image);

// The whole warp of encoded photo bytes, as the background worker runs it. Throws
// FormatException "Fotografije ni mogoče prebrati." for a photo that does not decode and
// PhotoPerspectiveException for the limits above.
PhotoPerspectiveRenderResult renderPerspectivePhoto(const QByteArray &photoBytes,
    const PerspectiveCorners &corners, std::optional<int> maximumSide);

} // namespace korvane
