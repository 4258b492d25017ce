#include "floorplans/import/floor_plan_import_exception.h"
#include "floorplans/import/floor_plan_import_service.h"
#include "floorplans/import/floor_plan_preparations_p.h"
#include "floorplans/import/png_encoding.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <cmath>
#include <stdexcept>

namespace korvane {

namespace {

// The decoders a floor plan may reach, judged by content rather than by name. HEIC and HEIF
// decode only where an installed Qt image plugin reads them.
bool isFloorPlanImageFormat(const QByteArray &format)
{
    static const QList<QByteArray> formats = { "jpeg", "jpg", "png", "webp", "heic", "heif" };
    return formats.contains(format.toLower());
}

// The first frame, refused before decoding when its declared size is larger than a floor plan
// may cost: a small file may declare billions of pixels.
QImage readFirstFrame(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A phone photo of a paper plan is often stored sideways with its turn in EXIF; the plan is
    // the upright picture, as the photo itself is shown. The turn keeps the pixel count.
    reader.setAutoTransform(true);
    if (!isFloorPlanImageFormat(reader.format())) {
        throw std::runtime_error("Unsupported image format");
    }
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        throw std::runtime_error(reader.errorString().toStdString());
    }
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > FloorPlanImportService::maximumImagePixels) {
        throw std::runtime_error(QStringLiteral("The image declares %1 × %2 pixels, more than %3")
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(FloorPlanImportService::maximumImagePixels)
                                     .toStdString());
    }
    // Room for the largest frame allowed, in 32-bit pixels (the limit counts MiB).
    reader.setAllocationLimit(int(FloorPlanImportService::maximumImagePixels * 4 / (1024 * 1024)));
    QImage frame = reader.read();
    if (frame.isNull()) {
        throw std::runtime_error(reader.errorString().toStdString());
    }
    return frame;
}

int scaledSide(int side, double scale)
{
    return std::max(1, int(std::round(side * scale)));
}

} // namespace

PreparedFloorPlan prepareImageFloorPlan(const QByteArray &bytes)
{
    QImage image;
    try {
        image = readFirstFrame(bytes);
        const double longest = FloorPlanImportService::longestSide;
        const double scale = std::min({ longest / image.width(), longest / image.height(), 1.0 });
        if (scale < 1) {
            image = image.scaled(scaledSide(image.width(), scale),
                scaledSide(image.height(), scale), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    } catch (const std::exception &failure) {
        throw FloorPlanImportException(FloorPlanImportFailure::unreadableFile,
            QStringLiteral("Slike tlorisa ni bilo mogoče prebrati: ")
                + QString::fromStdString(failure.what()));
    }
    QByteArray png = encodePng(image);
    if (png.isEmpty()) {
        throw FloorPlanImportException(FloorPlanImportFailure::unreadableFile,
            QStringLiteral("PNG predogleda ni bilo mogoče pripraviti."));
    }
    return { std::move(png), image.width(), image.height(), FloorPlanSourceFormat::image, 1, 1 };
}

} // namespace korvane
