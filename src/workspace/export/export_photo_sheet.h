#pragma once

#include <QByteArray>
#include <QImage>

namespace korvane {

struct KorvaneCapture;

// The one-page A4 photo sheet: the logo and the badge "FOTOGRAFIJA" (a standalone photo) or
// "FOTOGRAFIJA Z MERITVAMI", the photo's name, the picture filling the rest, and the footer
// with the page number. Landscape when the recorded photo is at least as wide as it is high.
QByteArray renderExportPhotoSheet(
    const QImage &picture, const KorvaneCapture &capture, bool standaloneImage);

} // namespace korvane
