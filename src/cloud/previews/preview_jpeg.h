#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

namespace korvane {

// The preview pictures' JPEG work on libjpeg-turbo directly, so that the encoder's form
// (baseline, 4:2:0) is pinned and large photos can be decoded scaled down by the DCT.

// The frame size from the JPEG header, read without decoding; nullopt when the bytes are no
// readable JPEG header.
std::optional<QSize> readJpegFrameSize(const QByteArray &bytes);

enum class JpegStrictness {
    lenient, // damaged data that the decoder can work around still decodes (photos)
    strict, // any warning of the decoder is a failure (previews checked before they are trusted)
};

// Decodes to Format_RGB888, shrunk by 1 / `scaleDenominator` (1, 2, 4 or 8) in the decoder.
// A null image when the bytes do not decode, or are not in a colour space that converts to
// RGB (CMYK).
QImage decodeJpegRgb(const QByteArray &bytes, int scaleDenominator = 1,
    JpegStrictness strictness = JpegStrictness::lenient);

// A baseline JPEG (SOF0) with 4:2:0 chroma subsampling (luma 2×2, both chroma 1×1) of an
// RGB888 image at `quality` (1 to 100); empty when the encoder fails.
QByteArray encodeBaselineJpeg(const QImage &rgb888, int quality);

} // namespace korvane
