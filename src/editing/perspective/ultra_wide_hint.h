#pragma once

#include <QByteArray>

namespace korvane {

// True when the photo is a JPEG whose EXIF data gives a 35 mm equivalent focal length of
// 1 to 18 mm (an ultra-wide lens). Reads only within `photoBytes`; malformed or truncated
// data gives false.
bool detectUltraWidePhotoHint(const QByteArray &photoBytes);

} // namespace korvane
