/*
 * Checks a corrected PNG against its claimed size and its capture, stores it under its hash, and
 * returns a capture record that points at the stored file. The checks run before the disk is
 * touched, so refused input leaves no file behind. The asynchronous form runs the same steps in a
 * background worker.
 */
#include "model/viewer_photo_edit_service.h"

#include "base/files.h"
#include "base/sha256.h"
#include "model/background_work_p.h"

#include <QDir>

#include <optional>

namespace korvane {

namespace {

struct PngSize
{
    quint32 width = 0;
    quint32 height = 0;
};

// Width and height from the IHDR chunk, which must follow the signature directly.
std::optional<PngSize> pngHeaderSize(const QByteArray &bytes)
{
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    // Signature, chunk length, chunk type and the 13 data bytes of IHDR, 29 in all; the reads at
    // 16 and 20 below therefore stay in range.
    static constexpr qsizetype kHeaderBytes = 8 + 4 + 4 + 13;
    if (bytes.size() < kHeaderBytes || !bytes.startsWith(QByteArrayView(kSignature, 8))
        || bytes.mid(12, 4) != "IHDR") {
        return std::nullopt;
    }
    const auto bigEndian = [&](qsizetype at) {
        const auto *u = reinterpret_cast<const unsigned char *>(bytes.constData() + at);
        return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
    };
    if (bigEndian(8) != 13) {
        return std::nullopt;
    }
    // PNG stores numbers high byte first: the bytes 00 00 04 B0 at offset 16 give a width of 4 *
    // 256 + 176 = 1200.
    return PngSize{ bigEndian(16), bigEndian(20) };
}

} // namespace

ViewerPhotoEdit ViewerPhotoEditService::prepareNow(const ViewerProjectPackage &package,
    const ViewerCapture &capture, const QByteArray &pngBytes, int width, int height,
    const PhotoPerspectiveCorrection &correction, const MeasurementDocument &document) const
{
    document.validate();
    correction.validate();
    if (document.captureId != capture.capture.id || !package.captureById(capture.capture.id)) {
        throw FormatException(QStringLiteral("Popravek ne pripada odprtemu projektu."));
    }
    const std::optional<PngSize> size = pngHeaderSize(pngBytes);
    // The lower bound comes before the casts, because a negative int would turn into a large
    // unsigned value.
    if (!size || width < 1 || height < 1 || size->width != quint32(width)
        || size->height != quint32(height)) {
        throw FormatException(QStringLiteral("Dimenzije popravljene fotografije niso veljavne."));
    }
    const QString digest = sha256Hex(pngBytes);
    // Built with the platform's separator, so the file stays inside the extraction folder.
    const QString folder = joinPath(package.extractionDirectory, QStringLiteral("viewer-edits"));
    if (!QDir().mkpath(folder)) {
        throw FileException(
            FileFailure::createFailed, QStringLiteral("Could not create %1.").arg(folder));
    }
    const QString path = joinPath(folder, digest + QStringLiteral(".png"));
    writeFileAtomically(path, pngBytes);

    KorvaneCapture record = capture.capture;
    // This is the name inside the next package, while the file on disk is named by its hash;
    // ViewerEditedPackageService pairs the two when it zips.
    record.imageAssetName = QStringLiteral("captures/") + record.id + QStringLiteral("/source.png");
    record.imageWidth = width;
    record.imageHeight = height;
    record.perspectiveCorrection = correction;
    record.sourceImageAssetName.reset();
    record.document = document;
    record.updatedAt = Instant::now().toLocal();
    // Length and hash come from the bytes in memory; ViewerEditedPackageService later compares the
    // stored file with them.
    return ViewerPhotoEdit{ ViewerCapture{ record, path, QStringLiteral("image/png"),
                                pngBytes.size(), digest },
        pngBytes };
}

QFuture<ViewerPhotoEdit> ViewerPhotoEditService::prepare(const ViewerProjectPackage &package,
    const ViewerCapture &capture, const QByteArray &pngBytes, int width, int height,
    const PhotoPerspectiveCorrection &correction, const MeasurementDocument &document) const
{
    const ViewerPhotoEditService service = *this;
    // Captures by value, since the worker may run after the caller's arguments are gone.
    return runWork<ViewerPhotoEdit>([=] {
        return service.prepareNow(package, capture, pngBytes, width, height, correction, document);
    });
}

} // namespace korvane
