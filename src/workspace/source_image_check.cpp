/*
 * Compares the pixel size found in a photo's bytes with the size its capture records, and throws
 * with both sizes when they differ.
 */
#include "workspace/source_image_check.h"

#include "base/failure.h"
#include "model/korvane_capture.h"
#include "model/source_image_size.h"

#include <QSize>

namespace korvane {

void validateSourceImage(const KorvaneCapture &capture, const QByteArray &bytes)
{
    const QSize size = sourceImageSize(bytes);
    // Width and height are compared separately, so 3000 × 4000 is refused for a capture of 4000 ×
    // 3000.
    if (size.width() == capture.imageWidth && size.height() == capture.imageHeight) {
        return;
    }
    throw FormatException(QStringLiteral("Dimenzije fotografije %1 × %2 se ne ujemajo s podatki "
                                         "projekta %3 × %4.")
                              .arg(size.width())
                              .arg(size.height())
                              .arg(capture.imageWidth)
                              .arg(capture.imageHeight));
}

} // namespace korvane
