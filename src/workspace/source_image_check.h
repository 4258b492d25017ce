#pragma once

#include <QByteArray>

namespace korvane {

struct KorvaneCapture;

// Passes when the photo's pixel size (read from its header) equals the capture's recorded
// image width and height; else throws FormatException "Dimenzije fotografije w × h se ne
// ujemajo s podatki projekta W × H.". Unreadable bytes fail as sourceImageSize does.
void validateSourceImage(const KorvaneCapture &capture, const QByteArray &bytes);

} // namespace korvane
