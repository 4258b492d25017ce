#pragma once

#include <QByteArray>
#include <QSize>

namespace korvane {

// The pixel size of a photo (JPEG, PNG, WebP or any format the image plugins know), read from
// its header alone: no pixels are decoded, so it is cheap even for a 200 MB photo. Throws
// FormatException "The source photograph is empty." for no bytes and "The source photograph
// cannot be read." when no image reader recognises the bytes or finds a size in them.
QSize sourceImageSize(const QByteArray &bytes);

} // namespace korvane
